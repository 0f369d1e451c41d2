// Entry point: reads the command line, then hands over to the shell.
#include "store/Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#ifdef MERCALO_HAVE_SHELL
#include "shell/ui/Application.h"
#endif

using namespace mercalo;

static int createDatabase(const QString &dir)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    if (!QDir().mkpath(dir)) {
        err << "mercalo: cannot create the folder " << dir << "\n";
        return 2;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("solvara.mdb"));
    try {
        Database::create(path);
    } catch (const DbError &e) {
        err << "mercalo: " << e.text() << "\n";
        return 1;
    }
    out << "Created " << path << "\n";
    return 0;
}

int main(int argc, char *argv[])
{
#ifdef MERCALO_HAVE_SHELL
    // --create-database runs without windows.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--create-database" || QByteArray(argv[i]) == "--help" || QByteArray(argv[i]) == "-h")
            headless = true;
    if (!headless)
        return shell::runApplication(argc, argv);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Mercalo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mercalo: back office and register link of a shop."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("folder"), QStringLiteral("Shop folder (database, reports, texts, pictures)."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("create-database"), QStringLiteral("Create DIR/solvara.mdb and exit."), QStringLiteral("DIR")});
    for (int i = 1; i <= 4; ++i)
        parser.addOption({QStringLiteral("com%1").arg(i), QStringLiteral("Device of COM%1.").arg(i), QStringLiteral("DEVICE")});
    parser.addOption({QStringLiteral("update-page"), QStringLiteral("Address opened by the setup window's update button."),
                      QStringLiteral("URL")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("create-database")))
        return createDatabase(parser.value(QStringLiteral("create-database")));

    const QString folder = parser.isSet(QStringLiteral("folder"))
        ? parser.value(QStringLiteral("folder"))
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString path = QDir(folder).filePath(QStringLiteral("solvara.mdb"));
    QTextStream out(stdout);
    if (QFileInfo::exists(path)) {
        try {
            Database::open(path);
        } catch (const DbError &e) {
            QTextStream(stderr) << "mercalo: " << e.text() << "\n";
            return 1;
        }
        out << "Shop folder " << folder << " holds its database " << path << ".\n";
        return 0;
    }
    const int rc = createDatabase(folder);
    if (rc == 0)
        out << "The windows are not built yet: the shop folder and its database are ready.\n";
    return rc;
}
