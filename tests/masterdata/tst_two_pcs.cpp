// Two PCs on one database adding customers, articles and VAT rates at the same moment: each its
// own connection, in its own thread, both windows showing the same next code. The codes come out
// 1..n, each once. On SQLite and on PostgreSQL.
#include "stock/PriceList.h"
#include "store/Database.h"
#include "store/DbError.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "support/BothEngines.h"

#include <QFile>
#include <QSet>
#include <QThread>

#include <latch>

using namespace mercalo;
using namespace mercalo::test;

namespace {

// Returns column 0 of each row the statement yields, run through Regional::toNumber and cast to
// qint64, in the order the rows arrive, so callers put an `order by` in the statement when order
// matters. A statement with no rows gives an empty vector.
QVector<qint64> column(Database &db, const QString &statement)
{
    QVector<qint64> out;
    auto rs = db.openRecordset(statement, dbOpenSnapshot);
    for (; !rs->eof(); rs->moveNext())
        out.append(qint64(Regional::toNumber(rs->field(0))));
    return out;
}

// One PC's work: `rounds` new rows of `table`, each begun as a window begins it (the code shown
// first) and stored as the window stores it (the bound result set's update, or an insert
// statement), the code taken with the insert.
struct Adding {
    // `column` is the code column that must come out 1..n, and `nameColumn` is the one that gets
    // the PC's text, or a number for the VAT table.
    QString table, column, nameColumn;
    bool throughResultSet;   // the bound window's path; else an insert statement
};

// Runs in a worker thread with a connection of its own. It opens the window's result set, meets
// the other PC at the latch, then adds `rounds` rows, each time reading the next code first and
// passing it to insertNumbered. Database and other std exceptions come back as text instead of
// leaving the thread, so the main thread can report them.
QStringList addRows(const QString &location, const Adding &a, int pc, int rounds, std::latch &start)
{
    QStringList errors;
    try {
        auto db = Database::open(location);
        // Opened before the latch, so both PCs already hold their window's result set when the
        // adding begins.
        auto rs = db->openRecordset(QStringLiteral("select * from ") + a.table, dbOpenDynaset);
        // The latch counts 2, so each thread blocks here until both have arrived; both loops then
        // start together and tend to read the same shown code.
        start.arrive_and_wait();
        for (int i = 0; i < rounds; ++i) {
            // The code the window would show. The row is stored with whatever code insertNumbered
            // hands the callback, not with this value, because the test expects each code once
            // even when both PCs read the same one.
            const int shown = Prossimo_codice(*db, a.table, a.column);
            // For example, PC 2's sixth round gives "PC2 5".
            const QString name = QStringLiteral("PC%1 %2").arg(pc).arg(i);
            if (a.throughResultSet) {
                // The new row and its name are set before insertNumbered, so the callback only has
                // to set the code and store the row.
                rs->addNew();
                rs->setField(a.nameColumn, name);
                insertNumbered(*db, a.table, a.column, shown, [&](qint64 code) {
                    rs->setField(a.column, code);
                    rs->update();
                });
            } else {
                insertNumbered(*db, a.table, a.column, shown, [&](qint64 code) {
                    // The VAT table's `iva` column gets a number, pc * 100 + i (PC 2, round 5
                    // gives 205), and every other table gets the name quoted by dialect::quoted.
                    db->execute(QStringLiteral("insert into %1 (%2, %3) values (%4, %5)")
                                    .arg(a.table, a.column, a.nameColumn, QString::number(code),
                                         a.nameColumn == QLatin1String("iva") ? QString::number(pc * 100 + i)
                                                                              : dialect::quoted(name)));
                });
            }
        }
    } catch (const DbError &e) {
        // DbError is caught before std::exception, so database failures keep their own text.
        errors << e.text();
    } catch (const std::exception &e) {
        errors << QString::fromLocal8Bit(e.what());
    }
    return errors;
}

} // namespace

// A QtTest class whose slots the macro at the end of the file runs; each slot builds its own
// TestShop.
class TstTwoPcs : public QObject {
    Q_OBJECT
private slots:
    void addingAtTheSameMoment_data();
    void addingAtTheSameMoment();
    void priceListImportedWhileTheOtherPcAddsArticles();
};

// Four tables, each adding through the bound result set except the VAT rates, which use an insert
// statement.
void TstTwoPcs::addingAtTheSameMoment_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("codeColumn");
    QTest::addColumn<QString>("nameColumn");
    QTest::addColumn<bool>("throughResultSet");
    QTest::newRow("customers") << "clienti" << "cod_cli" << "nome" << true;
    QTest::newRow("suppliers") << "fornitori" << "cod_for" << "nome" << true;
    QTest::newRow("articles") << "magazzino" << "cod_art" << "nome" << true;
    QTest::newRow("vat rates") << "aliquote" << "cod_aliquota" << "iva" << false;
}

