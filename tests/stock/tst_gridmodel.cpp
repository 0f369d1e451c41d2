// The grid's model over magazzino: rows in the table's order, read a page at a time, and a row
// found again at its right place whatever was added or deleted in between.
#include "stock/StockGridModel.h"
#include "support/BothEngines.h"
#include "support/TestShop.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::stock;
using mercalo::test::TestShop;

namespace {

void addRows(TestShop &shop, int from, int to)
{
    shop.db().beginTransaction();
    for (int i = from; i <= to; ++i)
        shop.db().executeNative(QStringLiteral("INSERT INTO magazzino (cod_art, codbar, nome) VALUES (?, ?, ?)"),
                                {i, QStringLiteral("C%1").arg(i), QStringLiteral("N%1").arg(i)});
    shop.db().commit();
}

// What the model shows at every row, against the table read in one go.
void checkAll(TestShop &shop, StockGridModel &model)
{
    QSqlQuery q = shop.db().run(QStringLiteral("SELECT cod_art FROM magazzino ORDER BY rowid"));
    int row = 0;
    while (q.next()) {
        QCOMPARE(model.rowValues(row).value(QStringLiteral("cod_art")).toInt(), q.value(0).toInt());
        ++row;
    }
    QCOMPARE(model.rowCount(), row);
}

} // namespace

class TestGridModel : public QObject {
    Q_OBJECT
private slots:
    void pagesFromBothEnds();
    void findCodbarTakesTheFirst();
    void rowFoundAgainAfterChanges_data();
    void rowFoundAgainAfterChanges();
};

void TestGridModel::pagesFromBothEnds()
{
    TestShop shop;
    addRows(shop, 1, 5 * StockGridModel::pageSize + 17);
    StockGridModel model(shop.db());
    QVERIFY(model.refresh());
    // From the far end first, then backwards, then forwards: every way of reading a page.
    for (int row = model.rowCount() - 1; row >= 0; row -= 37)
        QCOMPARE(model.rowValues(row).value(QStringLiteral("cod_art")).toInt(), row + 1);
    QVERIFY(model.refresh());
    QCOMPARE(model.data(model.index(3 * StockGridModel::pageSize + 5, 0)).toString(),
             QStringLiteral("N%1").arg(3 * StockGridModel::pageSize + 6));
    checkAll(shop, model);
    QVERIFY(model.rowValues(model.rowCount()).isEmpty());
    QCOMPARE(model.rowidAt(-1), -1);
}

void TestGridModel::findCodbarTakesTheFirst()
{
    TestShop shop;
    addRows(shop, 1, 300);
    shop.exec(QStringLiteral("update magazzino set codbar = 'DUP' where cod_art in (250, 120, 280)"));
    shop.exec(QStringLiteral("update magazzino set codbar = 'D''ORO' where cod_art = 77"));
    StockGridModel model(shop.db());
    model.refresh();
    QCOMPARE(model.findCodbar(QStringLiteral("DUP")), std::optional<int>(119));
    QCOMPARE(model.findCodbar(QStringLiteral("dup")), std::optional<int>(119));
    QCOMPARE(model.findCodbar(QStringLiteral("D'ORO")), std::optional<int>(76));
    QCOMPARE(model.findCodbar(QStringLiteral("C*")), std::optional<int>());
    QCOMPARE(model.findCodbar(QStringLiteral("NADA")), std::optional<int>());
}

void TestGridModel::rowFoundAgainAfterChanges_data()
{
    QTest::addColumn<QString>("before");  // done before the grid is read
    QTest::addColumn<QString>("change");  // done between two refreshes
    QTest::addColumn<int>("watched");     // cod_art of the row looked for
    QTest::newRow("nothing") << "" << "" << 150;
    QTest::newRow("an update") << "" << "update magazzino set giacenza = 5 where cod_art = 150" << 150;
    QTest::newRow("a row before deleted") << "" << "delete from magazzino where cod_art = 3" << 150;
    QTest::newRow("a row added") << "" << "insert into magazzino (cod_art) values (999)" << 150;
    // Same count, same first and last key, yet one row less before the watched one.
    QTest::newRow("same count and keys, another place")
        << "delete from magazzino where cod_art = 199"
        << "delete from magazzino where cod_art in (200, 10);"
           "insert into magazzino (cod_art) values (201);insert into magazzino (cod_art) values (202)"
        << 150;
    QTest::newRow("watched row near the end") << "" << "delete from magazzino where cod_art = 180" << 190;
}

void TestGridModel::rowFoundAgainAfterChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, change);
    QFETCH(int, watched);
    TestShop shop;
    addRows(shop, 1, 200);
    if (!before.isEmpty()) shop.exec(before);
    StockGridModel model(shop.db());
    model.refresh();
    model.refresh();   // a second refresh: the rows are being watched now
    const auto at = model.findCodbar(QStringLiteral("C%1").arg(watched));
    QVERIFY(at);
    const qint64 rowid = model.rowidAt(*at);
    const qint64 maxBefore = shop.value(QStringLiteral("select max(rowid) from magazzino")).toLongLong();
    const int countBefore = model.rowCount();
    for (const QString &statement : change.split(QLatin1Char(';'), Qt::SkipEmptyParts)) shop.exec(statement);
    QVERIFY(model.refresh());
    // SQLite hands a deleted last key out again; a server's keys never come back, so there the
    // case is one more change.
    if (QByteArray(QTest::currentDataTag()) == "same count and keys, another place" && !shop.isPostgres()) {
        QCOMPARE(model.rowCount(), countBefore);
        QCOMPARE(shop.value(QStringLiteral("select max(rowid) from magazzino")).toLongLong(), maxBefore);
    }
    const auto again = model.rowOf(rowid);
    QVERIFY(again);
    QCOMPARE(model.rowValues(*again).value(QStringLiteral("cod_art")).toInt(), watched);
    const int expected = shop.value(QStringLiteral("select count(*) from magazzino where cod_art < ") + QString::number(watched)).toInt();
    QCOMPARE(*again, expected);
    checkAll(shop, model);
}

MERCALO_TEST_MAIN_BOTH_ENGINES(TestGridModel)
#include "tst_gridmodel.moc"
