// The line text of the entry window's list, the quantity read back from it, and line prices.
#include "documents/DocumentLine.h"
#include "store/Regional.h"

#include <QtTest>

using namespace mercalo::documents;

// Data-driven Qt tests for three functions: building a list line, reading its quantity back, and
// pricing a line with or without the offer.
class TstLines : public QObject {
    Q_OBJECT
private slots:
    void lineText_data();
    void lineText();
    void quantity_data();
    void quantity();
    void price_data();
    void price();
};

void TstLines::lineText_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<double>("pesetas");
    QTest::addColumn<double>("euro");
    QTest::addColumn<QString>("expected");
    // The quantity takes four characters and the name is padded to 16. The amounts are
    // right-aligned in fields of 11 and 7 characters, so 4 + 16 + 11 = 31 and 31 + 7 = 38.
    QTest::newRow("2 CAMISA") << "2" << "CAMISA" << 1500.0 << 9.02
                              << QStringLiteral("2   CAMISA") + QString(13, QLatin1Char(' ')) + QStringLiteral("1.500,00   9,02");
    // The name is trimmed before it is cut. Cutting first would keep the two leading blanks and
    // lose part of VAQUERO, while trimmed it fills the 16 characters exactly.
    QTest::newRow("name cut to 16, trimmed") << "10" << "  PANTALON VAQUERO AZUL " << 4500.0 << 27.05
                                             << "10  PANTALON VAQUERO   4.500,00  27,05";
    QTest::newRow("decimal quantity") << "1,5" << "TELA" << 100.0 << 0.6
                                      << "1,5 TELA" + QString(17, QLatin1Char(' ')) + "100,00   0,60";
    // Amounts wider than their columns keep one blank before them.
    QTest::newRow("wide amounts") << "1" << "ORDENADOR PORTATIL" << 1234567.0 << 7419.87
                                  << "1   ORDENADOR PORTAT 1.234.567,00 7.419,87";
}

void TstLines::lineText()
{
    QFETCH(QString, quantity);
    QFETCH(QString, nome);
    QFETCH(double, pesetas);
    QFETCH(double, euro);
    QFETCH(QString, expected);
    const QString line = documentLineText(quantity, nome, pesetas, euro);
    QCOMPARE(line, expected);
    // Amounts that fit end in columns 31 and 38.
    if (pesetas < 1e6)
        QCOMPARE(line.size(), 38);
    // The quantity parsed back from the built line must equal the one parsed from the input
    // string. The differing fallbacks -1 and -2 make the check fail if either parse yields
    // nothing.
    QCOMPARE(lineQuantity(line).value_or(-1), quantityValue(quantity).value_or(-2));
}

void TstLines::quantity_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("valid");
    QTest::newRow("whole") << "2   CAMISA" << 2.0 << true;
    // The quantity is read from the first four characters, so a four-digit number touching the
    // name still parses.
    QTest::newRow("four digits") << "1000PAN" << 1000.0 << true;
    QTest::newRow("decimal comma") << "0,25SAL" << 0.25 << true;
    // Either comma or point is accepted as the decimal separator, but a second separator makes the
    // field invalid.
    QTest::newRow("decimal point") << "1.5 SAL" << 1.5 << true;
    QTest::newRow("negative") << "-2  SAL" << -2.0 << true;
    QTest::newRow("two points") << "1.2.PAN" << 0.0 << false;
    // A blank field gives no value rather than zero.
    QTest::newRow("empty") << "    PAN" << 0.0 << false;
    QTest::newRow("not a number") << "x   PAN" << 0.0 << false;
}

void TstLines::quantity()
{
    QFETCH(QString, line);
    QFETCH(double, expected);
    QFETCH(bool, valid);
    const auto q = lineQuantity(line);
    QCOMPARE(q.has_value(), valid);
    if (valid)
        QCOMPARE(*q, expected);
}

void TstLines::price_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<bool>("offerta");
    QTest::addColumn<double>("prezzo");
    QTest::addColumn<double>("prezzoE");
    QTest::addColumn<QString>("mark");
    // Every row prices a unit of 100 pesetas and 0.6 euro. With the offer, three units expect two
    // thirds of that per unit, four units three quarters, and six units four sixths. The peseta
    // expectation carries one more than that share, the euro one does not.
    QTest::newRow("3 on offer") << 3.0 << true << 200.0 / 3 + 1 << 0.4 << " 3X2";
    QTest::newRow("4 on offer") << 4.0 << true << 76.0 << 0.45 << " 3X2";
    QTest::newRow("6 on offer") << 6.0 << true << 400.0 / 6 + 1 << 2.4 / 6 << " 3X2";
    // Two units on offer keep the plain unit prices and get no mark.
    QTest::newRow("2 on offer") << 2.0 << true << 100.0 << 0.6 << "";
    // For 2.5 units the expected totals are 200 pesetas and 1.2 euro spread over the 2.5 units,
    // and the mark is still shown.
    QTest::newRow("2,5 on offer: two whole pieces") << 2.5 << true << 200.0 / 2.5 + 1 << 1.2 / 2.5 << " 3X2";
    QTest::newRow("3 without offer") << 3.0 << false << 100.0 << 0.6 << "";
}

void TstLines::price()
{
    QFETCH(double, quantity);
    QFETCH(bool, offerta);
    QFETCH(double, prezzo);
    QFETCH(double, prezzoE);
    QFETCH(QString, mark);
    const LinePrice p = priceLine(quantity, offerta, 100, 0.6);
    // qFuzzyCompare is relative and fails when a value is zero, which none of these expected
    // prices are.
    QVERIFY(qFuzzyCompare(p.prezzo, prezzo));
    QVERIFY(qFuzzyCompare(p.prezzoE, prezzoE));
    QCOMPARE(p.mark, mark);
}

QTEST_GUILESS_MAIN(TstLines)
#include "tst_lines.moc"
