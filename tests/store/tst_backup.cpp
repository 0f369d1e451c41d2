// Copies of the shop's database: the online copy in steps while the program keeps writing,
// the daily copy and its fourteen days, and putting a copy back in place.
#include "store/Backup.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::test;

namespace {

// SHA-256 of a file's whole contents, used to prove a file was left byte for byte as it was. A
// file that cannot be opened gives an empty array, so two unreadable files compare equal.
QByteArray digestOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Opens the given database file on a connection of its own and counts the scontrino rows. If where
// is non-empty, it is appended after " where " as raw SQL. The count goes through
// Regional::toNumber and is truncated to int.
int countIn(const QString &dbFile, const QString &where = QString())
{
    auto db = Database::open(dbFile);
    const int n = int(Regional::toNumber(
        db->firstField(QStringLiteral("select count(*) from scontrino") + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))));
    // Closed before returning because callers go on to check, restore or reopen the same file.
    db->close();
    return n;
}

// Inserts count sale lines with ids from to from+count-1, for example ids 1 to 20000 for (1,
// 20000). Each line has a long description so that the rows fill many pages.
void addLines(Database &db, int from, int count)
{
    // One transaction around the loop makes all the rows land in a single commit rather than one
    // commit per row.
    db.beginTransaction();
    for (int i = from; i < from + count; ++i)
        db.executeNative(QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, descrizione, quanti) "
                                        "VALUES (?, 1, '2026-12-13', 'A', ?, 1)"),
                         {i, QStringLiteral("LINEA DE VENTA %1 CON UN TEXTO LARGO PARA LLENAR PAGINAS").arg(i)});
    db.commit();
}

} // namespace

