// The label text, the work table `barcode` and the detail font.
#include "labels/LabelSheet.h"
#include "support/TestShop.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::labels;

namespace {

// Reads the work table back as "id|text" strings in id order, so one list comparison checks the
// whole table.
QStringList rows(test::TestShop &shop)
{
    QStringList out;
    auto rs = shop.db().openRecordset(QStringLiteral("select id_bar, descrizione from barcode order by id_bar"),
                                      dbOpenSnapshot);
    for (; !rs->eof(); rs->moveNext())
        out << rs->field(0).toString() + QLatin1Char('|') + rs->field(1).toString();
    return out;
}

} // namespace

class TestLabelSheet : public QObject {
    Q_OBJECT
private slots:
    void labelText_data()
    {
        QTest::addColumn<bool>("euro");
        QTest::addColumn<QString>("codbar");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("expected");
        // The label is the trimmed name, a blank, the trimmed extra text, two blanks and the euro
        // price with dot thousands and comma decimals: "LECHE ENTERA" + " " + "Oferta" + "  " + "E
        // 1.234,50".
        QTest::newRow("euro") << true << "8001234" << " Oferta " << "LECHE ENTERA Oferta  E 1.234,50";
        QTest::newRow("pesetas")
            << false << "8001234" << "Oferta" << "LECHE ENTERA Oferta  \u00a3 205.403\r\n  E 1.234,50";
        // An empty extra text still leaves its blank: "PAN", one blank, nothing, then two blanks
        // gives "PAN" followed by three blanks.
        QTest::newRow("pesetas, small price") << false << "5550001" << "" << "PAN   \u00a3 100\r\n  E 0,60";
        // When no article has the barcode, only the extra text is returned, trimmed, in either
        // currency.
        QTest::newRow("no such article") << false << "0000000" << "  solo texto  " << "solo texto";
        QTest::newRow("no article, euro") << true << "9999" << "x" << "x";
        // An apostrophe in the barcode must not break the lookup; it just finds no article.
        QTest::newRow("apostrophe in barcode") << true << "12'34" << "l'etiqueta" << "l'etiqueta";
        // An apostrophe in the stored name comes through unchanged in the label.
        QTest::newRow("apostrophe in name") << true << "7770001" << "" << "CAFE D'ORO   E 3,00";
    }
    void labelText()
    {
        QFETCH(bool, euro);
        QFETCH(QString, codbar);
        QFETCH(QString, extra);
        QFETCH(QString, expected);
        test::TestShop shop;
        shop.addArticle(QStringLiteral("8001234"), QStringLiteral("LECHE ENTERA  "), 205403, 1234.5);
        shop.addArticle(QStringLiteral("5550001"), QStringLiteral("PAN"), 100, 0.6);
        shop.addArticle(QStringLiteral("7770001"), QStringLiteral("CAFE D'ORO"), 499, 3);
        QCOMPARE(labels::labelText(shop.db(), euro, codbar, extra), expected);
    }

    void copiesBecomeRows_data()
    {
        QTest::addColumn<double>("copies");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("three") << 3.0 << QStringList{"1|A B", "2|A B", "3|A B"};
        QTest::newRow("one") << 1.0 << QStringList{"1|A B"};
        QTest::newRow("two and a half") << 2.5 << QStringList{"1|A B", "2|A B"};
        // Only whole copies become rows: 2.5 gives two rows, while zero and negative counts give
        // none.
        QTest::newRow("zero") << 0.0 << QStringList{};
        QTest::newRow("negative") << -4.0 << QStringList{};
    }
    void copiesBecomeRows()
    {
        QFETCH(double, copies);
        QFETCH(QStringList, expected);
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into barcode (id_bar, descrizione) values (7, 'old')"));
        // The row inserted first must be gone after the clear, and the rows written after it are
        // numbered from 1, each holding the trimmed text.
        clearLabelTable(shop.db());
        writeLabelRows(shop.db(), QStringLiteral("  A B  "), copies);
        QCOMPARE(rows(shop), expected);
    }

    void labelWithApostropheAndLineBreakIsStoredAsItIs()
    {
        test::TestShop shop;
        const QString label = QStringLiteral("CAFE D'ORO x  \u00a3 499\r\n  E 3,00");
        // The apostrophe and the CRLF stay in the stored text exactly as given, and two copies
        // give exactly two rows.
        writeLabelRows(shop.db(), label, 2);
        QCOMPARE(rows(shop), (QStringList{QStringLiteral("1|") + label, QStringLiteral("2|") + label}));
        QCOMPARE(shop.value(QStringLiteral("select count(*) from barcode")).toInt(), 2);
    }

    void detailFont_data()
    {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("expected");
        // The font line is DETAIL, the font, the size, Y or N for italic, Y or N for bold, then
        // two fixed N fields, all joined by semicolons.
        QTest::newRow("plain") << "TNRoman" << "10" << false << false << "DETAIL;TNRoman;10;N;N;N;N";
        QTest::newRow("italic") << "Arial" << "12" << true << false << "DETAIL;Arial;12;Y;N;N;N";
        QTest::newRow("bold") << "Arial" << "14" << false << true << "DETAIL;Arial;14;N;Y;N;N";
        // Blanks around the font name and the size are dropped.
        QTest::newRow("both, trimmed") << " Arial " << " 10 " << true << true << "DETAIL;Arial;10;Y;Y;N;N";
    }
    void detailFont()
    {
        QFETCH(QString, font);
        QFETCH(QString, size);
        QFETCH(bool, italic);
        QFETCH(bool, bold);
        QFETCH(QString, expected);
        QCOMPARE(labels::detailFont(font, size, italic, bold), expected);
    }

    void trimBlanksKeepsLineBreaks()
    {
        QCOMPARE(trimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
        // Only blanks at the two ends go; the CRLF and the blank after it stay inside.
        QCOMPARE(trimBlanks(QStringLiteral(" x\r\n y ")), QStringLiteral("x\r\n y"));
        // A string of blanks alone becomes empty.
        QCOMPARE(trimBlanks(QStringLiteral("   ")), QString());
    }
};

QTEST_GUILESS_MAIN(TestLabelSheet)
#include "test_label_sheet.moc"
