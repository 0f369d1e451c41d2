// The entry window's articles: found by barcode, name pattern or code, the first in the table's
// order among several, read as a snapshot result set reads them, and as they stood when opened.
#include "Fixture.h"
#include "documents/ArticleSnapshot.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

namespace {

// Rows in an order that is not the order of their codes, with barcodes and names that repeat;
// after `others` articles that match nothing (a pattern's first match is then found in the index
// of names, not among the first rows of the table).
void fill(DocumentShop &s, int others)
{
    if (others > 0)
        s.shop.db().executeNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                                 "INSERT INTO magazzino (cod_art, codbar, nome) SELECT 1000 + i, 'R' || i, 'RELLENO ' || i FROM n"),
                                  {others});
    const char *rows[][3] = {
        {"7", "8001", "CAMISA ROJA"},   {"3", "8001", "CAMISA AZUL"}, {"5", "8abc", "CAFE D'ITALIA"},
        {"9", "8009", "50% LANA"},      {"2", "8002", "500 LANA"},    {"4", "8004", "ARTICULO 5"},
        {"6", "8006", "ARTICULO X"},    {"3", "8003", "CAMISA AZUL"},
    };
    for (const auto &r : rows)
        s.shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome) values (%1, %2, %3)")
                        .arg(QString::fromLatin1(r[0]), dialect::quoted(QString::fromLatin1(r[1])),
                             dialect::quoted(QString::fromLatin1(r[2]))));
}

// Name and barcode of the row found (together they tell the rows apart), empty when none.
QString rowOf(const Article *a)
{
    return a ? a->field(QStringLiteral("nome")).toString() + QLatin1Char('/') + a->field(QStringLiteral("codbar")).toString() : QString();
}

} // namespace

class TstArticles : public QObject {
    Q_OBJECT
private slots:
    void lookUp_data();
    void lookUp();
    void columnsAsTheWholeTableGivesThem();
    void theMomentOfOpening();
    void writesGoOnWhileItIsOpen();
};

void TstArticles::lookUp_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("row");   // name/barcode of the row found; empty: none
    QTest::addColumn<int>("others");    // articles before them
    struct Case { const char *name, *by, *key, *row; };
    const Case cases[] = {
        {"barcode: the first row of two", "barcode", "8001", "CAMISA ROJA/8001"},
        {"barcode: letter case aside", "barcode", "8ABC", "CAFE D'ITALIA/8abc"},
        {"barcode: no prefix match", "barcode", "800", ""},
        {"barcode: a quote", "barcode", "80'01", ""},
        {"name: prefix, first in table order", "name", "CAMISA*", "CAMISA ROJA/8001"},
        {"name: whole name, first row of two", "name", "camisa azul", "CAMISA AZUL/8001"},
        {"name: no wildcard added", "name", "CAMISA", ""},
        {"name: a quote", "name", "CAFE D'IT*", "CAFE D'ITALIA/8abc"},
        {"name: leading wildcard", "name", "*LANA", "50% LANA/8009"},
        {"name: one character", "name", "CAMISA ?OJA", "CAMISA ROJA/8001"},
        {"name: a list", "name", "CAMISA [AB]*", "CAMISA AZUL/8001"},
        {"name: a digit", "name", "ARTICULO #", "ARTICULO 5/8004"},
        {"name: percent sign is a character", "name", "50%*", "50% LANA/8009"},
        {"name: underscore is a character", "name", "50_*", ""},
        {"name: nothing matches", "name", "PAN*", ""},
        {"code: the first row of two", "code", "3", "CAMISA AZUL/8001"},
        {"code: one row", "code", "5", "CAFE D'ITALIA/8abc"},
        {"code: none", "code", "8", ""},
    };
    for (const int others : {0, 600})
        for (const Case &c : cases)
            QTest::addRow("%s, %d before", c.name, others) << c.by << QString::fromUtf8(c.key) << QString::fromUtf8(c.row) << others;
}

void TstArticles::lookUp()
{
    QFETCH(QString, by);
    QFETCH(QString, key);
    QFETCH(QString, row);
    QFETCH(int, others);
    DocumentShop s;
    fill(s, others);
    ArticleSnapshot articles(s.shop.db());
    const Article *a = by == QLatin1String("barcode") ? articles.byBarcode(key)
                       : by == QLatin1String("name")  ? articles.byName(key)
                                                      : articles.byCode(key.toDouble());
    QCOMPARE(rowOf(a), row);
    if (by == QLatin1String("code") && a)
        QCOMPARE(a->field(QStringLiteral("cod_art")).toInt(), key.toInt());
    // Asked again, the same article.
    const Article *again = by == QLatin1String("barcode") ? articles.byBarcode(key)
                           : by == QLatin1String("name")  ? articles.byName(key)
                                                          : articles.byCode(key.toDouble());
    QCOMPARE(again, a);
}

