// The running totals of sales and loads: after any mix of inserts, updates and deletes (through
// the store and by hand, with the sqlite3 tool or a second connection to the server) every total
// equals the sum of its rows, on both engines; and an older file gets them built once when it is
// opened.
#include "store/Database.h"
#include "store/Schema.h"
#include "support/BothEngines.h"
#include "support/PgServer.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <random>

using namespace mercalo;

namespace {

// Sum of the rows against the kept total: equal up to the rounding of a sum of that many terms.
bool closeEnough(double total, double raw, double magnitude)
{
    return std::fabs(total - raw) <= 1e-9 * std::max(1.0, magnitude);
}

struct Rows {
    std::mt19937 rng;
    explicit Rows(unsigned seed) : rng(seed) {}
    int uni(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    // Dates as the program and people write them: ISO, day-first texts the triggers turn into
    // ISO, the 29th to 31st, 29 February, a time of day after the date, no date, a wrong day.
    QVariant date()
    {
        switch (uni(0, 11)) {
        case 0: return QVariant();
        case 1: return QStringLiteral("2024-02-29");
        case 2: return QStringLiteral("%1/%2/2025").arg(uni(1, 28), 2, 10, QLatin1Char('0')).arg(uni(1, 12), 2, 10, QLatin1Char('0'));
        case 3: return QStringLiteral("2026-03-%1").arg(uni(29, 32));
        case 4: return QStringLiteral("2026-03-31 10:00");
        case 5: return QStringLiteral("2026-03-00");
        default:
            return QStringLiteral("%1-%2-%3").arg(uni(2024, 2026)).arg(uni(1, 12), 2, 10, QLatin1Char('0')).arg(uni(1, 31), 2, 10, QLatin1Char('0'));
        }
    }
    QVariant amount()
    {
        switch (uni(0, 9)) {
        case 0: return QVariant();
        case 1: return uni(-5000, 5000) * 1000.0 + 0.01 * uni(0, 99);   // large and negative (a return)
        default: return uni(0, 2000000) / 100.0 + (uni(0, 3) == 0 ? 1.0 / 3 : 0);
        }
    }
    QVariant article() { return uni(0, 15) == 0 ? QVariant() : QVariant(uni(1, 12)); }
};

QString sqlLiteral(const QVariant &v)
{
    if (v.isNull()) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QString) return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return QString::number(v.toDouble(), 'g', 17);
}

} // namespace

// What both test classes below share: new databases, the check of every total, random writes.
class TotalsFixture : public QObject {
protected:
    QTemporaryDir m_dir;

    // A new database of the round's engine: a file in the folder, or a database on the server.
    QString newFile(const QString &name)
    {
        const QString path = test::currentEngine() == test::Engine::Postgres ? test::PgServer::shared().createDatabase()
                                                                           : m_dir.filePath(name);
        Database::create(path);
        return path;
    }

    // The sum of a column as the totals keep it: 0 for no rows or only Nulls.
    static QString sumOf(const Database &db, const QString &expression)
    {
        return (db.isPostgres() ? QStringLiteral("coalesce(sum(%1), 0)") : QStringLiteral("total(%1)")).arg(expression);
    }

    static double number(Database &db, const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = db.run(sql, values);
        return q.next() ? q.value(0).toDouble() : 0;
    }

