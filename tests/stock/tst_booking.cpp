// The booking of the stock window, without the window: loads, unloads, the reorder quantity,
// the missing row and the acquisti row with its VAT-inclusive values.
#include "stock/StockBooking.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <QSqlQuery>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::stock;
using mercalo::test::TestShop;

namespace {

// Reads the article's magazzino row into a hash with lower-cased field names, the same shape the
// grid passes to bookStock. It returns an empty hash when no row has that code.
QVariantHash rowOf(TestShop &shop, int code)
{
    auto rs = shop.db().openRecordset(QStringLiteral("select * from magazzino where cod_art=") + Regional::numberText(code),
                                      dbOpenSnapshot);
    QVariantHash h;
    if (rs->eof()) return h;
    // Keys are lower-cased so lookups such as "nome" or "prezzo_vendita" match whatever case the
    // driver reports for the column names.
    for (const QString &f : rs->fieldNames()) h.insert(f.toLower(), rs->field(f));
    return h;
}

// Runs a one-value query and converts the result through Regional::toNumber, so comparisons do not
// depend on the type the driver gives the column.
double num(TestShop &shop, const QString &statement)
{
    return Regional::toNumber(shop.value(statement));
}

} // namespace

class TestBooking : public QObject {
    Q_OBJECT
private slots:
    void quantities_data();
    void quantities();
    void valuesIncludeVat();
    void loadIsTotalledUnderItsIsoDayOnly();
    void missingRowIsMade();
    void unknownRateRecordsWithoutVat();
    void noCurrentArticleWritesNothing();
    void failingStepLeavesTheOthers();
};

// Each row gives the starting giacenza, previsto and integrazione, the typed quantity text, then
// the expected stock, reorder and booked quantity. Stock is a QVariant so one row can start from a
// null stock.
void TestBooking::quantities_data()
{
    QTest::addColumn<QVariant>("stock");
    QTest::addColumn<double>("wanted");
    QTest::addColumn<double>("reorder");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("newStock");
    QTest::addColumn<double>("newReorder");
    QTest::addColumn<double>("quantity");

    // Worked case: stock 10 − 3 = 7, and the reorder becomes wanted minus new stock, 20 − 7 = 13.
    QTest::newRow("unload -3, wanted 20") << QVariant(10.0) << 20.0 << 10.0 << "-3" << 7.0 << 13.0 << -3.0;
    QTest::newRow("empty books 0") << QVariant(10.0) << 20.0 << 10.0 << "" << 10.0 << 10.0 << 0.0;
    // When previsto is 0 the reorder is left at its old value 4, although the stock rises to 15.
    QTest::newRow("wanted 0 keeps reorder") << QVariant(10.0) << 0.0 << 4.0 << "5" << 15.0 << 4.0 << 5.0;
    QTest::newRow("12abc books 12") << QVariant(0.0) << 0.0 << 0.0 << "12abc" << 12.0 << 0.0 << 12.0;
    // Blanks are skipped, so " 1 5" reads as 15: stock 1 + 15 = 16, and the reorder 10 − 16 = −6
    // may go below zero.
    QTest::newRow("blanks skipped") << QVariant(1.0) << 10.0 << 9.0 << " 1 5" << 16.0 << -6.0 << 15.0;
    QTest::newRow("decimal point") << QVariant(1.0) << 0.0 << 0.0 << "2.5" << 3.5 << 0.0 << 2.5;
    // A comma is not read as a decimal separator: reading stops at it, so "2,5" books 2.
    QTest::newRow("comma stops reading") << QVariant(1.0) << 0.0 << 0.0 << "2,5" << 3.0 << 0.0 << 2.0;
    // A null stock counts as 0: 0 + 4 = 4, and the reorder is 8 − 4 = 4.
    QTest::newRow("empty stock counts 0") << QVariant() << 8.0 << 0.0 << "4" << 4.0 << 4.0 << 4.0;
}

void TestBooking::quantities()
{
    QFETCH(QVariant, stock);
    QFETCH(double, wanted);
    QFETCH(double, reorder);
    QFETCH(QString, text);
    QFETCH(double, newStock);
    QFETCH(double, newReorder);
    QFETCH(double, quantity);

    TestShop shop;
    // The rates are opened only after the rate row exists, so the article's rate 1 can be found in
    // them.
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 121, 1.21);
    // Bound parameters let the null QVariant of the last data row reach giacenza as a SQL null.
    shop.db().executeNative(QStringLiteral("UPDATE magazzino SET giacenza = ?, previsto = ?, integrazione = ? WHERE cod_art = ?"),
                            {stock, wanted, reorder, code});

    // The row is read after the update, so bookStock sees this row's starting values.
    const BookingResult r = bookStock(shop.ctx, rowOf(shop, code), text);
    QCOMPARE(r.quantity, quantity);
    QVERIFY(r.stockUpdated);
    QVERIFY(r.purchaseWritten);
    QCOMPARE(num(shop, QStringLiteral("select giacenza from magazzino where cod_art=") + Regional::numberText(code)), newStock);
    QCOMPARE(num(shop, QStringLiteral("select integrazione from magazzino where cod_art=") + Regional::numberText(code)), newReorder);
    // Each booking writes exactly one acquisti row, even when the quantity is 0.
    QCOMPARE(num(shop, QStringLiteral("select count(*) from acquisti")), 1.0);
    QCOMPARE(num(shop, QStringLiteral("select quanti from acquisti")), quantity);
    QCOMPARE(num(shop, QStringLiteral("select cod_art from acquisti")), double(code));
    // The purchase date is stored as ISO year-month-day text.
    QCOMPARE(shop.value(QStringLiteral("select data from acquisti")).toString(), QStringLiteral("2026-12-13"));
}

