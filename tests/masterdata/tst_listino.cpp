// The logic without windows: supplier links and re-pricing; on both engines.
#include "masterdata/Listino.h"
#include "store/Solvara.h"
#include "support/BothEngines.h"

#include <QTest>

using namespace mercalo;
using namespace mercalo::masterdata;

class TstListino : public QObject {
    Q_OBJECT

private slots:
    // A leading space in either code is expected to be dropped, so " 3" and " 12" come back as
    // "3/12". Supplier 0 still makes a link. An empty supplier, supplier text that is not a plain
    // number, or an empty article code must leave for_art with no rows.
    void links_data()
    {
        QTest::addColumn<QString>("codFor");
        QTest::addColumn<QString>("codArt");
        QTest::addColumn<QString>("stored");
        QTest::newRow("supplier 3") << QStringLiteral(" 3") << QStringLiteral(" 12") << QStringLiteral("3/12");
        QTest::newRow("supplier 0 is a link too") << QStringLiteral("0") << QStringLiteral(" 12") << QStringLiteral("0/12");
        QTest::newRow("no supplier text") << QString() << QStringLiteral(" 12") << QString();
        QTest::newRow("not a number") << QStringLiteral("3'); drop table magazzino; --") << QStringLiteral(" 12") << QString();
        QTest::newRow("no article code") << QStringLiteral(" 3") << QString() << QString();
    }
    void links()
    {
        QFETCH(QString, codFor);
        QFETCH(QString, codArt);
        QFETCH(QString, stored);
        test::TestShop shop;
        Aggiorna_fornitori(shop.db(), codFor, codArt);
        Aggiorna_fornitori(shop.db(), codFor, codArt);   // the repeat is not stored again
        // Each for_art row is read back as "cod_for/cod_art", so one string per row can be
        // compared against the expected link.
        auto rs = shop.db().openRecordset(QStringLiteral("select * from for_art"), dbOpenSnapshot);
        QStringList rows;
        for (; !rs->eof(); rs->moveNext())
            rows << rs->field(QStringLiteral("cod_for")).toString() + QLatin1Char('/') + rs->field(QStringLiteral("cod_art")).toString();
        // An empty expected string means no row at all, not one row holding empty values.
        QCOMPARE(rows, stored.isEmpty() ? QStringList() : QStringList{stored});
        // Linking must never create an article: magazzino stays empty whatever the input.
        QCOMPARE(shop.value(QStringLiteral("select count(*) from magazzino")).toInt(), 0);
    }

    // The gross prices run from one cent to nearly 100000, and the rates include a fractional one
    // and zero.
    void repricing_data()
    {
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("rate");
        QTest::newRow("1160 at 7") << 1160.0 << 7.0;
        QTest::newRow("6.97 at 7") << 6.97 << 7.0;
        QTest::newRow("0.01 at 21") << 0.01 << 21.0;
        QTest::newRow("99999.99 at 4.5") << 99999.99 << 4.5;
        QTest::newRow("at 0") << 12.34 << 0.0;
    }
    void repricing()
    {
        QFETCH(double, gross);
        QFETCH(double, rate);
        test::TestShop shop;
        // The stored rate 16 differs from every rate in the rows, so a result worked out from the
        // table instead of the given rate would fail the comparisons.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 16)"));
        shop.addArticle(QStringLiteral("1111"), QStringLiteral("A"), gross, gross, 1);
        shop.addArticle(QStringLiteral("2222"), QStringLiteral("B"), gross, gross, 2);
        // Only article 1111 is under VAT code 1. Article 2222 is under code 2 and is expected to
        // keep a net equal to Scorporo_iva(gross, 0), untouched by the new rate.
        Ricalcola_prezzi(shop.db(), 1, rate);
        // QCOMPARE on doubles is fuzzy, so the stored net only needs to agree with Scorporo_iva to
        // within a relative rounding margin.
        QCOMPARE(shop.value(QStringLiteral("select prezzo_vendita from magazzino where codbar='1111'")).toDouble(), Scorporo_iva(gross, rate));
        QCOMPARE(shop.value(QStringLiteral("select prezzo_vendita_e from magazzino where codbar='1111'")).toDouble(), Scorporo_iva(gross, rate));
        QCOMPARE(shop.value(QStringLiteral("select prezzo_vendita from magazzino where codbar='2222'")).toDouble(), Scorporo_iva(gross, 0));
    }

    // With no price including VAT, the net price 55 and the null must survive the re-pricing. Only
    // prezzo_vendita_e is recomputed, from the 6.97 given as the fourth argument.
    void emptyPriceWithVatKeepsItsNet()
    {
        test::TestShop shop;
        shop.addArticle(QStringLiteral("1111"), QStringLiteral("A"), 1160, 6.97, 1);
        shop.exec(QStringLiteral("update magazzino set prezzo_vendita_iva=null, prezzo_vendita=55"));
        Ricalcola_prezzi(shop.db(), 1, 7);
        QCOMPARE(shop.value(QStringLiteral("select prezzo_vendita from magazzino")).toDouble(), 55.0);
        QVERIFY(shop.value(QStringLiteral("select prezzo_vendita_iva from magazzino")).isNull());
        QCOMPARE(shop.value(QStringLiteral("select prezzo_vendita_e from magazzino")).toDouble(), Scorporo_iva(6.97, 7));
    }

    // A dot is read as a thousands separator and a comma as the decimal mark. Reading stops at the
    // first non-digit, so "12x" gives 12 and "abc" or empty text gives 0. The fraction is dropped,
    // except that "0,996" first rounds to 1,00 and so gives 1.
    void wholeReadingTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("whole");
        QTest::newRow("1160") << QStringLiteral("1160") << 1160.0;
        QTest::newRow("1.160,60") << QStringLiteral("1.160,60") << 1160.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("12x") << QStringLiteral("12x") << 12.0;
        QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
        QTest::newRow("0,996 rounds to 1,00") << QStringLiteral("0,996") << 1.0;
    }
    void wholeReadingTable()
    {
        QFETCH(QString, text);
        QFETCH(double, whole);
        QCOMPARE(wholeReading(text), whole);
    }
};

MERCALO_TEST_MAIN_BOTH_ENGINES(TstListino)
#include "tst_listino.moc"