    // Every kept total against the rows: all time, each day, each article and period, and
    // the article graph's month and year ranges read from the periods.
    static void compareWithRows(Database &db)
    {
        struct Source { const char *table, *a, *ae, *t, *te; };
        const Source sources[] = {{"scontrino", "ptot", "ptot_e", "vendite", "vendite_e"},
                                  {"acquisti", "prezzo", "prezzo_e", "acquisti", "acquisti_e"}};
        for (const Source &s : sources) {
            for (const auto &[col, tot] : {std::pair{s.a, s.t}, std::pair{s.ae, s.te}}) {
                const QString table = QString::fromLatin1(s.table), c = QString::fromLatin1(col), t = QString::fromLatin1(tot);
                const double mag = number(db, QStringLiteral("SELECT %1 FROM %2").arg(sumOf(db, QStringLiteral("abs(%1)").arg(c)), table));
                const double all = number(db, QStringLiteral("SELECT %1 FROM %2").arg(sumOf(db, c), table));
                const double kept = number(db, QStringLiteral("SELECT %1 + %1_resto FROM totali_generali").arg(t));
                QVERIFY2(closeEnough(kept, all, mag), qPrintable(QStringLiteral("%1 all time: %2 kept, %3 summed").arg(t).arg(kept, 0, 'g', 17).arg(all, 0, 'g', 17)));

                // Each day that has rows, and no day kept that has none (a zero total is allowed).
                QSqlQuery days = db.run(QStringLiteral("SELECT data, %1 FROM %2 WHERE data IS NOT NULL GROUP BY data").arg(sumOf(db, c), table));
                int dayCount = 0;
                while (days.next()) {
                    ++dayCount;
                    const double k = number(db, QStringLiteral("SELECT %1 + %1_resto FROM totali_giorno WHERE data = ?").arg(t), {days.value(0)});
                    QVERIFY2(closeEnough(k, days.value(1).toDouble(), mag),
                             qPrintable(QStringLiteral("%1 on %2: %3 kept, %4 summed").arg(t, days.value(0).toString()).arg(k).arg(days.value(1).toDouble())));
                }
                const double stray = number(db, QStringLiteral("SELECT %1 FROM totali_giorno WHERE data NOT IN "
                                                               "(SELECT data FROM %2 WHERE data IS NOT NULL)")
                                                    .arg(sumOf(db, QStringLiteral("abs(%1 + %1_resto)").arg(t)), table));
                QVERIFY2(closeEnough(stray, 0, mag), qPrintable(QStringLiteral("%1: days without rows keep %2").arg(t).arg(stray)));

                // The article graph's ranges: every month of the years in play, and the years.
                for (int art = 1; art <= 12; ++art) {
                    for (int y = 2024; y <= 2026; ++y) {
                        QList<QPair<QString, QString>> ranges;
                        for (int m = 1; m <= 12; ++m) {
                            const int last = m == 2 ? 28 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
                            ranges << qMakePair(QStringLiteral("%1-%2-01").arg(y).arg(m, 2, 10, QLatin1Char('0')),
                                                QStringLiteral("%1-%2-%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(last));
                        }
                        ranges << qMakePair(QStringLiteral("%1-01-01").arg(y), QStringLiteral("%1-12-31").arg(y));
                        for (const auto &r : ranges) {
                            const double raw = number(db, QStringLiteral("SELECT %1 FROM %2 WHERE data >= ? AND data <= ? AND cod_art = ?").arg(sumOf(db, c), table),
                                                      {r.first, r.second, art});
                            const double k = number(db, QStringLiteral("SELECT %1 FROM totali_articolo_mese WHERE periodo >= ? AND periodo <= ? AND cod_art = ?")
                                                            .arg(sumOf(db, QStringLiteral("%1 + %1_resto").arg(t))),
                                                    {r.first, r.second, art});
                            QVERIFY2(closeEnough(k, raw, mag), qPrintable(QStringLiteral("%1 of article %2 from %3 to %4: %5 kept, %6 summed")
                                                                              .arg(t).arg(art).arg(r.first, r.second).arg(k).arg(raw)));
                        }
                    }
                }
                // Every day was compared (a result read while other statements ran kept all its rows).
                QCOMPARE(dayCount, int(number(db, QStringLiteral("SELECT count(DISTINCT data) FROM %1 WHERE data IS NOT NULL").arg(table))));
            }
        }
    }

    // A write on a random row: insert, update of a date, an article or an amount, or delete.
    static QString randomWrite(Rows &r, bool sales, bool pg = false)
    {
        const QString table = sales ? QStringLiteral("scontrino") : QStringLiteral("acquisti");
        const QString a = sales ? QStringLiteral("ptot") : QStringLiteral("prezzo");
        const QString ae = sales ? QStringLiteral("ptot_e") : QStringLiteral("prezzo_e");
        const QString someRow = pg ? QStringLiteral("rowid = (SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET "
                                                    "floor(random() * greatest(1, (SELECT count(*) FROM %1)))::bigint)").arg(table)
                                   : QStringLiteral("rowid = (SELECT rowid FROM %1 ORDER BY rowid LIMIT 1 OFFSET abs(random()) % max(1, (SELECT count(*) FROM %1)))").arg(table);
        switch (r.uni(0, 9)) {
        case 0: case 1: case 2: case 3: case 4:
            return QStringLiteral("INSERT INTO %1 (cod_art, data, %2, %3) VALUES (%4, %5, %6, %7)")
                .arg(table, a, ae, sqlLiteral(r.article()), sqlLiteral(r.date()), sqlLiteral(r.amount()), sqlLiteral(r.amount()));
        case 5: return QStringLiteral("UPDATE %1 SET data = %2 WHERE %3").arg(table, sqlLiteral(r.date()), someRow);
        case 6: return QStringLiteral("UPDATE %1 SET cod_art = %2, %3 = %4 WHERE %5").arg(table, sqlLiteral(r.article()), a, sqlLiteral(r.amount()), someRow);
        case 7: return QStringLiteral("UPDATE %1 SET %2 = %3, %4 = %5 WHERE %6").arg(table, a, sqlLiteral(r.amount()), ae, sqlLiteral(r.amount()), someRow);
        case 8: return QStringLiteral("UPDATE %1 SET %2 = %2 * 2 WHERE cod_art = %3").arg(table, a, QString::number(r.uni(1, 12)));
        default: return QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, someRow);
        }
    }

};

// On both engines: the totals follow every kind of write.
class TstRunningTotals : public TotalsFixture {
    Q_OBJECT

private slots:
    void totalsEqualTheRowsAfterRandomWrites_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("writes");
        QTest::newRow("seed 1") << 1u << 1500;
        QTest::newRow("seed 2") << 2u << 1500;
        QTest::newRow("seed 77") << 77u << 1500;
    }
    void totalsEqualTheRowsAfterRandomWrites()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, writes);
        const QString path = newFile(QStringLiteral("random%1.mdb").arg(seed));
        Rows r(seed);
        {
            auto db = Database::open(path);
            QVERIFY(db->hasRunningTotals());
            for (int i = 0; i < writes; ++i) {
                // Some writes in transactions that are rolled back: they must leave no trace.
                const bool rollback = r.uni(0, 20) == 0;
                if (rollback) db->beginTransaction();
                db->executeNative(randomWrite(r, r.uni(0, 2) != 0, db->isPostgres()));
                if (rollback) db->rollback();
            }
            // Through the program's dialect: a day-first date literal and a Null amount.
            db->execute(QStringLiteral("insert into scontrino (cod_art, data, ptot, ptot_e) values (3, #12/31/2025#, 10.5, NULL)"));
            db->execute(QStringLiteral("insert into acquisti (cod_art, data, prezzo, prezzo_e) values (3, datevalue('31/12/2025'), 4, 0.02)"));
            compareWithRows(*db);
        }

        auto db = Database::open(path);
        if (db->isPostgres()) {
            // Hand edits through a second connection to the server, while the program's is open.
            auto other = Database::open(path);
            for (int i = 0; i < 200; ++i) other->executeNative(randomWrite(r, r.uni(0, 1), true));
            other->executeNative(QStringLiteral("UPDATE scontrino SET ptot = ptot + 0.1 WHERE cod_art = 5"));
            other->executeNative(QStringLiteral("DELETE FROM acquisti WHERE cod_art = 6"));
            other->executeNative(QStringLiteral("INSERT INTO scontrino (cod_art, data, ptot) VALUES (2, '30/11/2025', 1.25)"));
            compareWithRows(*db);
            QCOMPARE(number(*db, QStringLiteral("SELECT count(*) FROM scontrino WHERE data ~ '^[0-9][0-9]/'")), 0.0);
            return;
        }
        // Hand edits with the sqlite3 tool, while the program's connection is open.
        QString script;
        for (int i = 0; i < 200; ++i) script += randomWrite(r, r.uni(0, 1)) + QStringLiteral(";\n");
        script += QStringLiteral("UPDATE scontrino SET ptot = ptot + 0.1 WHERE cod_art = 5;\nDELETE FROM acquisti WHERE cod_art = 6;\n");
        QProcess tool;
        tool.start(QStringLiteral("sqlite3"), {path});
        QVERIFY(tool.waitForStarted());
        tool.write(script.toUtf8());
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), QString());
        compareWithRows(*db);
        QCOMPARE(number(*db, QStringLiteral("SELECT count(*) FROM scontrino WHERE data GLOB '[0-9][0-9]/*'")), 0.0);
    }

    void compensatedSumsDoNotDrift()
    {
        // A large amount entered and taken away again, between small ones: a plain running sum
        // would keep the small ones' rounding; the kept total gives them back exactly.
        auto db = Database::open(newFile(QStringLiteral("drift.mdb")));
        db->executeNative(QStringLiteral("INSERT INTO scontrino (cod_art, data, ptot) VALUES (1, '2026-01-05', 1e16)"));
        for (int i = 0; i < 10; ++i)
            db->executeNative(QStringLiteral("INSERT INTO scontrino (cod_art, data, ptot) VALUES (1, '2026-01-05', 0.3)"));
        db->executeNative(QStringLiteral("DELETE FROM scontrino WHERE ptot = 1e16"));
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite + vendite_resto FROM totali_giorno WHERE data = '2026-01-05'")), 3.0);
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite + vendite_resto FROM totali_generali")), 3.0);
    }

    // A database of the previous version whose totals keep rows under a day-first date (a load
    // written as 'dd/mm/yyyy' was counted under the text, then under its ISO day, which left
    // zeros under the text; a copy carried such rows to a server): at its next start whatever
    // they hold goes to the ISO day and month, and they go.
    void dayFirstTotalsAreMergedIntoTheIsoOnesAtTheNextStart()
    {
        const QString path = newFile(QStringLiteral("dayfirst.mdb"));
        const bool pg = test::currentEngine() == test::Engine::Postgres;
        {
            auto db = Database::open(path);
            db->executeNative(QStringLiteral("INSERT INTO scontrino (cod_art, data, ptot, ptot_e) VALUES (1, '2026-12-13', 12, 0.25), "
                                             "(2, '2026-12-14', 4, 0.5), (1, '2025-03-31', 6, 1)"));
            db->executeNative(QStringLiteral("INSERT INTO acquisti (cod_art, data, prezzo, prezzo_e) VALUES (1, '2026-12-13', 30, 3)"));
            // A load as the stock window wrote it (on a file this leaves the row of zeros).
            db->executeNative(QStringLiteral("INSERT INTO acquisti (cod_art, quanti, prezzo, prezzo_e, data) VALUES (3, 1, 7, 0.5, '13/12/2026')"));
            // Amounts under day-first dates, taken from their ISO rows: part of a day, the whole of
            // another (no ISO row left), a two-digit year, the 31st (a period of its own).
            db->executeNative(QStringLiteral("UPDATE totali_giorno SET vendite = vendite - 2.5 WHERE data = '2026-12-13'"));
            db->executeNative(QStringLiteral("INSERT INTO totali_giorno (data, vendite, vendite_resto) VALUES ('13/12/2026', 2, 0.5) "
                                             "ON CONFLICT (data) DO UPDATE SET vendite = excluded.vendite, vendite_resto = excluded.vendite_resto"));
            db->executeNative(QStringLiteral("DELETE FROM totali_giorno WHERE data = '2026-12-14'"));
            db->executeNative(QStringLiteral("INSERT INTO totali_giorno (data, vendite, vendite_e) VALUES ('14/12/26', 4, 0.5)"));
            db->executeNative(QStringLiteral("UPDATE totali_articolo_mese SET acquisti = acquisti - 10 WHERE cod_art = 1 AND periodo = '2026-12-01'"));
            db->executeNative(QStringLiteral("INSERT INTO totali_articolo_mese (cod_art, periodo, acquisti) VALUES (1, '13/12/2026', 10)"));
            db->executeNative(QStringLiteral("DELETE FROM totali_articolo_mese WHERE cod_art = 1 AND periodo = '2025-03-31'"));
            db->executeNative(QStringLiteral("INSERT INTO totali_articolo_mese (cod_art, periodo, vendite, vendite_e) VALUES (1, '31/03/25', 6, 1)"));
            // The previous version: without the import's progress table.
            db->executeNative(QStringLiteral("DROP TABLE importazione_listino"));
            db->executeNative(pg ? QStringLiteral("UPDATE %1 SET versione = 4").arg(QLatin1String(schema::postgresMarkTable))
                                 : QStringLiteral("PRAGMA user_version = 4"));
        }
        auto db = Database::open(path);
        const QString version = pg ? QStringLiteral("SELECT versione FROM %1").arg(QLatin1String(schema::postgresMarkTable))
                                   : QStringLiteral("PRAGMA user_version");
        QCOMPARE(number(*db, version), double(schema::schemaVersion));
        QCOMPARE(number(*db, QStringLiteral("SELECT count(*) FROM importazione_listino")), 0.0);
        const QString dayFirst = pg ? QStringLiteral("~ '/'") : QStringLiteral("GLOB '*/*'");
        QCOMPARE(number(*db, QStringLiteral("SELECT count(*) FROM totali_giorno WHERE data %1").arg(dayFirst)), 0.0);
        QCOMPARE(number(*db, QStringLiteral("SELECT count(*) FROM totali_articolo_mese WHERE periodo %1").arg(dayFirst)), 0.0);
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite + vendite_resto FROM totali_giorno WHERE data = '2026-12-13'")), 12.0);
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite_e FROM totali_giorno WHERE data = '2026-12-14'")), 0.5);
        compareWithRows(*db);
        // And they keep counting: a sale on a merged day.
        db->execute(QStringLiteral("insert into scontrino (cod_art, data, ptot) values (2, datevalue('14/12/2026'), 1)"));
        compareWithRows(*db);
    }

};