// Two rates exist, and the article uses rate 2 (21 %), not the first one, so the VAT must be
// looked up by the article's own rate.
void TestBooking::valuesIncludeVat()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 4)"));
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 21)"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8002"), QStringLiteral("VINO"), 2420, 14.54, 2, 10);
    shop.exec(QStringLiteral("update magazzino set prezzo_acquisto = 1000, prezzo_acquisto_e = 6.01, previsto = 20 where cod_art=")
              + Regional::numberText(code));

    bookStock(shop.ctx, rowOf(shop, code), QStringLiteral("-3"));
    // −3 × (1000 + 1000 × 21 / 100) = −3 × 1210 = −3630.
    QCOMPARE(num(shop, QStringLiteral("select prezzo from acquisti")), -3630.0);
    // The euro value has fractions, so it is compared fuzzily: −3 × 7.2721.
    QVERIFY(qFuzzyCompare(num(shop, QStringLiteral("select prezzo_e from acquisti")), -3 * (6.01 + 6.01 * 21 / 100.0)));
    QVERIFY(num(shop, QStringLiteral("select prezzo_e from acquisti")) < 0);
    QCOMPARE(num(shop, QStringLiteral("select giacenza from magazzino")), 7.0);
    // Starting stock 10 − 3 = 7, and the reorder is 20 − 7 = 13.
    QCOMPARE(num(shop, QStringLiteral("select integrazione from magazzino")), 13.0);
}

// The load's row reaches the running totals of the graphs under its ISO day and month only: no
// other row (such as one of zeros under the day-first text the load was once written with).
void TestBooking::loadIsTotalledUnderItsIsoDayOnly()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8005"), QStringLiteral("ACEITE"), 121, 1.21);
    shop.exec(QStringLiteral("update magazzino set prezzo_acquisto = 100, prezzo_acquisto_e = 0.5 where cod_art=") + Regional::numberText(code));
    // Four units at 100 plus 21 % VAT give 4 × 121 = 484 in the totals checked below.
    QVERIFY(bookStock(shop.ctx, rowOf(shop, code), QStringLiteral("4")).purchaseWritten);

    // Formats each result row as "first|second", with the second value as a plain number so 484.0
    // prints as 484.
    auto rows = [&](const QString &sql) {
        QStringList out;
        QSqlQuery q = shop.db().run(sql);
        while (q.next()) out << q.value(0).toString() + QLatin1Char('|') + QString::number(q.value(1).toDouble());
        return out;
    };
    // Exactly one daily row is expected, keyed by the booking's ISO day.
    QCOMPARE(rows(QStringLiteral("SELECT data, acquisti + acquisti_resto FROM totali_giorno")), QStringList{QStringLiteral("2026-12-13|484")});
    // The monthly totals are keyed by the first day of the month.
    QCOMPARE(rows(QStringLiteral("SELECT periodo, acquisti + acquisti_resto FROM totali_articolo_mese")),
             QStringList{QStringLiteral("2026-12-01|484")});
}

