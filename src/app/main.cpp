// Entry point: reads the command line, then hands over to the shell.
#include "store/Backup.h"
#include "store/Database.h"
#include "store/ShopCopy.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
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
    if (Database::isServerAddress(dir)) {
        // An empty database on a server gets the shop's tables and its configuration row.
        try {
            Database::create(dir);
        } catch (const DbError &e) {
            err << "mercalo: " << e.text() << "\n";
            return 1;
        }
        out << "Tablas de la tienda creadas en " << Database::displayLocation(dir) << "\n";
        return 0;
    }
    if (!QDir().mkpath(dir)) {
        err << "mercalo: no se puede crear la carpeta " << dir << "\n";
        return 2;
    }
    const QString path = QDir(dir).filePath(QStringLiteral("solvara.mdb"));
    try {
        Database::create(path);
    } catch (const DbError &e) {
        err << "mercalo: " << e.text() << "\n";
        return 1;
    }
    out << "Base de datos creada en " << path << "\n";
    return 0;
}

// Puts a copy in place of the folder's database; never while the program runs on the folder.
static int restoreDatabase(const QString &file, const QString &folder)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    QLockFile inUse(backup::inUseLockFile(folder));
    inUse.setStaleLockTime(0);
    if (QFileInfo(folder).isDir() && !inUse.tryLock(0)) {
        err << "mercalo: Mercalo esta abierto en la carpeta " << folder
            << ". Cierre el programa antes de restaurar una copia. No se ha cambiado nada.\n";
        return 3;
    }
    const backup::RestoreResult r = backup::restoreCopy(file, folder, QDateTime::currentDateTime());
    if (!r.error.isEmpty()) {
        err << "mercalo: " << r.error << "\n";
        return 1;
    }
    out << "Copia " << file << " restaurada en " << QDir(folder).filePath(QStringLiteral("solvara.mdb")) << ".\n";
    if (!r.keptAs.isEmpty()) out << "La base de datos anterior se conserva como " << r.keptAs << ".\n";
    return 0;
}

// Copies a whole shop into a new folder or an empty server database, with its progress on the
// error output (a few lines a second at most) and the result on the standard output.
static int copyDatabase(const QString &fromLocation, const QString &toLocation)
{
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QString from = shopcopy::databaseOf(fromLocation);
    const QString to = shopcopy::databaseOf(toLocation);
    QElapsedTimer sinceShown;
    shopcopy::Stage shownStage = shopcopy::Stage::Copying;
    bool anyShown = false;
    auto progress = [&](shopcopy::Stage stage, qint64 done, qint64 total) {
        const bool last = done == total;
        if (anyShown && stage == shownStage && !last && sinceShown.elapsed() < 400) return;
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (stage == shopcopy::Stage::Copying)
            err << "Copiando: " << done << " de " << total << " filas (" << percent << " %)\n";
        else
            err << "Comprobando: " << done << " de " << total << " tablas\n";
        err.flush();
        sinceShown.start();
        shownStage = stage;
        anyShown = true;
    };
    try {
        const shopcopy::Summary s = shopcopy::copyShop(from, to, progress);
        out << "Tienda copiada de " << Database::displayLocation(from) << " a " << Database::displayLocation(to) << ": "
            << s.rows << " filas de " << s.tables << " tablas. Comprobado: las filas de cada tabla y " << s.sums
            << " sumas coinciden con el origen.\n";
    } catch (const DbError &e) {
        err << "mercalo: " << e.text() << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char *argv[])
{
#ifdef MERCALO_HAVE_SHELL
    // --create-database, --copy-database and --restore run without windows.
    bool headless = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--create-database" || QByteArray(argv[i]) == "--copy-database" || QByteArray(argv[i]) == "--restore"
            || QByteArray(argv[i]) == "--help"
            || QByteArray(argv[i]) == "-h")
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
    parser.addOption({QStringLiteral("create-database"),
                      QStringLiteral("Create DIR/solvara.mdb, or the shop's tables in the empty PostgreSQL database "
                                     "postgresql://[user[:password]@]host[:port]/dbname, and exit."),
                      QStringLiteral("DIR|ADDRESS")});
    parser.addOption({QStringLiteral("copy-database"),
                      QStringLiteral("Copy the whole shop at FROM (a folder, a copy of solvara.mdb or a PostgreSQL address) into TO "
                                     "(a folder without a database or an empty PostgreSQL database), check row counts and totals, "
                                     "and exit. Usage: --copy-database FROM TO"),
                      QStringLiteral("FROM")});
    parser.addOption({QStringLiteral("database"),
                      QStringLiteral("The shop's database on a PostgreSQL server, postgresql://[user[:password]@]host[:port]/dbname "
                                     "(also MERCALO_DATABASE); without it, the shop folder's solvara.mdb."),
                      QStringLiteral("ADDRESS")});
    parser.addOption({QStringLiteral("restore"),
                      QStringLiteral("Put the copy FILE in place of the shop folder's database (the program must not be running on "
                                     "it); the former database is kept as solvara.mdb.antes-AAAAMMDD-HHMMSS."),
                      QStringLiteral("FILE")});
    for (int i = 1; i <= 4; ++i)
        parser.addOption({QStringLiteral("com%1").arg(i), QStringLiteral("Device of COM%1.").arg(i), QStringLiteral("DEVICE")});
    parser.addOption({QStringLiteral("trace-link"), QStringLiteral("Write the dialogue with the registers to FILE."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("update-page"), QStringLiteral("Address opened by the setup window's update button."),
                      QStringLiteral("URL")});
    parser.process(app);

    if (parser.isSet(QStringLiteral("create-database")))
        return createDatabase(parser.value(QStringLiteral("create-database")));
    if (parser.isSet(QStringLiteral("copy-database"))) {
        if (parser.positionalArguments().size() != 1) {
            QTextStream(stderr) << "mercalo: uso: mercalo --copy-database ORIGEN DESTINO (una carpeta de la tienda o una direccion "
                                   "postgresql://)\n";
            return 2;
        }
        return copyDatabase(parser.value(QStringLiteral("copy-database")), parser.positionalArguments().constFirst());
    }

    const QString folder = parser.isSet(QStringLiteral("folder"))
        ? parser.value(QStringLiteral("folder"))
        : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (parser.isSet(QStringLiteral("restore")))
        return restoreDatabase(parser.value(QStringLiteral("restore")), folder);
    const QString path = QDir(folder).filePath(QStringLiteral("solvara.mdb"));
    QTextStream out(stdout);
    if (QFileInfo::exists(path)) {
        try {
            Database::open(path);
        } catch (const DbError &e) {
            QTextStream(stderr) << "mercalo: " << e.text() << "\n";
            return 1;
        }
        out << "La carpeta de la tienda " << folder << " tiene su base de datos " << path << ".\n";
        return 0;
    }
    const int rc = createDatabase(folder);
    if (rc == 0)
        out << "Las ventanas no estan incluidas en esta version: la carpeta de la tienda y su base de datos estan listas.\n";
    return rc;
}
