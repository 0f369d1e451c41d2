// The shell's windows, offscreen: start-up order with splash, menus, palette, date bar, help
// panel, closing shrink, setup window.
#include "FakeLine.h"
#include "shell/Startup.h"
#include "shell/ui/Application.h"
#include "shell/ui/FrDate.h"
#include "shell/ui/FrHelp.h"
#include "shell/ui/FrPalette.h"
#include "shell/ui/FrmSetup.h"
#include "shell/ui/FrmSplash.h"
#include "shell/ui/MainWindow.h"
#include "shell/PortDevices.h"
#include "shell/Setup.h"
#include "shell/ShopFolder.h"
#include "shell/ui/ReportedPrinting.h"
#include "shell/ui/StatusLine.h"
#include "store/Regional.h"
#include "support/PgServer.h"
#include "support/TestShop.h"
#include "uikit/ChildWindow.h"
#include "uikit/ClosingShrink.h"
#include "uikit/Twips.h"

#include <QUrl>
#include <QtTest>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;

namespace {

// A child window as the other subsystems write them: its help line is set when activated.
class Articles : public uikit::ChildWindow {
public:
    // The name given here is the same string the article register is looked up by in
    // everyMenuWindowOpensOnce. helpPanelFollowsTheActiveWindow adds this window to the MDI area
    // and expects its help line to land in the context's Messaggio_guida once it is activated.
    explicit Articles(Context &ctx) : ChildWindow(ctx, QStringLiteral("frmarticoli"))
    {
        // helpPanelFollowsTheActiveWindow compares this text word for word in two places, so a
        // change here must be made there as well.
        setHelpLine(QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
    }
};

// Walks every top-level widget and returns the first FrmSplash that is visible, or nullptr. A
// splash that exists but has been hidden counts as gone, so callers can tell whether a splash is
// on screen rather than whether one was ever made.
FrmSplash *visibleSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<FrmSplash *>(w); s && s->isVisible()) return s;
    return nullptr;
}

// Opens the setup window from the main window's menu and runs `drive` in it once it is up; the
// window is closed afterwards whatever `drive` did.
void inSetupWindow(MainWindow &main, const std::function<void(FrmSetup *)> &drive)
{
    // Captured by reference in the timer's lambda. It stays false when no modal FrmSetup is up at
    // the moment the timer fires, so the QVERIFY2 below fails instead of passing quietly.
    bool ran = false;
    // The zero-delay timer is posted before the menu entry is triggered, so it can only fire
    // inside the event loop that runs while trigger() has not yet returned. The QVERIFY2 right
    // after trigger() depends on that.
    QTimer::singleShot(0, &main, [&] {
        // Only an active modal FrmSetup is driven. Any other modal widget, or none at all, returns
        // without touching ran.
        auto *setup = qobject_cast<FrmSetup *>(QApplication::activeModalWidget());
        if (!setup) return;
        // A window that never becomes active only gives a warning. drive still runs, and its own
        // checks decide the outcome.
        if (!QTest::qWaitForWindowActive(setup)) qWarning("the setup window is not active");
        ran = true;
        drive(setup);
        // When drive leaves the window open, for example after a refused Ok, reject closes it so
        // trigger() can return to the test.
        if (setup->isVisible()) setup->reject();
    });
    // menuAction takes the top-level caption and the item caption, mnemonic ampersands included,
    // exactly as the menu shows them.
    main.menuAction(QStringLiteral("&Detalles"), QStringLiteral("&Formado"))->trigger();
    QVERIFY2(ran, "the setup window did not open");
}

// Options for a MainWindow in tests. salidaEndsAtOnce and setupWindowRemembersTheDevicesChosen
// start from these options and then replace single fields.
MainWindow::Options quietOptions()
{
    MainWindow::Options o;
    o.updatePage = QStringLiteral("https://www.example.org/mercalo/puestoaldia");
    // Returns an empty line for every device and ignores the error text pointer.
    // aPortThatFailsIsReportedByTheLoad relies on this so that its configured port never opens.
    o.lineOpener = [](const QString &, QString *) { return std::unique_ptr<link::SerialLine>(); };
    // Does nothing, so "&Salida" returns to the test instead of ending the process.
    // salidaEndsAtOnce replaces it with a counter.
    o.exitNow = [] {};
    return o;
}

} // namespace

// Every slot but closingShrinkSteps builds its own TestShop. Checks read what the program would
// have shown, started or printed from shop.messages, shop.outside, shop.printing and shop.windows.
class WindowsTest : public QObject {
    Q_OBJECT

private slots:
    // In generale, -1 means a register port was never set and 0 means none. With both at -1 the
    // setup hook must run once. With ser1 at 0 it must not run, even though ser2 is still -1.
    void setupComesBeforeTheSplash_data()
    {
        QTest::addColumn<int>("ser1");
        QTest::addColumn<int>("ser2");
        QTest::addColumn<int>("setupShown");
        QTest::newRow("never set up") << -1 << -1 << 1;
        QTest::newRow("A none, B unset") << 0 << -1 << 0;
    }
    void setupComesBeforeTheSplash()
    {
        QFETCH(int, ser1);
        QFETCH(int, ser2);
        QFETCH(int, setupShown);
        TestShop shop;
        // Written into row 1 of generale before startProgram runs, so the start-up decision sees
        // these values.
        shop.exec(QStringLiteral("update generale set ser1=%1, ser2=%2 where cod_gen=1").arg(ser1).arg(ser2));
        int setups = 0;
        bool splashDuringSetup = false;
        // The third argument is the setup hook. It counts its calls and records whether a splash
        // was visible at that moment; setup must run with no splash on screen.
        auto main = startProgram(shop.ctx, quietOptions(), [&] {
            ++setups;
            splashDuringSetup = visibleSplash() != nullptr;
        });
        QCOMPARE(setups, setupShown);
        QVERIFY(!splashDuringSetup);
        FrmSplash *splash = visibleSplash();
        QVERIFY(splash);
        // After start-up only the splash is showing. The main window waits for the splash timer or
        // for a key.
        QVERIFY(!main->isVisible());
        QVERIFY(splash->timer().isActive());
        // A 4.5 second timer: the longest the splash stays up without a key.
        QCOMPARE(splash->timer().interval(), 4500);

        // A key opens the main window at once; the timer does not open it again.
        QTest::keyClick(splash, Qt::Key_Space);
        // The key shows the main window and runs its load at once, before the timer's interval has
        // passed.
        QVERIFY(main->isVisible());
        QVERIFY(main->loaded());
        // With the timer stopped, its timeout cannot open the main window a second time.
        QVERIFY(!splash->timer().isActive());
        QVERIFY(!visibleSplash());
        // A second end() and a further key on a splash that has already ended. The subwindow count
        // of exactly 2 below shows the load's windows were not added again.
        splash->end();
        QTest::keyClick(splash, Qt::Key_Return);
        QVERIFY(main->subWindow(QStringLiteral("frdate")));
        QVERIFY(main->subWindow(QStringLiteral("frpalette")));
        QCOMPARE(main->mdiArea()->subWindowList().size(), 2);
        QCOMPARE(main->windowTitle(), QStringLiteral("Mercalo  "));
        // Neither row configures a register port, so neither polling timer is running.
        QVERIFY(!main->polling().timer(link::Cassa::A).isActive());
        QVERIFY(!main->polling().timer(link::Cassa::B).isActive());
        QVERIFY(shop.messages.shown.isEmpty());
        // Destroys the main window, then qWait(0) lets posted events and deferred deletions run
        // before the next row builds its own shop.
        main.reset();
        QTest::qWait(0);
    }

