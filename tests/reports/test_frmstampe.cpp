// The report catalogue window: its buttons, the file each click prints and the currency choice
// made at every click.
#include "ReportFixture.h"

#include "reports/Catalogue.h"
#include "reports/ReportPrinting.h"
#include "reports/ui/frmstampe.h"
#include "uikit/WrapButton.h"

#include <QPushButton>

using namespace mercalo;
using namespace mercalo::test;

// Records the sizes a window passes through.
class ResizeCounter : public QObject {
public:
    // Filled in arrival order by the filter below, so sizes.last() is the final size the window
    // reached before it was deleted.
    QList<QSize> sizes;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) sizes << static_cast<QResizeEvent *>(e)->size();
        return QObject::eventFilter(o, e);
    }
};

class FrmStampeTest : public QObject {
    Q_OBJECT
private slots:
    // One row per button: object name, caption with its & mnemonic, tooltip and design rectangle.
    // The rectangles form two columns of four. x is 0 or 88 and y steps by 56, so with a size of
    // 89 by 57 each button overlaps its right and lower neighbours by one pixel.
    void buttons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QRect>("geometry");   // pixels: twips / 15
        QTest::newRow("Proveedores") << "Command1" << "&Proveedores " << "Proveedores" << QRect(0, 0, 89, 57);
        QTest::newRow("Listin") << "Command2" << "&Listin" << "Listin" << QRect(88, 0, 89, 57);
        QTest::newRow("Clientes") << "Command3" << "&Clientes" << "Clientes" << QRect(0, 56, 89, 57);
        QTest::newRow("C.dad Seguridad") << "Command4" << "&C.dad Seguridad" << "Cantidad de seguridad" << QRect(88, 56, 89, 57);
        QTest::newRow("Facturas Existentes") << "Command5" << "Facturas Existentes" << "Facturas Existentes" << QRect(0, 112, 89, 57);
        QTest::newRow("Articulos por Proveedores") << "Command6" << "&Articulos por Proveedores " << "Articulos por proveedores"
                                                   << QRect(88, 112, 89, 57);
        QTest::newRow("Articulos en almacen") << "Command7" << "Articulos en almacen" << "Articulos en almacen" << QRect(0, 168, 89, 57);
        QTest::newRow("Inventario") << "Command8" << "&Inventario" << "Inventario" << QRect(88, 168, 89, 57);
    }
    // Every row rebuilds the window and checks its name, its title and its count of eight push
    // buttons. It then checks the named button's text, tooltip, bold font and geometry after the
    // wrap layout.
    void buttons()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, tip);
        QFETCH(QRect, geometry);
        TestShop shop;
        reports::frmstampe w(shop.ctx);
        QCOMPARE(w.objectName(), QStringLiteral("frmstampe"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Imprentas"));
        QCOMPARE(w.findChildren<QPushButton *>().size(), 8);
        QPushButton *b = w.button(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->toolTip(), tip);
        QVERIFY(b->font().bold());
        // The captions wrap; both columns grow by the same few pixels where a word of some
        // caption is wider than the button, just enough for the widest word.
        int extra = 0, tightest = 0;
        // extra is the largest overrun of any wrap button's widest word over this row's design
        // width. For example, a widest word of 95 pixels against 89 gives extra 6, and tightest,
        // the widest word of all buttons, is that 95.
        for (auto *other : w.findChildren<uikit::WrapButton *>()) {
            extra = qMax(extra, other->widthForWords() - geometry.width());
            tightest = qMax(tightest, other->widthForWords());
        }
        // Negative when every word fits; clamped to 0 so the design layout is then expected
        // unchanged.
        extra = qMax(extra, 0);
        // Each column widens by extra, so the window grows by twice it: with extra 6 the width is
        // 174 + 12 = 186, while the height stays 224.
        QCOMPARE(w.size(), QSize(174 + 2 * extra, 224));
        // Left-column buttons stay at x 0. Right-column ones shift by extra, 88 + 6 = 94 in the
        // example, and each button is extra wider, 89 + 6 = 95.
        QCOMPARE(b->geometry(), QRect(geometry.x() > 0 ? geometry.x() + extra : 0, geometry.y(),
                                      geometry.width() + extra, geometry.height()));
        auto *wrap = qobject_cast<uikit::WrapButton *>(b);
        QVERIFY(wrap);
        QVERIFY(wrap->widthForWords() <= wrap->width());
        // When the buttons widen, they become exactly as wide as the widest word of any button, 95
        // in the example, with no slack.
        if (extra > 0) QCOMPARE(tightest, b->width());
    }

    // Seven printing buttons times two currencies. In euro, Listin, Articulos por proveedores,
    // Articulos en almacen and Inventario switch to a file ending in _e. Proveedores, Clientes and
    // C.dad Seguridad print the same file either way. Command5 is left out because it opens a
    // window instead of printing.
    void clickPrintsTheFileOfTheCurrency_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("euro");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        // The two selection formulas the window sends, compared exactly as text: safety stock
        // compares two columns, and inventory has no blank between > and 0.
        const QString below = QStringLiteral("{magazzino.giacenza} < {magazzino.sottoscorta}");
        const QString stocked = QStringLiteral("{magazzino.giacenza} >0");
        for (bool euro : {false, true}) {
            const char *cur = euro ? "euro" : "pesetas";
            QTest::addRow("Proveedores, %s", cur) << "Command1" << euro << "fornitori.rpt" << "";
            QTest::addRow("Listin, %s", cur) << "Command2" << euro << (euro ? "listino_e.rpt" : "listino.rpt") << "";
            QTest::addRow("Clientes, %s", cur) << "Command3" << euro << "clienti.rpt" << "";
            QTest::addRow("C.dad Seguridad, %s", cur) << "Command4" << euro << "sottoscorta.rpt" << below;
            QTest::addRow("Articulos por proveedores, %s", cur) << "Command6" << euro << (euro ? "list_for_e.rpt" : "list_for.rpt") << "";
            QTest::addRow("Articulos en almacen, %s", cur) << "Command7" << euro << (euro ? "magazzino_e.rpt" : "magazzino.rpt") << "";
            QTest::addRow("Inventario, %s", cur) << "Command8" << euro << (euro ? "inventario_e.rpt" : "inventario.rpt") << stocked;
        }
    }
    // The click's job is collected in shop.printing.jobs, so one click must give exactly one job
    // whose fields can be read back.
    void clickPrintsTheFileOfTheCurrency()
    {
        QFETCH(QString, name);
        QFETCH(bool, euro);
        QFETCH(QString, file);
        QFETCH(QString, formula);
        TestShop shop;
        shop.ctx.Usa_euro = euro;
        reports::frmstampe w(shop.ctx);
        QTest::mouseClick(w.button(name), Qt::LeftButton);
        QCOMPARE(shop.printing.jobs.size(), 1);
        const PrintJob &job = shop.printing.jobs.first();
        QCOMPARE(job.destination, 1);
        QCOMPARE(job.reportFile, QDir(shop.folder()).filePath(file));
        QCOMPARE(job.selectionFormula, formula);
        QVERIFY(job.detailFont.isEmpty());
        QVERIFY(shop.messages.shown.isEmpty());
        QVERIFY(shop.windows.opened.isEmpty());
    }

    // Runs the real engine into a PDF, so the currency shows in the printed title and prices, not
    // only in the chosen file name. The window is built once and the flag is flipped between
    // clicks.
    void currencyIsReadAtEachClick()
    {
        TestShop shop;
        copyReportFiles(shop.folder());
        fillShop(shop);
        reports::ReportPrinting engine(shop.ctx);
        const QString out = QDir(shop.folder()).filePath(QStringLiteral("listin.pdf"));
        engine.setPdfOutput(out);
        shop.ctx.printing = &engine;
        shop.ctx.Usa_euro = true;
        reports::frmstampe w(shop.ctx);

        QTest::mouseClick(w.button(QStringLiteral("Command2")), Qt::LeftButton);
        QString text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("Listín de precios (EUR)")), qPrintable(text));
        QVERIFY(QRegularExpression(QStringLiteral("MARTILLO.*\\b9,02\\s+10,91\\b")).match(text).hasMatch());

        // The euro switch turned off in the euro window: the same window now prints pesetas.
        shop.ctx.Usa_euro = false;
        // Removed before each click, so the text read next can only come from that click.
        QFile::remove(out);
        QTest::mouseClick(w.button(QStringLiteral("Command2")), Qt::LeftButton);
        text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("Listín de precios (Ptas)")), qPrintable(text));
        // The same article in pesetas, with dot thousands: 1.500 plus 21 % VAT is 1.815.
        QVERIFY(QRegularExpression(QStringLiteral("MARTILLO.*\\b1\\.500\\s+1\\.815\\b")).match(text).hasMatch());

        // Safety stock through the real engine: only the articles below.
        QFile::remove(out);
        QTest::mouseClick(w.button(QStringLiteral("Command4")), Qt::LeftButton);
        text = pdfText(out);
        QVERIFY(text.contains(QStringLiteral("TORNILLO")) && text.contains(QStringLiteral("ALICATE")));
        QVERIFY(!text.contains(QStringLiteral("MARTILLO")));
    }

    void documentSearchOpensTheSearchWindow()
    {
        TestShop shop;
        reports::frmstampe w(shop.ctx);
        QTest::mouseClick(w.button(QStringLiteral("Command5")), Qt::LeftButton);
        QCOMPARE(shop.windows.opened, QStringList{QStringLiteral("fr_stampa_fat")});
        QVERIFY(shop.printing.jobs.isEmpty());
    }

    // With no report files, every printing button fails quietly: no PDF is written and no message
    // appears, unlike a malformed file, which is named.
    void missingReportFilePrintsNothingAndSaysNothing()
    {
        TestShop shop;   // no report files in this shop folder
        reports::ReportPrinting engine(shop.ctx);
        const QString out = QDir(shop.folder()).filePath(QStringLiteral("x.pdf"));
        engine.setPdfOutput(out);
        shop.ctx.printing = &engine;
        reports::frmstampe w(shop.ctx);
        for (QPushButton *b : w.findChildren<QPushButton *>())
            if (b->objectName() != QLatin1String("Command5")) QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!QFile::exists(out));
        QVERIFY(shop.messages.shown.isEmpty());
    }

    // The price list's file spoilt by hand: "Listin" says which file and which line.
    void malformedReportFileIsNamedWithItsLine()
    {
        TestShop shop;
        copyReportFiles(shop.folder());
        shop.ctx.Usa_euro = true;
        reports::ReportPrinting engine(shop.ctx);
        const QString out = QDir(shop.folder()).filePath(QStringLiteral("x.pdf"));
        engine.setPdfOutput(out);
        shop.ctx.printing = &engine;
        QFile f(shop.ctx.path(QStringLiteral("listino_e.rpt")));
        QVERIFY(f.open(QIODevice::Append));
        // Appends one line whose first word is unknown to the parser; the earlier lines stay
        // valid.
        f.write("\ncolumna precio \"Precio\" 20\n");
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const int lastLine = int(f.readAll().count('\n'));
        f.close();
        reports::frmstampe w(shop.ctx);
        QTest::mouseClick(w.button(QStringLiteral("Command2")), Qt::LeftButton);
        QVERIFY(!QFile::exists(out));
        QCOMPARE(shop.messages.texts(),
                 QStringList{QStringLiteral("El informe %1 tiene un error en la linea %2: palabra desconocida: columna.\n"
                                            "No se ha impreso nada.").arg(shop.ctx.path(QStringLiteral("listino_e.rpt"))).arg(lastLine)});
    }

    // Stampa_integrazione prints from the main menu with no window: one job for integra.rpt with
    // no selection formula.
    void reorderListFromTheMainMenu()
    {
        TestShop shop;
        shop.ctx.Usa_euro = true;
        reports::Stampa_integrazione(shop.ctx);
        QCOMPARE(shop.printing.jobs.size(), 1);
        QCOMPARE(shop.printing.jobs.first().reportFile, QDir(shop.folder()).filePath(QStringLiteral("integra.rpt")));
        QVERIFY(shop.printing.jobs.first().selectionFormula.isEmpty());
    }

    void sitsAtTheRightEdgeAndShrinksOnClose()
    {
        TestShop shop;
        auto *w = new reports::frmstampe(shop.ctx);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Placed at the top of the primary screen before show, with its right edge one pixel short
        // of the screen's width.
        QCOMPARE(w->pos(), QPoint(screen.width() - w->width() - 1, 0));
        w->show();
        QPointer<QWidget> alive(w);
        ResizeCounter counter;
        w->installEventFilter(&counter);
        QVERIFY(w->close());   // deleted on close, after the shrink
        QTRY_VERIFY(alive.isNull());
        // 3360 x 2610 twips shrink by 200 a step: 17 steps until both are 50 or less.
        QVERIFY2(counter.sizes.size() >= 16, qPrintable(QString::number(counter.sizes.size())));
        // 50 twips at 15 twips a pixel is about 3,3 pixels, hence a last size of 4 or less each
        // way.
        QVERIFY(counter.sizes.last().width() <= 4 && counter.sizes.last().height() <= 4);
    }
};

QTEST_MAIN(FrmStampeTest)
#include "test_frmstampe.moc"