void TstArticles::columnsAsTheWholeTableGivesThem()
{
    DocumentShop s;
    s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6, true, QStringLiteral("Null"));
    s.article(QStringLiteral("8002"), QStringLiteral("PANTALON"), 200, 1.2, false, QStringLiteral("10"), -3.5);
    auto table = s.shop.db().openRecordset(QStringLiteral("select * from magazzino"), dbOpenSnapshot);
    ArticleSnapshot articles(s.shop.db());
    for (; !table->eof(); table->moveNext()) {
        const Article *a = articles.byBarcode(table->field(QStringLiteral("codbar")).toString());
        QVERIFY(a);
        for (const QString &column : table->fieldNames()) {
            const QVariant expected = table->field(column), actual = a->field(column);
            QVERIFY2(expected.typeId() == actual.typeId() && expected == actual && expected.isNull() == actual.isNull(),
                     qPrintable(column));
        }
    }
    QVERIFY(articles.byCode(1));
    QVERIFY_THROWS_EXCEPTION(DbError, articles.byCode(1)->field(QStringLiteral("precio")));
}

void TstArticles::theMomentOfOpening()
{
    DocumentShop s;
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    const int pantalon = s.article(QStringLiteral("8002"), QStringLiteral("PANTALON"), 200, 1.2);
    ArticleSnapshot articles(s.shop.db());
    // Only one article is read before the others change.
    QVERIFY(articles.byCode(camisa));
    s.shop.exec(QStringLiteral("update magazzino set nome='CAMISETA', prezzo_vendita=300 where cod_art=%1").arg(camisa));
    s.shop.exec(QStringLiteral("update magazzino set nome='VAQUERO', codbar='9002', prezzo_vendita=250 where cod_art=%1").arg(pantalon));
    s.shop.db().beginTransaction();
    s.shop.exec(QStringLiteral("delete from magazzino where cod_art=%1").arg(camisa));
    s.shop.db().commit();
    s.article(QStringLiteral("8003"), QStringLiteral("FALDA"), 50, 0.3);

    // As they stood: the deleted one is there, the changed one unchanged, the new one missing.
    QCOMPARE(rowOf(articles.byBarcode(QStringLiteral("8001"))), QStringLiteral("CAMISA/8001"));
    const Article *p = articles.byCode(pantalon);
    QVERIFY(p);
    QCOMPARE(p->field(QStringLiteral("prezzo_vendita")).toDouble(), 200.0);
    QCOMPARE(rowOf(articles.byName(QStringLiteral("PANTALON"))), QStringLiteral("PANTALON/8002"));
    QVERIFY(!articles.byName(QStringLiteral("VAQUERO")));
    QVERIFY(!articles.byBarcode(QStringLiteral("9002")));
    QVERIFY(!articles.byBarcode(QStringLiteral("8003")));

    // Opened now, it sees the file as it is now.
    ArticleSnapshot now(s.shop.db());
    QVERIFY(!now.byCode(camisa));
    QCOMPARE(rowOf(now.byBarcode(QStringLiteral("9002"))), QStringLiteral("VAQUERO/9002"));
    QVERIFY(now.byBarcode(QStringLiteral("8003")));
}

void TstArticles::writesGoOnWhileItIsOpen()
{
    // Neither the register link's sale lines nor a posting wait for an open window.
    DocumentShop s;
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    ArticleSnapshot first(s.shop.db());
    ArticleSnapshot second(s.shop.db());
    QVERIFY(first.byCode(camisa));
    for (int i = 1; i <= 50; ++i)
        s.ticketLine(i, QStringLiteral("A"), 1, QStringLiteral("13/12/2026"), camisa);
    s.shop.exec(QStringLiteral("update magazzino set giacenza=giacenza-50 where cod_art=%1").arg(camisa));
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino")), 50.0);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino")), -40.0);
    for (ArticleSnapshot *articles : {&first, &second}) {
        const Article *a = articles->byCode(camisa);
        QVERIFY(a);
        QCOMPARE(a->field(QStringLiteral("giacenza")).toDouble(), 10.0);
    }
}

QTEST_GUILESS_MAIN(TstArticles)
#include "tst_articles.moc"