    // The file bytes become icone/welcome.gif in the shop folder. "broken" starts with a GIF
    // header but holds no image after it.
    void splashEndsWithoutAnimation_data()
    {
        QTest::addColumn<QByteArray>("file");   // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("broken") << QByteArray("GIF89a this is no picture");
    }
    void splashEndsWithoutAnimation()
    {
        QFETCH(QByteArray, file);
        TestShop shop;
        // An empty row writes nothing, not even the icone folder, so "missing" has no file at all.
        if (!file.isEmpty()) {
            QDir(shop.folder()).mkpath(QStringLiteral("icone"));
            QFile f(shop.folder() + QStringLiteral("/icone/welcome.gif"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        auto *splash = new FrmSplash(shop.ctx);
        int finished = 0;
        connect(splash, &FrmSplash::finished, this, [&] { ++finished; });
        splash->show();
        // Any of three outcomes is accepted: no movie, an invalid one, or one that is not running.
        QVERIFY(!splash->movie() || !splash->movie()->isValid() || splash->movie()->state() != QMovie::Running);
        // The timer's own end.
        QMetaObject::invokeMethod(splash, "end");
        // Calling "end" by name through the meta-object takes the same path a timer connection
        // would; finished fires once.
        QCOMPARE(finished, 1);
        splash->end();
        // A second end() emits finished no more, so the timer and a key may both end the splash
        // without a double signal.
        QCOMPARE(finished, 1);
        QTest::qWait(0);
    }

    void splashPlaysItsAnimation()
    {
        TestShop shop;
        QDir(shop.folder()).mkpath(QStringLiteral("icone"));
        // A two-frame animation made here; the shop's own comes from the program's files.
        QVERIFY(QFile::copy(QFINDTESTDATA("../../resources/icone/welcome.gif"), shop.folder() + QStringLiteral("/icone/welcome.gif")));
        // The copied resource is expected to be a valid GIF with more than one frame; the checks
        // below fail if it is not.
        FrmSplash splash(shop.ctx);
        splash.show();
        QVERIFY(splash.movie());
        QVERIFY(splash.movie()->isValid());
        QCOMPARE(splash.movie()->state(), QMovie::Running);
        QVERIFY(splash.movie()->frameCount() > 1);
        // The animation area: 6735 x 4215, centred, 300 twips below the middle.
        const QRect area = splash.animationArea()->geometry();
        // The size is given in twips and turned into pixels by pxSize. dateBar's figures (1024 px
        // = 15360 twips) put 15 twips in each pixel.
        QCOMPARE(area.size(), uikit::pxSize(6735, 4215));
        // A one-pixel tolerance absorbs rounding when the widths differ by an odd number of
        // pixels.
        QVERIFY(qAbs(area.center().x() - splash.width() / 2) <= 1);
        // Example: a splash 600 px high and an area 281 px high give 300 - 140 + 20 = 180, where
        // 281 / 2 truncates to 140 and px(300) is 20 at 15 twips a pixel.
        QCOMPARE(area.top(), splash.height() / 2 - area.height() / 2 + uikit::px(300));
        splash.end();
    }

    // Captions are compared with their ampersands. Each empty QString in the lists stands for a
    // separator in that position.
    void menusHaveTheirCaptions()
    {
        TestShop shop;
        MainWindow main(shop.ctx, quietOptions());
        const QList<QPair<QString, QStringList>> menus = {
            {QStringLiteral("&Archivio"), {QStringLiteral("&Lectura Listin"), QStringLiteral("Copia de seguridad..."), QString(),
                                           QStringLiteral("&Calculadora"),
                                           QStringLiteral("Block notes"), QString(), QStringLiteral("&Busca"), QString(),
                                           QStringLiteral("&Salida")}},
            {QStringLiteral("&Imprentas"), {QStringLiteral("Imprenta Facturas "), QStringLiteral("Imprenta Facturas nuevas"),
                                            QStringLiteral("Imprenta &Integration reservas")}},
            {QStringLiteral("&Cuadros"), {QStringLiteral("&Impuesto"), QStringLiteral("&Clientes"), QStringLiteral("Proveedores "),
                                          QStringLiteral("A&lmacen"), QStringLiteral("A&rticulos"),
                                          QStringLiteral("Proveedores  &y Articulos")}},
            {QStringLiteral("&Detalles"), {QStringLiteral("&Formado"), QStringLiteral("&Razon Social"),
                                           QStringLiteral("&Cantidad de seguridad"), QStringLiteral("&Moneda unica Euro"), QString(),
                                           QStringLiteral("Registrar dialogo con las cajas")}},
            {QStringLiteral("&Graficos"), {QStringLiteral("Grafico Rendimiento &mensual"), QStringLiteral("Grafico Rendimiento &Global"),
                                           QStringLiteral("Grafico Rendimiento articulo &Singular")}},
            {QStringLiteral("&Informacion"), {QStringLiteral("&Mercalo"), QStringLiteral("&Requisitos"),
                                              QStringLiteral("&Lectura automatica listin")}},
        };
        // One action for each menu listed, plus "A&yuda" at the end, which has no menu of its own
        // and is triggered directly in aWindowOpensOnceAndComesForward.
        const QList<QAction *> top = main.menuBar()->actions();
        QCOMPARE(top.size(), menus.size() + 1);
        for (int i = 0; i < menus.size(); ++i) {
            QCOMPARE(top[i]->text(), menus[i].first);
            QStringList items;
            // Separators become empty strings, so a separator moved to another position fails the
            // comparison.
            for (QAction *a : top[i]->menu()->actions()) items << (a->isSeparator() ? QString() : a->text());
            QCOMPARE(items, menus[i].second);
        }
        QCOMPARE(top.last()->text(), QStringLiteral("A&yuda"));
        // The last top-level entry is a plain action, with no menu behind it.
        QVERIFY(!top.last()->menu());
    }

    // A printout from the menu, through the real report engine into a PDF: the status line says
    // where it went, and a click on it opens the PDF with the desktop's viewer.
    void theStatusLineSaysWhereAPrintoutWent()
    {
        TestShop shop;
        fillShopFolder(shop.folder());
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 2);
        shop.exec(QStringLiteral("update magazzino set previsto=10, integrazione=8"));
        reports::ReportPrinting engine(shop.ctx);
        // The engine writes a PDF file, whose path lastOutputFile then gives.
        engine.setPreferPdf(true);
        ReportedPrinting printing(engine);
        // The context keeps a pointer to this stack object. It and the engine are declared before
        // main, so they are destroyed after main.
        shop.ctx.printing = &printing;
        MainWindow main(shop.ctx, quietOptions());
        // Every finished printout goes to showPrintout, either with a PDF path or with a printer
        // name.
        printing.printed = [&main](const QString &pdf, const QString &printer) { main.showPrintout(pdf, printer); };
        main.show();
        StatusLine *status = main.statusLine();
        // The "impreso" field of the status line is empty until something has been printed.
        QVERIFY(status->text(QStringLiteral("impreso")).isEmpty());

        main.menuAction(QStringLiteral("&Imprentas"), QStringLiteral("Imprenta &Integration reservas"))->trigger();
        const QString pdf = engine.lastOutputFile();
        QVERIFY(QFileInfo::exists(pdf));
        // The field names the folder as stampe/ followed by the file name, not the full path.
        QCOMPARE(status->text(QStringLiteral("impreso")),
                 QStringLiteral("Impreso en stampe/") + QFileInfo(pdf).fileName());
        QVERIFY(QFileInfo(pdf).fileName().endsWith(QStringLiteral(".pdf")));
        QVERIFY(shop.messages.shown.isEmpty());
        QTest::mouseClick(status->field(QStringLiteral("impreso")), Qt::LeftButton);
        // A click hands the PDF to the desktop as a file URL. The outside-program recorder stores
        // it as "url:" followed by that URL.
        QCOMPARE(shop.outside.started, QStringList{QStringLiteral("url:") + QUrl::fromLocalFile(pdf).toString()});

        // A viewer that does not start changes nothing for the user.
        shop.outside.result = false;
        QTest::mouseClick(status->field(QStringLiteral("impreso")), Qt::LeftButton);
        // With the start failing, the click still shows no message.
        QVERIFY(shop.messages.shown.isEmpty());

        // On a printer: its name, and nothing to open.
        main.showPrintout(QString(), QStringLiteral("Oficina_HP"));
        // An empty PDF path together with a printer name shows the printer name.
        QCOMPARE(status->text(QStringLiteral("impreso")), QStringLiteral("Impreso en Oficina_HP"));
        const int started = shop.outside.started.size();
        QTest::mouseClick(status->field(QStringLiteral("impreso")), Qt::LeftButton);
        // After a printer printout, the click starts nothing: the count of started programs does
        // not change.
        QCOMPARE(shop.outside.started.size(), started);
    }

    // A shop on a server: the status line says when the server cannot be reached, and the
    // program connects again by itself once it can.
    void theStatusLineSaysWhenTheServerIsOutOfReach()
    {
        // This slot runs against the shared PostgreSQL test server instead of the default engine.
        TestShop shop(QDate(2026, 12, 13), Engine::Postgres);
        MainWindow main(shop.ctx, quietOptions());
        main.show();
        // Found by object name. It has to be started by hand because only the program's start
        // starts it.
        auto *timer = main.findChild<QTimer *>(QStringLiteral("statusTimer"));
        QVERIFY(timer);
        timer->start();   // as the start of the program does
        StatusLine *status = main.statusLine();
        QTest::qWait(1500);
        // With the server reachable, the "basedatos" field stays empty through 1.5 seconds of
        // ticks.
        QVERIFY(status->text(QStringLiteral("basedatos")).isEmpty());

        const QString name = shop.value(QStringLiteral("select current_database()")).toString();
        // Blocks this one database on the shared server. Within 5 seconds the field must show the
        // no-connection text with the database path.
        PgServer::shared().shutOut(name, true);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(QStringLiteral("basedatos")),
                                  QStringLiteral("Sin conexion con la base de datos ") + shop.db().path(), 5000);
        // The path shown must not contain the server password.
        QVERIFY(!status->text(QStringLiteral("basedatos")).contains(PgServer::shared().password()));

        PgServer::shared().shutOut(name, false);
        // Once the block is lifted, the field empties within 10 seconds with no action from the
        // test, and the count query below shows the connection works again.
        QTRY_VERIFY_WITH_TIMEOUT(status->text(QStringLiteral("basedatos")).isEmpty(), 10000);
        QCOMPARE(shop.value(QStringLiteral("select count(*) from generale")).toInt(), 1);
    }

    // Each entry is recorded as a kind and an argument: the calculator with none, Block notes as
    // the editor with an empty path, and the three "&Informacion" entries as the editor on a file
    // from ctx.path.
    void menuEntriesStartOutsidePrograms()
    {
        TestShop shop;
        MainWindow main(shop.ctx, quietOptions());
        main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("&Calculadora"))->trigger();
        main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("Block notes"))->trigger();
        main.menuAction(QStringLiteral("&Informacion"), QStringLiteral("&Mercalo"))->trigger();
        main.menuAction(QStringLiteral("&Informacion"), QStringLiteral("&Requisitos"))->trigger();
        main.menuAction(QStringLiteral("&Informacion"), QStringLiteral("&Lectura automatica listin"))->trigger();
        QCOMPARE(shop.outside.started,
                 (QStringList{QStringLiteral("calculator"), QStringLiteral("editor:"),
                              QStringLiteral("editor:") + shop.ctx.path(QStringLiteral("about.txt")),
                              QStringLiteral("editor:") + shop.ctx.path(QStringLiteral("leggi.txt")),
                              QStringLiteral("editor:") + shop.ctx.path(QStringLiteral("carico.txt"))}));
        // A failure to start them shows nothing.
        shop.outside.result = false;
        main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("&Calculadora"))->trigger();
        // A start that fails is recorded but shows the user nothing.
        QVERIFY(shop.messages.shown.isEmpty());
    }

    // With the default TestShop the printout only becomes a recorded job: one job, on integra.rpt
    // from the shop's path, with no selection formula and destination 1.
    void reorderListPrints()
    {
        TestShop shop;
        MainWindow main(shop.ctx, quietOptions());
        main.menuAction(QStringLiteral("&Imprentas"), QStringLiteral("Imprenta &Integration reservas"))->trigger();
        QCOMPARE(shop.printing.jobs.size(), 1);
        QCOMPARE(shop.printing.jobs.first().reportFile, shop.ctx.path(QStringLiteral("integra.rpt")));
        QVERIFY(shop.printing.jobs.first().selectionFormula.isEmpty());
        QCOMPARE(shop.printing.jobs.first().destination, 1);
    }

    void aWindowOpensOnceAndComesForward()
    {
        TestShop shop;
        // Some welcome text is set so the help panel opens with something to show.
        shop.ctx.Messaggio_guida = QStringLiteral("Bienvenido");
        MainWindow main(shop.ctx, quietOptions());
        main.show();
        QAction *ayuda = main.menuAction(QStringLiteral("A&yuda"));
        ayuda->trigger();
        QMdiSubWindow *help = main.subWindow(QStringLiteral("frhelp"));
        QVERIFY(help);
        QCOMPARE(help->widget()->objectName(), QStringLiteral("frhelp"));
        // The help subwindow's title is the program name, not its object name.
        QCOMPARE(help->windowTitle(), QStringLiteral("Mercalo"));
        // open takes an object name and gives back the window's widget. Opening the palette makes
        // it the active subwindow, so the second "A&yuda" below has to bring help forward.
        QObject *palette = main.open(QStringLiteral("frpalette"));
        QVERIFY(palette);
        QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), palette);
        ayuda->trigger();
        // The second trigger adds no subwindow: the existing help frame is reused and activated.
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
        QCOMPARE(main.subWindow(QStringLiteral("frhelp")), help);
        QCOMPARE(main.mdiArea()->activeSubWindow(), help);
        QCOMPARE(main.find(QStringLiteral("frhelp")), help->widget());
        // A window not in this program opens nothing.
        QVERIFY(!main.open(QStringLiteral("no_such_window")));
        // An unknown name returns null and leaves the subwindow list as it was.
        QCOMPARE(main.mdiArea()->subWindowList().size(), 2);
    }

    void aWindowThatClosesItselfTakesItsFrame()
    {
        TestShop shop;
        MainWindow main(shop.ctx, quietOptions());
        main.show();
        QWidget *help = qobject_cast<QWidget *>(main.open(QStringLiteral("frhelp")));
        QVERIFY(help);
        // A QPointer, so the check can see the frame being deleted.
        QPointer<QMdiSubWindow> frame = main.subWindow(QStringLiteral("frhelp"));
        help->close();
        // QTRY_VERIFY because the frame goes only after events have run, not inside close().
        QTRY_VERIFY(!frame);
        QVERIFY(!main.subWindow(QStringLiteral("frhelp")));
        QVERIFY(main.open(QStringLiteral("frhelp")));
        // Reopening after the close makes a new frame, and the old one is not counted, so the list
        // holds one subwindow.
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
    }

    void everyMenuWindowOpensOnce()
    {
        TestShop shop;
        // Rates are opened and both register ports are set to none before any window is opened.
        shop.openRates();
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0 where cod_gen=1"));
        MainWindow main(shop.ctx, quietOptions());
        main.resize(1200, 900);
        main.show();
        const QStringList names = {QStringLiteral("frmricerche"), QStringLiteral("fr_stampa_fat"), QStringLiteral("fat_man"),
                                   QStringLiteral("frmaliquote"), QStringLiteral("frmclienti"), QStringLiteral("frmfornitori"),
                                   QStringLiteral("frmmagazzino1"), QStringLiteral("frmarticoli"), QStringLiteral("frm_for_art"),
                                   QStringLiteral("frmragione"), QStringLiteral("frmsotto"), QStringLiteral("frm_euro"),
                                   QStringLiteral("frgrafo1"), QStringLiteral("frgrafo2"), QStringLiteral("frgrafo3"),
                                   QStringLiteral("frmstampe"), QStringLiteral("fr_barcode")};
        // After each first open the number of subwindows must equal the number of windows opened
        // so far.
        int open = 0;
        for (const QString &name : names) {
            QObject *w = main.open(name);
            // The message names the window that failed to open.
            QVERIFY2(w, qPrintable(name + QStringLiteral(" has no window in this build")));
            QCOMPARE(w->objectName(), name);
            ++open;
            QCOMPARE(main.mdiArea()->subWindowList().size(), open);
            // Opening it again brings the same window forward.
            QCOMPARE(main.open(name), w);
            QCOMPARE(main.mdiArea()->subWindowList().size(), open);
            QCOMPARE(main.mdiArea()->activeSubWindow()->widget(), w);
        }
    }

    // Ten buttons, checked in index order for caption, tooltip and place. Their clicks are
    // recorded in shop.windows.opened in the same order, so the opens list follows button index.
    void paletteButtons()
    {
        TestShop shop;
        FrPalette palette(shop.ctx);
        QCOMPARE(palette.windowTitle(), QStringLiteral("Quick Menu"));
        const QStringList captions = {QStringLiteral("Cargo de &Almacen"), QStringLiteral("&Buscas"), QStringLiteral("&Imprentas"),
                                      QStringLiteral("&Facturas"), QStringLiteral("&Listin General"), QStringLiteral("&Clientes"),
                                      QStringLiteral("Proveedores "), QStringLiteral("Cantidad Seguridad"),
                                      QStringLiteral("Proveedores Articulos"), QStringLiteral("Codigo de barra")};
        const QStringList tips = {QStringLiteral("Cargo de almacen"), QStringLiteral("Buscas"), QStringLiteral("Imprentas"),
                                  QStringLiteral("Facturas"), QStringLiteral("Listin General de articulos"),
                                  QStringLiteral("Clientes"), QStringLiteral("Proveedores"),
                                  QStringLiteral("Cantidad de seguridad"), QStringLiteral("Proveedores y Articulos"),
                                  QStringLiteral("Codigo de barra")};
        // Twips, two columns at 0 and 1080 and rows in steps of 1080. Example: button 5,
        // "&Clientes", sits at (1080, 3240), in the second column and the fourth row.
        const QList<QPoint> places = {{0, 0}, {1080, 0}, {0, 2160}, {1080, 2160}, {0, 1080},
                                      {1080, 3240}, {0, 4320}, {1080, 4320}, {1080, 1080}, {0, 3240}};
        const QStringList opens = {QStringLiteral("frmmagazzino1"), QStringLiteral("frmricerche"), QStringLiteral("frmstampe"),
                                   QStringLiteral("fat_man"), QStringLiteral("frmarticoli"), QStringLiteral("frmclienti"),
                                   QStringLiteral("frmfornitori"), QStringLiteral("frmsotto"), QStringLiteral("frm_for_art"),
                                   QStringLiteral("fr_barcode")};
        for (int i = 0; i < 10; ++i) {
            PaletteButton *b = palette.button(i);
            QVERIFY(b);
            QCOMPARE(b->text(), captions[i]);
            QCOMPARE(b->toolTip(), tips[i]);
            // Each button is 1095 twips square, 15 more than the 1080 step, so neighbouring
            // buttons overlap by 15 twips.
            QCOMPARE(b->geometry(), uikit::pxRect(places[i].x(), places[i].y(), 1095, 1095));
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QCOMPARE(shop.windows.opened, opens);
    }

    void dateBar()
    {
        TestShop shop(QDate(2026, 12, 13));
        FrDate bar(shop.ctx);
        // The long date of the shop's date, followed by one space.
        QCOMPARE(bar.text(), Regional::longDate(QDate(2026, 12, 13)) + QLatin1Char(' '));
        // 4965 by 570 twips, turned into pixels.
        QCOMPARE(bar.size(), uikit::pxSize(4965, 570));
        // Left from the screen's height: 1024 px = 15360 twips - 570 - 2100.
        QCOMPARE(FrDate::placeFor(1024), QPoint(uikit::px(15360 - 570 - 2100), 0));
    }

    void helpPanelFollowsTheActiveWindow()
    {
        TestShop shop;
        shop.ctx.Messaggio_guida = welcomeText();
        MainWindow main(shop.ctx, quietOptions());
        main.resize(1000, 800);
        main.show();
        auto *help = qobject_cast<FrHelp *>(main.open(QStringLiteral("frhelp")));
        QVERIFY(help);
        // With the timer stopped, the panel only updates when the test calls tick(), so each step
        // below sees exactly one update.
        help->timer().stop();
        // The panel shows the welcome text with every CRLF replaced by LF.
        QCOMPARE(help->textBox()->toPlainText(), welcomeText().replace(QLatin1String("\r\n"), QLatin1String("\n")));
        QCOMPARE(help->timer().interval(), 100);
        auto *articles = new Articles(shop.ctx);
        QMdiSubWindow *sub = main.mdiArea()->addSubWindow(articles);
        sub->show();
        // Activating the subwindow copies the window's help line into ctx.Messaggio_guida, and the
        // next tick() then carries it into the text box.
        main.mdiArea()->setActiveSubWindow(sub);
        QCOMPARE(shop.ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
        help->tick();
        QCOMPARE(help->textBox()->toPlainText(), QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
        // Now short, it stays when another window is activated.
        shop.ctx.Messaggio_guida = QStringLiteral("Aqui tu puedes introducir los nombres y direcciones por de los clientes.");
        help->tick();
        // The tick after the new guide text leaves the text box as it was.
        QCOMPARE(help->textBox()->toPlainText(), QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
        // Five pictures, one shown at a time.
        int visible = 0;
        // Pictures are numbered 1 to 5.
        for (int n = 1; n <= 5; ++n) visible += help->picture(n)->isVisible() ? 1 : 0;
        QCOMPARE(visible, 1);
    }

    void closingShrinkSteps()
    {
        // 20 steps. The width field is already 200 at step 13 and 0 from step 14 on, while the
        // height field reaches 0 only at the last step.
        const QList<uikit::ShrinkStep> steps = uikit::shrinkSteps(4000, 3000);
        QCOMPARE(steps.size(), 20);
        QCOMPARE(steps[13].widthTwips, 200);
        QCOMPARE(steps[14].widthTwips, 0);
        for (int i = 14; i < 20; ++i) QCOMPARE(steps[i].widthTwips, 0);
        QCOMPARE(steps.last().heightTwips, 0);

        // On a window: every step lets events run (the polling ticks included).
        QWidget w;
        w.resize(uikit::px(3000), uikit::px(4000));
        w.show();
        int yields = 0;
        // The callback runs once per step, and 20 calls match the 20 steps computed above.
        uikit::closingShrink(&w, [&] { ++yields; });
        QCOMPARE(yields, 20);
    }

    // A register port becomes the index in its combo: Com 1 to Com 4 become 1 to 4, and a port
    // above 4 falls back to 0, "No presente". The model string picks option 1 for "RK40", even
    // with a trailing blank, and option 2 for "RK80".
    void setupWindowOpens_data()
    {
        QTest::addColumn<int>("portA");
        QTest::addColumn<int>("portB");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("indexA");
        QTest::addColumn<int>("indexB");
        QTest::addColumn<bool>("option1");
        QTest::newRow("Com 1 and none, RK40 with a blank") << 1 << 0 << QStringLiteral("RK40 ") << 1 << 0 << true;
        QTest::newRow("Com 4 and Com 3, RK80") << 4 << 3 << QStringLiteral("RK80") << 4 << 3 << false;
        QTest::newRow("port above 4") << 7 << 2 << QStringLiteral("RK40") << 0 << 2 << true;
    }
    void setupWindowOpens()
    {
        QFETCH(int, portA);
        QFETCH(int, portB);
        QFETCH(QString, model);
        QFETCH(int, indexA);
        QFETCH(int, indexB);
        QFETCH(bool, option1);
        TestShop shop;
        // The register model is read from generale, while the ports below come from the context,
        // not from the table.
        shop.exec(QStringLiteral("update generale set tipo_cassa='%1' where cod_gen=1").arg(model));
        shop.ctx.Porta_cassa_a = portA;
        shop.ctx.Porta_cassa_b = portB;
        // The second argument is the page that command2 opens, as the last check shows.
        FrmSetup setup(shop.ctx, QStringLiteral("https://www.example.org/p"));
        QCOMPARE(setup.windowTitle(), QStringLiteral("Setup "));
        // Five entries: "No presente" and Com 1 to Com 4.
        QCOMPARE(setup.combo1()->count(), 5);
        QCOMPARE(setup.combo1()->itemText(0), QStringLiteral("No presente"));
        QCOMPARE(setup.combo1()->currentIndex(), indexA);
        QCOMPARE(setup.combo2()->currentIndex(), indexB);
        QCOMPARE(setup.option(1)->isChecked(), option1);
        QCOMPARE(setup.option(2)->isChecked(), !option1);
        // Option 3 is present but cannot be chosen.
        QVERIFY(!setup.option(3)->isEnabled());
        QCOMPARE(setup.option(3)->text(), QStringLiteral("Otros cajas"));
        QCOMPARE(setup.command1()->text(), QStringLiteral("&Ok"));
        QCOMPARE(setup.findChild<QLabel *>(QStringLiteral("Label1(0)"))->text(),
                 QStringLiteral("Impostar las COM del Pc para la comunicacion con las cajas:"));
        QTest::mouseClick(setup.command2(), Qt::LeftButton);
        QCOMPARE(shop.outside.started, QStringList{QStringLiteral("url:https://www.example.org/p")});
    }

    // Two "none" choices are accepted. Two registers on the same COM are refused with a message,
    // and generale keeps a fresh shop's values: ser1 and ser2 at -1 and model RK40.
    void setupWindowOk_data()
    {
        QTest::addColumn<int>("indexA");
        QTest::addColumn<int>("indexB");
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("ser1");
        QTest::addColumn<int>("ser2");
        QTest::addColumn<QString>("model");
        QTest::newRow("A Com 1, B none") << 1 << 0 << true << true << 1 << 0 << QStringLiteral("RK40");
        QTest::newRow("both Com 2") << 2 << 2 << false << false << -1 << -1 << QStringLiteral("RK40");
        QTest::newRow("both none") << 0 << 0 << false << true << 0 << 0 << QStringLiteral("RK80");
    }
    void setupWindowOk()
    {
        QFETCH(int, indexA);
        QFETCH(int, indexB);
        QFETCH(bool, rk40);
        QFETCH(bool, closes);
        QFETCH(int, ser1);
        QFETCH(int, ser2);
        QFETCH(QString, model);
        TestShop shop;
        // No page address is needed, because only Ok is clicked here.
        FrmSetup setup(shop.ctx, QString());
        setup.show();
        setup.combo1()->setCurrentIndex(indexA);
        setup.combo2()->setCurrentIndex(indexB);
        setup.option(rk40 ? 1 : 2)->setChecked(true);
        QTest::mouseClick(setup.command1(), Qt::LeftButton);
        QCOMPARE(setup.isVisible(), !closes);
        // A dialog still open after a refused Ok reports Rejected, the initial result.
        QCOMPARE(setup.result(), closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(shop.messages.texts(), closes ? QStringList() : QStringList{QStringLiteral("No se puede conectar dos cajas,\nen la misma COM")});
        // In every row, including the refused one, the context's model flag ends up as the option
        // chosen.
        QCOMPARE(shop.ctx.Cassa_rk40, rk40);
        // The columns are read through Regional::toNumber before the int comparison.
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser1 from generale where cod_gen=1")))), ser1);
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser2 from generale where cod_gen=1")))), ser2);
        QCOMPARE(shop.value(QStringLiteral("select tipo_cassa from generale where cod_gen=1")).toString(), model);
    }

    // The setup window as the user meets it: from "&Detalles", "&Formado" of the main window,
    // driven by keys. It offers the devices of this PC (looked for each time it opens), says
    // which one the user may not open, refuses two registers on one device under two names,
    // and the next start opens the devices chosen; --comN stays for its one run.
    void setupWindowRemembersTheDevicesChosen()
    {
        // A fake device tree under a temporary root: three plain files standing for ports, and a
        // by-id link to the USB one.
        QTemporaryDir root;
        const QString dev = root.path() + QStringLiteral("/dev/");
        QVERIFY(QDir().mkpath(dev + QStringLiteral("serial/by-id")));
        for (const char *node : {"ttyS0", "ttyUSB0", "ttyACM0"}) {
            QFile f(dev + QLatin1String(node));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString byId = dev + QStringLiteral("serial/by-id/usb-Caja_A-if00-port0");
        // A relative link, which resolves from dev/serial/by-id two levels up to dev/ttyUSB0, so
        // both names lead to the same file.
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId));
        link::SerialDeviceScan scan;
        // Device paths are listed relative to this root, which is why the window shows them as
        // /dev/....
        scan.root = root.path();
        // This user is not in the group of the built-in port (the superuser running the tests
        // is in every group, so the file system cannot say it here).
        scan.access = [](const QString &path) {
            if (path.endsWith(QStringLiteral("/ttyS0"))) return link::LineState::NoPermission;
            return QFileInfo::exists(path) ? link::LineState::Closed : link::LineState::NoDevice;
        };

        TestShop shop;
        // Register A on Com 1, register B on none, model RK40.
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='RK40' where cod_gen=1"));
        // Remembers ttyS0 for Com 1 and ttyUSB5, which does not exist, for Com 2. An empty return
        // string means it was stored.
        QCOMPARE(rememberComDevices(shop.folder(), {{1, dev + QStringLiteral("ttyS0")}, {2, dev + QStringLiteral("ttyUSB5")}}),
                 QString());
        // With no overrides, the devices for this run are the remembered ones.
        shop.ctx.comDevices = comDevicesForStart(shop.folder(), {});
        startupRoutine(shop.ctx, {});
        MainWindow::Options options = quietOptions();
        // The scan above replaces the machine's real device search for this window.
        options.serialDevices = scan;
        auto main = std::make_unique<MainWindow>(shop.ctx, options);
        main->show();
        main->load();
        // Cleared so that the final message check sees only what the setup window said.
        shop.messages.clear();

        QStringList seen;   // what the window showed, in order
        bool stayedOpenOnSameDevice = false;
        inSetupWindow(*main, [&](FrmSetup *setup) {
            QComboBox *devA = setup->deviceList(0), *devB = setup->deviceList(1);
            QStringList entries;
            for (int i = 0; i < devA->count(); ++i) entries << devA->itemText(i);
            seen << entries.join(QLatin1Char('|'));
            seen << devA->currentText() << setup->deviceNote(0)->text() << QString::number(devB->isEnabled());
            // The setup window opens with focus on the register A port combo.
            QCOMPARE(QApplication::focusWidget(), setup->combo1());

            // Caja A: its adapter by the name that stays.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), devA);
            QTest::keyClick(devA, Qt::Key_Down);
            // Entries are ttyS0, ttyUSB0, by-id and ttyACM0, and ttyS0 is selected to begin with,
            // so two Downs land on the by-id entry at index 2. The note is then empty.
            QTest::keyClick(devA, Qt::Key_Down);
            seen << devA->currentText() << setup->deviceNote(0)->text();

            // Caja B on Com 2: its remembered device is not there.
            QTest::keyClick(devA, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), setup->combo2());
            QTest::keyClick(setup->combo2(), Qt::Key_Down);
            // Combo2 starts at index 0, "No presente", because ser2 is 0; two Downs reach Com 2.
            // Its device list then shows the remembered ttyUSB5 with the no-device note.
            QTest::keyClick(setup->combo2(), Qt::Key_Down);
            seen << setup->combo2()->currentText() << devB->currentText() << setup->deviceNote(1)->text();

            // The same adapter by its other name: refused, the window stays.
            QTest::keyClick(setup->combo2(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), devB);
            QTest::keyClick(devB, Qt::Key_Home);
            // Home, then one Down, selects /dev/ttyUSB0, the same file that register A's by-id
            // entry points to.
            QTest::keyClick(devB, Qt::Key_Down);
            seen << devB->currentText();
            // Return on Ok with both registers on one adapter is refused with samePortMessage, and
            // the window stays open.
            QTest::keyClick(devB, Qt::Key_Return);
            stayedOpenOnSameDevice = setup->isVisible();

            // The other adapter.
            QTest::keyClick(devB, Qt::Key_Down);
            // Two more Downs move from ttyUSB0 to ttyACM0, which has an empty note, and the Return
            // that follows is accepted.
            QTest::keyClick(devB, Qt::Key_Down);
            seen << devB->currentText() << setup->deviceNote(1)->text();
            QTest::keyClick(devB, Qt::Key_Return);
        });
        // The expected sequence, in the same order as the seen entries appended inside the window.
        QCOMPARE(seen, (QStringList{QStringLiteral("/dev/ttyS0|/dev/ttyUSB0|by-id/usb-Caja_A-if00-port0  (ttyUSB0)|/dev/ttyACM0"),
                                    QStringLiteral("/dev/ttyS0"),
                                    QStringLiteral("Sin permiso: añada el usuario al grupo dialout y vuelva a entrar"),
                                    QStringLiteral("0"),
                                    QStringLiteral("by-id/usb-Caja_A-if00-port0  (ttyUSB0)"), QString(),
                                    QStringLiteral("Com 2"), QStringLiteral("/dev/ttyUSB5"),
                                    QStringLiteral("No existe: compruebe el cable o el adaptador, o elija otro dispositivo"),
                                    QStringLiteral("/dev/ttyUSB0"),
                                    QStringLiteral("/dev/ttyACM0"), QString()}));
        QVERIFY(stayedOpenOnSameDevice);
        QCOMPARE(shop.messages.texts(), QStringList{samePortMessage});
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser1 from generale where cod_gen=1")))), 1);
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser2 from generale where cod_gen=1")))), 2);
        // Register A's choice is stored under its by-id path, not under the ttyUSB0 it points to.
        QCOMPARE(rememberedComDevices(shop.folder()).value(1), byId);
        QCOMPARE(rememberedComDevices(shop.folder()).value(2), dev + QStringLiteral("ttyACM0"));
        // This run keeps the ports of its Load.
        QCOMPARE(main->polling().status(link::Cassa::A).device, dev + QStringLiteral("ttyS0"));
        main.reset();

        // The next start, from the desktop's menu entry: no arguments.
        shop.ctx.comDevices = comDevicesForStart(shop.folder(), {});
        startupRoutine(shop.ctx, {});
        // FakePorts records every device a line is opened for, in order.
        FakePorts ports;
        options.lineOpener = ports.opener();
        main = std::make_unique<MainWindow>(shop.ctx, options);
        main->show();
        main->load();
        // The by-id path is opened as stored, not resolved to ttyUSB0 first.
        QCOMPARE(ports.opened, (QStringList{byId, dev + QStringLiteral("ttyACM0")}));
        QCOMPARE(main->polling().status(link::Cassa::A).device, byId);
        main.reset();

        // A start with --com1: that device for this run; the window says so and keeps the choice.
        shop.ctx.comOverrides = {{1, QStringLiteral("/dev/pts/77")}};
        // The override wins for Com 1 in ctx.comDevices, and Com 2 still comes from what was
        // remembered.
        shop.ctx.comDevices = comDevicesForStart(shop.folder(), shop.ctx.comOverrides);
        startupRoutine(shop.ctx, {});
        ports.opened.clear();
        main = std::make_unique<MainWindow>(shop.ctx, options);
        main->show();
        main->load();
        QCOMPARE(ports.opened, (QStringList{QStringLiteral("/dev/pts/77"), dev + QStringLiteral("ttyACM0")}));
        seen.clear();
        // The window still selects the remembered by-id device for Com 1 and its note names the
        // override, and Return saves the window.
        inSetupWindow(*main, [&](FrmSetup *setup) {
            seen << setup->deviceList(0)->currentText() << setup->deviceNote(0)->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QCOMPARE(seen, (QStringList{QStringLiteral("by-id/usb-Caja_A-if00-port0  (ttyUSB0)"),
                                    QStringLiteral("En esta sesion se usa /dev/pts/77 (--com1)")}));
        // Saving the window leaves the remembered Com 1 device alone, and the override stays in
        // the context for this run only.
        QCOMPARE(rememberedComDevices(shop.folder()).value(1), byId);
        QCOMPARE(shop.ctx.comDevices.value(1), QStringLiteral("/dev/pts/77"));
    }

    void aPortThatFailsIsReportedByTheLoad()
    {
        TestShop shop;
        // Register A on Com 1, register B on none.
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0 where cod_gen=1"));
        startupRoutine(shop.ctx, {});
        const QString device = shop.ctx.path(QStringLiteral("ttyUSB3"));
        // A path inside the shop folder that is never created, so the no-device note is expected.
        shop.ctx.comDevices[1] = device;
        MainWindow main(shop.ctx, quietOptions());   // its ports never open
        main.show();
        main.load();
        // Exactly one message. Its last line names the register, its COM and its device, followed
        // by the device's note.
        QCOMPARE(shop.messages.texts(),
                 QStringList{QStringLiteral("Porte seriali non valide. Le perifiriche non saranno attivate\n"
                                            "Lanciare il programma di Setup ed eseguire di nuovo Mercalo per renderle attive.\n"
                                            "Caja A, COM1 (%1): No existe: compruebe el cable o el adaptador, o elija otro "
                                            "dispositivo.").arg(device)});
        QVERIFY(!main.polling().timer(link::Cassa::A).isActive());
        // With the port not open, neither register is polled.
        QVERIFY(!main.polling().timer(link::Cassa::B).isActive());
        // The Load went on: palette and date bar are there.
        QVERIFY(main.subWindow(QStringLiteral("frpalette")));
        QVERIFY(main.subWindow(QStringLiteral("frdate")));
    }

    void salidaEndsAtOnce()
    {
        TestShop shop;
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0 where cod_gen=1"));
        startupRoutine(shop.ctx, {});
        int exits = 0;
        MainWindow::Options o = quietOptions();
        // Counts calls in place of ending the process, so the test can check what is left
        // afterwards.
        o.exitNow = [&] { ++exits; };
        MainWindow main(shop.ctx, o);
        main.show();
        main.load();
        main.open(QStringLiteral("frhelp"));
        main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("&Salida"))->trigger();
        // "&Salida" calls exitNow once, at once.
        QCOMPARE(exits, 1);
        // No unload work: the windows stay as they are until the program is gone.
        QVERIFY(main.subWindow(QStringLiteral("frhelp")));
        // The database in the context is still set, because nothing is closed before the exit.
        QVERIFY(shop.ctx.Base_dati);
    }

    void closingTheMainWindowUnloads()
    {
        TestShop shop;
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0 where cod_gen=1"));
        startupRoutine(shop.ctx, {});
        {
            // The window lives in this block, so the checks after the block cover whatever close()
            // and the destructor do between them.
            MainWindow main(shop.ctx, quietOptions());
            main.show();
            main.load();
            // close() must accept; a refused close returns false.
            QVERIFY(main.close());
        }
        QVERIFY(!shop.ctx.Base_dati);
        // After unloading, both the database and the rate list in the context are null.
        QVERIFY(!shop.ctx.Elenco_aliquote);
    }
};

// QTEST_MAIN builds the application object and runs the private slots in declaration order, each
// _data slot giving its rows to the slot of the same name.
QTEST_MAIN(WindowsTest)
#include "tst_windows.moc"