// SQLite files of an older version of the program.
class TstRunningTotalsOlderFile : public TotalsFixture {
    Q_OBJECT

private slots:
    void anOlderFileGetsItsTotalsOnceAtOpening()
    {
        // A file as the previous version wrote it: rows, no totals.
        const QString path = newFile(QStringLiteral("older.mdb"));
        {
            auto db = Database::open(path);
            Rows r(5);
            for (int i = 0; i < 3000; ++i) db->executeNative(randomWrite(r, r.uni(0, 1)));
            for (const char *t : {"totali_generali", "totali_giorno", "totali_articolo_mese", "ricalcolo_euro"})
                db->executeNative(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(t)));
            for (const char *t : {"scontrino_totali_ins", "scontrino_totali_upd", "scontrino_totali_del", "acquisti_totali_ins",
                                  "acquisti_totali_upd", "acquisti_totali_del"})
                db->executeNative(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(t)));
            // Version 3: the last before the running totals.
            db->executeNative(QStringLiteral("PRAGMA user_version = 3"));
        }
        QList<QPair<int, int>> steps;
        auto db = Database::open(path, [&](int done, int total) { steps << qMakePair(done, total); });
        QVERIFY(db->hasRunningTotals());
        QVERIFY(steps.size() > 3);
        QCOMPARE(steps.first().first, 0);
        QCOMPARE(steps.last().first, steps.last().second);
        for (int i = 1; i < steps.size(); ++i) QCOMPARE(steps[i].first, steps[i - 1].first + 1);
        QCOMPARE(number(*db, QStringLiteral("PRAGMA user_version")), double(schema::schemaVersion));
        compareWithRows(*db);

        // Built once: the next opening does no work, and writes keep the totals right from then on.
        db.reset();
        int calls = 0;
        db = Database::open(path, [&](int, int) { ++calls; });
        QCOMPARE(calls, 0);
        Rows r(6);
        for (int i = 0; i < 300; ++i) db->executeNative(randomWrite(r, r.uni(0, 1)));
        compareWithRows(*db);
    }

    void totalsThatCannotBeFilledNowAreFilledAtALaterOpening()
    {
        // A file brought up to date whose totals could not be filled yet.
        const QString path = newFile(QStringLiteral("busy.mdb"));
        {
            auto db = Database::open(path);
            db->executeNative(QStringLiteral("INSERT INTO scontrino (cod_art, data, ptot) VALUES (1, '2026-01-05', 7.5)"));
            db->executeNative(QStringLiteral("DELETE FROM totali_generali"));
        }
        // Another program holds the file's write lock: the file is read as it is meanwhile.
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path);
            QVERIFY(other.open());
            QSqlQuery lock(other);
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
            auto db = Database::open(path);
            QVERIFY(!db->hasRunningTotals());
            QCOMPARE(number(*db, QStringLiteral("SELECT total(ptot) FROM scontrino")), 7.5);
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        auto db = Database::open(path);
        QVERIFY(db->hasRunningTotals());
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite + vendite_resto FROM totali_giorno WHERE data = '2026-01-05'")), 7.5);
        QCOMPARE(number(*db, QStringLiteral("SELECT vendite + vendite_resto FROM totali_generali")), 7.5);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    int failures = test::runOnBothEngines<TstRunningTotals>(argc, argv);
    TstRunningTotalsOlderFile older;
    failures += QTest::qExec(&older, argc, argv);
    return failures;
}
#include "tst_running_totals.moc"
