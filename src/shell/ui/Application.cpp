#include "shell/ui/Application.h"

#include "shell/PortDevices.h"
#include "shell/ShopFolder.h"
#include "shell/Startup.h"
#include "shell/StopSignals.h"
#include "shell/ui/FrmSplash.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SystemOutside.h"
#include "uikit/Language.h"
#include "uikit/QtMessages.h"

#include "store/Backup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLockFile>
#include <QProgressDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QTextStream>

#ifdef MERCALO_HAVE_REPORTS
#include "reports/ReportPrinting.h"
#include "shell/ui/ReportedPrinting.h"
#endif
#if defined(MERCALO_HAVE_STOCK_UI) && __has_include("stock/ui/PriceListImport.h")
#include "stock/ui/PriceListImport.h"
#define HAVE_PRICE_LIST 1
#endif

namespace mercalo::shell {

namespace {

// Where "Puestoaldia On-line" leads unless the command line names another page.
const QString defaultUpdatePage = QStringLiteral("https://www.example.org/mercalo/puestoaldia");

#ifndef MERCALO_HAVE_REPORTS
// Without the report engine in this build nothing is printed.
class NoPrinting : public Printing {
public:
    bool run(const PrintJob &) override { return false; }
};
#endif


} // namespace

std::unique_ptr<MainWindow> startProgram(Context &ctx, MainWindow::Options options, const std::function<void()> &showSetup)
{
    // A file of an older version gets its running totals once; that can take a while on a
    // long history, so it is shown.
    std::unique_ptr<QProgressDialog> preparing;
    auto progress = [&preparing](int done, int total) {
        if (!preparing) {
            preparing = std::make_unique<QProgressDialog>(
                QStringLiteral("Preparando los totales de ventas y compras......"), QString(), 0, total);
            preparing->setObjectName(QStringLiteral("frm_totales"));
            preparing->setWindowTitle(QStringLiteral("Mercalo"));
            preparing->setMinimumDuration(0);
            preparing->show();
        }
        preparing->setValue(done);
        QCoreApplication::processEvents();
    };
    startupRoutine(ctx, showSetup, progress);
    preparing.reset();
    auto mainWindow = std::make_unique<MainWindow>(ctx, std::move(options));
    auto *splash = new FrmSplash(ctx);
    MainWindow *window = mainWindow.get();
    QObject::connect(splash, &FrmSplash::finished, window, [window] {
        // The whole screen also where no window manager maximises.
        if (const QScreen *screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
        window->showMaximized();
        QApplication::setQuitOnLastWindowClosed(true);
        window->load();
    });
    splash->show();
    return mainWindow;
}

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mercalo"));
    QApplication::setQuitOnLastWindowClosed(false);
    uikit::speakSpanish(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mercalo: back office and register link of a shop."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Shop folder (database, reports, texts, pictures)."), QStringLiteral("DIR")});
    for (int i = 1; i <= 4; ++i)
        parser.addOption({QStringLiteral("com%1").arg(i), QStringLiteral("Device of COM%1.").arg(i), QStringLiteral("DEVICE")});
    parser.addOption({QStringLiteral("trace-link"), QStringLiteral("Write the dialogue with the registers to FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("update-page"), QStringLiteral("Address opened by the setup window's update button."),
                      QStringLiteral("URL")});
    parser.addOption({QStringLiteral("database"),
                      QStringLiteral("The shop's database on a PostgreSQL server, postgresql://[user[:password]@]host[:port]/dbname "
                                     "(also MERCALO_DATABASE); without it, the shop folder's solvara.mdb."),
                      QStringLiteral("ADDRESS")});
    parser.process(app);

    Context ctx;
    ctx.shopFolder = parser.isSet(QStringLiteral("folder"))
        ? parser.value(QStringLiteral("folder"))
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    ctx.databaseAddress = parser.isSet(QStringLiteral("database")) ? parser.value(QStringLiteral("database"))
                                                                    : qEnvironmentVariable("MERCALO_DATABASE");
    ctx.pendingJournal = pendingJournalPath(ctx.shopFolder);
    for (int i = 1; i <= 4; ++i)
        if (parser.isSet(QStringLiteral("com%1").arg(i))) ctx.comOverrides[i] = parser.value(QStringLiteral("com%1").arg(i));
    ctx.comDevices = comDevicesForStart(ctx.shopFolder, ctx.comOverrides);
    const QString updatePage = parser.isSet(QStringLiteral("update-page")) ? parser.value(QStringLiteral("update-page"))
                                                                           : defaultUpdatePage;

    SystemClock clock;
    uikit::QtMessages messages;
    SystemOutside outside;
#ifdef MERCALO_HAVE_REPORTS
    reports::ReportPrinting engine(ctx);
    ReportedPrinting printing(engine);
#else
    NoPrinting printing;
#endif
    ctx.clock = &clock;
    ctx.messages = &messages;
    ctx.outside = &outside;
    ctx.printing = &printing;

    MainWindow::Options options;
    options.updatePage = updatePage;
    options.traceFile = parser.value(QStringLiteral("trace-link"));
#ifdef HAVE_PRICE_LIST
    options.importPriceList = [](Context &c) { stock::runPriceListImport(c); };
#endif
    // Held while the program runs, until the database is closed: a restore on this folder is
    // refused meanwhile.
    std::unique_ptr<QLockFile> inUse;
    std::unique_ptr<MainWindow> mainWindow;
    // A stop by the system (shutdown, logout, Ctrl+C) ends the program as "&Salida" does, and the
    // database is closed below like after every other stop.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, [&mainWindow] {
        if (mainWindow) mainWindow->endAtOnce();
        else QCoreApplication::exit(0);
    });
    try {
        const bool onServer = !ctx.databaseAddress.isEmpty();
        if (onServer && !Database::isServerAddress(ctx.databaseAddress))
            throw DbError(QStringLiteral("La base de datos %1 no es una direccion valida: se espera "
                                         "postgresql://[usuario[:contrasena]@]servidor[:puerto]/base_de_datos.")
                              .arg(Database::displayLocation(ctx.databaseAddress)));
        if (onServer) QDir().mkpath(ctx.shopFolder);
        else ensureShopDatabase(ctx.shopFolder);
        inUse = std::make_unique<QLockFile>(backup::inUseLockFile(ctx.shopFolder));
        inUse->setStaleLockTime(0);
        inUse->tryLock(0);
        // The day's copy of the database, before anything else uses it. A database on a server
        // is copied by the server's own tools, not by each PC.
        const backup::DailyResult daily = onServer ? backup::DailyResult{}
                                                   : backup::dailyCopy(ctx.shopFolder, QDateTime(clock.today(), clock.now()));
        if (!daily.error.isEmpty())
            QTextStream(stderr) << "mercalo: " << daily.error << "\n";
        fillShopFolder(ctx.shopFolder);
        mainWindow = startProgram(ctx, options, [&] { MainWindow::runSetup(ctx, updatePage, nullptr); });
        // Said once the registers are served (a full disk must not keep the tills waiting).
        if (!daily.error.isEmpty())
            mainWindow->addStartMessage(daily.error, QStringLiteral("Copia de seguridad"));
    } catch (const DbError &e) {
        // Said on the terminal at once, then in a box that waits for its OK.
        QTextStream(stderr) << "mercalo: " << e.text() << "\n";
        messages.inform(e.text());
        return 1;
    }
    messages.setParent(mainWindow.get());
#ifdef MERCALO_HAVE_REPORTS
    printing.printed = [window = mainWindow.get()](const QString &pdf, const QString &printer) {
        window->showPrintout(pdf, printer);
    };
#endif

    // A stop signal during the start (setup window, splash) must not leave a main loop running.
    const int rc = stopSignals.requested() ? 0 : app.exec();
    mainWindow.reset();
    mainUnload(ctx);
    return rc;
}

} // namespace mercalo::shell