void TestBooking::missingRowIsMade()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 10)"));
    // generale.sottoscrta supplies the under-stock level that a newly made row receives.
    shop.exec(QStringLiteral("update generale set sottoscrta = 7 where cod_gen=1"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8003"), QStringLiteral("D'ORO"), 110, 0.66, 1, 50);
    shop.exec(QStringLiteral("update magazzino set descrizione = 'PRODUCTOR', prezzo_acquisto = 100 where cod_art=")
              + Regional::numberText(code));
    // The hash is taken before the delete, like a grid still showing the article.
    const QVariantHash grid = rowOf(shop, code);
    // Another window deletes the article while the grid still shows it.
    shop.exec(QStringLiteral("delete from magazzino"));

    const BookingResult r = bookStock(shop.ctx, grid, QStringLiteral("5"));
    // With no row to update, bookStock inserts one from the grid values and reports rowAdded
    // instead of stockUpdated.
    QVERIFY(r.rowAdded);
    QVERIFY(!r.stockUpdated);
    const QVariantHash made = rowOf(shop, code);
    QCOMPARE(made.value("nome").toString(), QStringLiteral("D'ORO"));
    QCOMPARE(made.value("descrizione").toString(), QStringLiteral("PRODUCTOR"));
    QCOMPARE(made.value("prezzo_acquisto").toDouble(), 100.0);
    QCOMPARE(made.value("prezzo_vendita").toDouble(), grid.value("prezzo_vendita").toDouble());
    QCOMPARE(made.value("aliquota").toInt(), 1);
    // The new row's stock is the booked quantity alone, 5.
    QCOMPARE(made.value("giacenza").toDouble(), 5.0);
    QCOMPARE(made.value("sottoscorta").toDouble(), 7.0);
    // 5 × (100 + 10 %) = 550.
    QCOMPARE(num(shop, QStringLiteral("select prezzo from acquisti")), 550.0);
}

void TestBooking::unknownRateRecordsWithoutVat()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8004"), QStringLiteral("SAL"), 100, 1, 1, 0);
    // No WHERE clause is needed: the table holds only this article, now on rate 9, which is absent
    // from aliquote.
    shop.exec(QStringLiteral("update magazzino set aliquota = 9, prezzo_acquisto = 200, prezzo_acquisto_e = 1.2"));
    // The snapshot stands on the rate 21 % before: it must not be taken for the article's.
    shop.ctx.Elenco_aliquote->findFirst(QStringLiteral("cod_aliquota=1"));

    bookStock(shop.ctx, rowOf(shop, code), QStringLiteral("2"));
    QCOMPARE(num(shop, QStringLiteral("select prezzo from acquisti")), 400.0);
    // Without a rate, the values are plain quantity × price: 2 × 200 = 400 and 2 × 1.2 = 2.4.
    QCOMPARE(num(shop, QStringLiteral("select prezzo_e from acquisti")), 2.4);
    QCOMPARE(num(shop, QStringLiteral("select giacenza from magazzino")), 2.0);
}

void TestBooking::noCurrentArticleWritesNothing()
{
    TestShop shop;
    shop.openRates();
    shop.addArticle(QStringLiteral("8005"), QStringLiteral("AZUCAR"), 100, 1, 1, 3);
    // An empty hash stands for no current article. The quantity is still parsed, but nothing is
    // written.
    const BookingResult r = bookStock(shop.ctx, QVariantHash(), QStringLiteral("4"));
    QCOMPARE(r.quantity, 4.0);
    QVERIFY(!r.stockUpdated && !r.rowAdded && !r.purchaseWritten);
    QCOMPARE(num(shop, QStringLiteral("select count(*) from acquisti")), 0.0);
    QCOMPARE(num(shop, QStringLiteral("select giacenza from magazzino")), 3.0);
    QCOMPARE(num(shop, QStringLiteral("select count(*) from magazzino")), 1.0);
}

void TestBooking::failingStepLeavesTheOthers()
{
    TestShop shop;
    shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
    shop.openRates();
    const int code = shop.addArticle(QStringLiteral("8006"), QStringLiteral("LECHE"), 100, 1, 1, 3);
    // With acquisti gone, the purchase insert fails while the stock update can still succeed.
    shop.exec(QStringLiteral("drop table acquisti"));
    const BookingResult r = bookStock(shop.ctx, rowOf(shop, code), QStringLiteral("2"));
    QVERIFY(r.stockUpdated);
    QVERIFY(!r.purchaseWritten);
    // Committed: no transaction is left open, and the stock stays after a rollback attempt.
    QVERIFY(!shop.db().inTransaction());
    // The update survives: 3 + 2 = 5.
    QCOMPARE(num(shop, QStringLiteral("select giacenza from magazzino")), 5.0);

    // The other way round: the stock update fails, the movement is still recorded.
    TestShop other;
    other.openRates();
    const int code2 = other.addArticle(QStringLiteral("8007"), QStringLiteral("MIEL"), 100, 1, 1, 3);
    // The hash is taken before the trigger exists, while the row can still be read normally.
    const QVariantHash grid = rowOf(other, code2);
    // The trigger aborts every update of magazzino, so only the purchase step can succeed.
    other.exec(QStringLiteral("create trigger refuse before update on magazzino begin select raise(abort, 'locked'); end"));
    const BookingResult r2 = bookStock(other.ctx, grid, QStringLiteral("2"));
    QVERIFY(!r2.stockUpdated);
    QVERIFY(r2.purchaseWritten);
    QVERIFY(!other.db().inTransaction());
    // The stock stays at its starting 3 while the movement of 2 is recorded.
    QCOMPARE(num(other, QStringLiteral("select giacenza from magazzino")), 3.0);
    QCOMPARE(num(other, QStringLiteral("select quanti from acquisti")), 2.0);
}

QTEST_GUILESS_MAIN(TestBooking)
#include "tst_booking.moc"