void TstTwoPcs::addingAtTheSameMoment()
{
    QFETCH(QString, table);
    QFETCH(QString, codeColumn);
    QFETCH(QString, nameColumn);
    QFETCH(bool, throughResultSet);
    // Two PCs times 40 rounds gives 80 new rows per table.
    constexpr int kRounds = 40;
    TestShop shop;
    // Read before the threads start, so the expected codes are first .. first + 79.
    const qint64 first = Prossimo_codice(shop.db(), table, codeColumn);
    // Each thread opens this path itself instead of sharing shop.db(), so the two PCs use two
    // separate connections.
    const QString location = shop.dbPath();
    const Adding a{table, codeColumn, nameColumn, throughResultSet};

    std::latch start(2);
    QStringList errors[2];
    // The lambdas capture the locals by reference, and each writes only its own slot of `errors`.
    QThread *threads[2] = {QThread::create([&] { errors[0] = addRows(location, a, 1, kRounds, start); }),
                           QThread::create([&] { errors[1] = addRows(location, a, 2, kRounds, start); })};
    for (QThread *t : threads) t->start();
    for (QThread *t : threads) {
        // Waits up to 120000 ms (two minutes) for each thread before deleting it.
        QVERIFY(t->wait(120000));
        delete t;
    }
    // The failure message shows PC 1's errors joined by '|', then '/', then PC 2's.
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(),
             qPrintable(errors[0].join(QLatin1Char('|')) + QLatin1Char('/') + errors[1].join(QLatin1Char('|'))));

    // Every row of both PCs is there, with the codes first .. first + 2k - 1, each once.
    const QVector<qint64> codes = column(shop.db(), QStringLiteral("select %1 from %2 where %1 >= %3 order by %1")
                                                        .arg(codeColumn, table, QString::number(first)));
    // With first = 1 this is 1, 2, …, 80.
    QVector<qint64> expected;
    for (int i = 0; i < 2 * kRounds; ++i) expected << first + i;
    // Comparing the whole vector catches both faults at once: a duplicated code appears twice and
    // a skipped code leaves a gap, and either shifts every later element.
    QCOMPARE(codes, expected);
}

// One PC imports a price list while the other adds articles: the import's articles and the other
// PC's get codes that follow each other, none twice.
void TstTwoPcs::priceListImportedWhileTheOtherPcAddsArticles()
{
    // 1500 imported lines against 40 articles added by hand.
    constexpr int kLines = 1500, kRounds = 40;
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 16)"));
    // An article already at 120, so the expected codes start there and new ones begin at 121.
    shop.exec(QStringLiteral("insert into magazzino (cod_art, nome) values (120, 'ANTES')"));
    const QString path = shop.folder() + QStringLiteral("/LISTINO.TXT");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The third argument `true` truncates text longer than the width, so every field keeps its
        // exact width. `num` right-justifies numbers into 10 columns.
        auto pad = [](const QString &t, int w) { return t.leftJustified(w, QLatin1Char(' '), true); };
        auto num = [](const QString &t) { return t.rightJustified(10, QLatin1Char(' '), true); };
        for (int i = 1; i <= kLines; ++i) {
            const QString line = pad(QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0')), 20) + QLatin1Char(' ')
                                 + pad(QStringLiteral("UNIDAD"), 10) + QLatin1Char(' ') + pad(QStringLiteral("LISTIN %1").arg(i), 20)
                                 + QLatin1Char(' ') + pad(QStringLiteral("PRODUCTOR"), 50) + QLatin1Char(' ') + pad(QStringLiteral("XL"), 5)
                                 + QLatin1Char(' ') + pad(QStringLiteral("ROJO"), 15) + QLatin1Char(' ') + num(QStringLiteral("24.79"))
                                 + QLatin1Char(' ') + num(QStringLiteral("12.02")) + QLatin1Char(' ') + num(QStringLiteral("30.00"))
                                 + QLatin1Char(' ') + num(QStringLiteral("4125")) + QLatin1Char(' ') + num(QStringLiteral("2000"))
                                 + QLatin1Char(' ') + num(QStringLiteral("4992")) + QStringLiteral(" 16\r\n");
            f.write(line.toLatin1());
        }
    }
    const QString location = shop.dbPath();
    std::latch start(2);
    QStringList errors[2];
    // Written only by the importing thread and read only after both threads have been waited for.
    stock::PriceListOutcome outcome;
    QThread *threads[2] = {
        QThread::create([&] {
            try {
                auto db = Database::open(location);
                // The importer meets the other PC at the same latch that addRows uses, so the
                // import and the adding start together.
                start.arrive_and_wait();
                outcome = stock::importPriceList(*db, path);
            } catch (const DbError &e) {
                errors[0] << e.text();
            }
        }),
        QThread::create([&] {
            // PC 2 adds its 40 articles through the bound result set while the import runs.
            errors[1] = addRows(location, {QStringLiteral("magazzino"), QStringLiteral("cod_art"), QStringLiteral("nome"), true}, 2,
                                kRounds, start);
        })};
    for (QThread *t : threads) t->start();
    for (QThread *t : threads) {
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(),
             qPrintable(errors[0].join(QLatin1Char('|')) + QLatin1Char('/') + errors[1].join(QLatin1Char('|'))));
    QCOMPARE(outcome.status, stock::PriceListOutcome::Completed);
    // Every one of the 1500 lines must have been imported.
    QCOMPARE(outcome.imported, kLines);

    // 120, then 121 … 1660 (1500 + 40 = 1540 new codes), with no gap and no repeat.
    QVector<qint64> expected{120};
    for (int i = 1; i <= kLines + kRounds; ++i) expected << 120 + i;
    QCOMPARE(column(shop.db(), QStringLiteral("select cod_art from magazzino order by cod_art")), expected);
    // The import's lines keep the file's order among themselves.
    const QVector<qint64> listed = column(shop.db(), QStringLiteral("select cod_art from magazzino where nome like 'LISTIN*' order by codbar"));
    // All 1500 imported rows must match the name filter.
    QCOMPARE(listed.size(), kLines);
    // Sorted codes in codbar order mean each import line got a higher code than the line before
    // it. The other PC's rows can fall in between, so the codes need not be consecutive.
    QVERIFY(std::is_sorted(listed.begin(), listed.end()));
}

// Builds the test main that runs TstTwoPcs on both engines.
MERCALO_TEST_MAIN_BOTH_ENGINES(TstTwoPcs)
#include "tst_two_pcs.moc"