// Each slot starts from its own TestShop, and where it writes copies elsewhere, from a
// QTemporaryDir that is removed when the slot ends.
class BackupTest : public QObject {
    Q_OBJECT
private slots:
    // 20000 long lines and a small step size make the copy take many steps, so rows written
    // between steps must be picked up.
    void onlineCopyFollowsWritesMadeBetweenSteps()
    {
        TestShop shop;
        addLines(shop.db(), 1, 20000);
        QTemporaryDir out;
        const QString target = out.filePath(QStringLiteral("copia.mdb"));
        backup::OnlineCopy copy(shop.db(), target);
        QVERIFY2(copy.error().isEmpty(), qPrintable(copy.error()));
        // Ids from 100001 upward cannot clash with the first 1..20000, so the number added during
        // the copy is simply next - 100001.
        int steps = 0, next = 100001;
        backup::OnlineCopy::Step s;
        // The loop ends on the first step that is not More, and s keeps that value so the next
        // check can tell Done from Failed.
        while ((s = copy.step(4)) == backup::OnlineCopy::Step::More) {
            // The program goes on writing sale lines between two steps.
            if (++steps % 5 == 0) addLines(shop.db(), next++, 1);
        }
        QCOMPARE(s, backup::OnlineCopy::Step::Done);
        // More than 20 steps proves the copy really was split up, so the writes made every fifth
        // step fell between steps.
        QVERIFY(steps > 20);
        // finish must succeed and leave no "-wal" file beside the target, so the copy is a single
        // file on its own.
        QVERIFY(copy.finish());
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("-wal")));
        // checkCopy gives an empty string for a copy it accepts.
        QCOMPARE(backup::checkCopy(target), QString());
        // Everything written before the copy ended is in it.
        QCOMPARE(countIn(target), 20000 + (next - 100001));
        // The row with the last id added must be present, so even the final write between steps
        // reached the copy.
        QCOMPARE(countIn(target, QStringLiteral("id_sco=%1").arg(next - 1)), 1);
    }

    // Two refusals: the target file already holds a user's file, or the target's folder path runs
    // through a regular file and so cannot be created.
    void aCopyNeverOverwritesAndFailsCleanly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("file exists") << QStringLiteral("exists");
        QTest::newRow("folder cannot be made") << QStringLiteral("under a file");
    }
    void aCopyNeverOverwritesAndFailsCleanly()
    {
        QFETCH(QString, kind);
        TestShop shop;
        addLines(shop.db(), 1, 10);
        QTemporaryDir out;
        QString target = out.filePath(QStringLiteral("copia.mdb"));
        QFile f(kind == QLatin1String("exists") ? target : out.filePath(QStringLiteral("archivo")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("something of the user's");
        f.close();
        if (kind != QLatin1String("exists")) target = out.filePath(QStringLiteral("archivo/copia.mdb"));
        backup::OnlineCopy copy(shop.db(), target);
        // Other slots get Done from a single step(-1) call, so here the whole copy is asked for at
        // once and must fail at once.
        QCOMPARE(copy.step(-1), backup::OnlineCopy::Step::Failed);
        QVERIFY(!copy.finish());
        QVERIFY(!copy.error().isEmpty());
        // The user's file at the target must still hold exactly its own bytes.
        if (kind == QLatin1String("exists")) {
            f.open(QIODevice::ReadOnly);
            QCOMPARE(f.readAll(), QByteArray("something of the user's"));
        }
        // The shop's database is untouched and still works.
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, flag_reg) values (999, 1, 'B')"));
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select count(*) from scontrino")))), 11);
    }

    // Fifteen runs on consecutive days at the same time. The fifteenth run must drop the first
    // day's copy, leaving fourteen.
    void dailyCopyKeepsFourteenDays()
    {
        TestShop shop;
        addLines(shop.db(), 1, 50);
        const QString copias = QDir(shop.folder()).filePath(QStringLiteral("copias"));
        QStringList made;
        for (int day = 0; day < 15; ++day) {
            const QDateTime when(QDate(2026, 12, 1).addDays(day), QTime(8, 30, 5));
            const backup::DailyResult r = backup::dailyCopy(shop.folder(), when);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QVERIFY(r.made);
            // The file name carries the day as yyyyMMdd and the time 08:30:05 as 083005.
            QCOMPARE(QFileInfo(r.file).fileName(), QStringLiteral("solvara-%1-083005.mdb").arg(when.date().toString(QStringLiteral("yyyyMMdd"))));
            QCOMPARE(backup::checkCopy(r.file), QString());
            made << r.file;
            // A second start the same day makes no second copy.
            const backup::DailyResult again = backup::dailyCopy(shop.folder(), when.addSecs(3600));
            QVERIFY(!again.made);
            QVERIFY(again.error.isEmpty());
            // Runs 0 to 13 remove nothing. Run 14 removes exactly the copy made on day 0.
            if (day < 14) QVERIFY(r.removed.isEmpty());
            else QCOMPARE(r.removed, QStringList{made.first()});
        }
        const QStringList kept = backup::copiesIn(copias);
        QCOMPARE(kept.size(), 14);
        // copiesIn must list the copies oldest first, matching the order they were made, minus the
        // removed one.
        QCOMPARE(kept, made.mid(1));
        QVERIFY(!QFileInfo::exists(made.first()));
        // The newest copy holds all 50 lines.
        QCOMPARE(countIn(kept.last()), 50);
        // Nothing but the copies themselves is left in the folder.
        QCOMPARE(QDir(copias).entryList(QDir::Files).size(), 14);
    }

    void aFailedDailyCopyKeepsTheOlderOnes()
    {
        TestShop shop;
        const backup::DailyResult first = backup::dailyCopy(shop.folder(), QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        QVERIFY(first.made);
        // The shop's database is gone: the copy fails, with a message, and takes nothing away.
        shop.ctx.Base_dati->close();
        QVERIFY(QFile::rename(shop.dbPath(), shop.dbPath() + QStringLiteral(".lejos")));
        const backup::DailyResult r = backup::dailyCopy(shop.folder(), QDateTime(QDate(2026, 12, 2), QTime(9, 0)), 1);
        QVERIFY(!r.made);
        QVERIFY(r.error.startsWith(QStringLiteral("No se ha podido hacer la copia de seguridad del dia")));
        // The earlier copy survives and is still the only one listed in the copies folder.
        QVERIFY(QFileInfo::exists(first.file));
        QCOMPARE(backup::copiesIn(QDir(shop.folder()).filePath(QStringLiteral("copias"))), QStringList{first.file});
    }

    // Four kinds of bad file, each with a fragment its refusal message must contain.
    void restoreRefusesWhatIsNotAnIntactCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a text file") << QStringLiteral("text") << QStringLiteral("no es una copia de una base de datos de Mercalo");
        QTest::newRow("someone else's database") << QStringLiteral("foreign") << QStringLiteral("no es una copia de una base de datos de Mercalo");
        QTest::newRow("a damaged copy") << QStringLiteral("damaged") << QStringLiteral("esta danada");
        QTest::newRow("no such file") << QStringLiteral("missing") << QStringLiteral("No se puede leer");
    }
    void restoreRefusesWhatIsNotAnIntactCopy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TestShop shop;
        addLines(shop.db(), 1, 3000);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("copia.mdb"));
        if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Articulos de la tienda\n");
        } else if (kind == QLatin1String("foreign")) {
            // A valid SQLite file with an unrelated table. The handle is emptied before
            // removeDatabase so that Qt finds no QSqlDatabase still using the named connection.
            auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec(QStringLiteral("create table t (x)"));
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        } else if (kind == QLatin1String("damaged")) {
            // A real copy is made in one step(-1) call, then damaged in place.
            backup::OnlineCopy copy(shop.db(), file);
            QCOMPARE(copy.step(-1), backup::OnlineCopy::Step::Done);
            QVERIFY(copy.finish());
            // Pages in the middle overwritten.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Over 40000 bytes means the 20000 filler bytes written from the midpoint stay inside
            // the file. For example, a 60000-byte file is overwritten at bytes 30000 to 49999, so
            // its start and length are unchanged.
            QVERIFY(f.size() > 40000);
            f.seek(f.size() / 2);
            f.write(QByteArray(20000, '\x5a'));
        }
        // The shop's connection is closed so the digest reflects the file on disk and restoreCopy
        // may replace it.
        shop.ctx.Base_dati->close();
        const QByteArray before = digestOf(shop.dbPath());
        const backup::RestoreResult r = backup::restoreCopy(file, shop.folder(), QDateTime(QDate(2026, 12, 13), QTime(18, 0)));
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        // Each refusal message must end with the sentence saying nothing was changed.
        QVERIFY(r.error.endsWith(QStringLiteral("No se ha cambiado nada.")));
        QVERIFY(r.keptAs.isEmpty());
        QCOMPARE(digestOf(shop.dbPath()), before);
        // Only the database file itself may match the name pattern in the shop's folder: no
        // "-wal", no "-shm" and no kept former file.
        QCOMPARE(QDir(shop.folder()).entryList({QStringLiteral("solvara.mdb*")}, QDir::Files), QStringList{QStringLiteral("solvara.mdb")});
    }

    void restorePutsTheCopyInPlaceAndKeepsTheFormer()
    {
        TestShop shop;
        addLines(shop.db(), 1, 10);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("copia.mdb"));
        {
            backup::OnlineCopy copy(shop.db(), file);
            QCOMPARE(copy.step(-1), backup::OnlineCopy::Step::Done);
            QVERIFY(copy.finish());
        }
        // After the copy the day went on; then the file is restored.
        addLines(shop.db(), 11, 5);
        shop.ctx.Base_dati->close();
        const QByteArray copyDigest = digestOf(file);
        const backup::RestoreResult r = backup::restoreCopy(file, shop.folder(), QDateTime(QDate(2026, 12, 13), QTime(18, 4, 9)));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // The former database is kept beside the restored one, named with ".antes-" plus the date
        // and time passed to restoreCopy. For example, 18:04:09 becomes "-180409".
        QCOMPARE(r.keptAs, shop.dbPath() + QStringLiteral(".antes-20261213-180409"));
        QCOMPARE(countIn(shop.dbPath()), 10);
        // The kept file is the pre-restore database with all 15 lines, while the restored one has
        // the copy's 10.
        QCOMPARE(countIn(r.keptAs), 15);
        QCOMPARE(digestOf(file), copyDigest);   // the copy itself is only read
    }
};

QTEST_GUILESS_MAIN(BackupTest)
#include "tst_backup.moc"
