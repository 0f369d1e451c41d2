// Number texts, the two readings, display masks and dates in the shop's regional settings.
#include "store/Regional.h"
#include "support/MachineLocale.h"

#include <QtTest>

using namespace mercalo;

// No fixture: each slot calls static Regional functions on fixed inputs, and QTEST_GUILESS_MAIN
// runs the class once.
class TstRegional : public QObject {
    Q_OBJECT
private slots:
    // Whatever locale the suite runs in must be the one the C library uses: a Spanish run
    // that silently fell back to C would prove nothing.
    void machineLocaleInEffect()
    {
        // numericLocaleProblem returns empty text when all is well; otherwise QVERIFY2 reports its
        // message.
        const QString problem = testing::numericLocaleProblem();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // numberText writes a space before non-negative values and a minus before negative ones, a
        // point for decimals and at most 15 significant digits (666.666666666667); up to 1.5e17 it
        // writes the digits out, 2.5e20 takes an exponent.
        QTest::newRow("whole") << 12.0 << " 12";
        QTest::newRow("decimal") << 7.5 << " 7.5";
        QTest::newRow("zero") << 0.0 << " 0";
        QTest::newRow("negative") << -3.0 << "-3";
        QTest::newRow("two thirds") << 1000.0 * 2 / 3 << " 666.666666666667";
        QTest::newRow("cents") << 0.4 << " 0.4";
        QTest::newRow("large") << 1234567890.0 << " 1234567890";
        QTest::newRow("price") << 0.9 << " 0.9";
        QTest::newRow("tiny written out") << 0.0000123 << " 0.0000123";
        QTest::newRow("huge written out") << 1.5e17 << " 150000000000000000";
        QTest::newRow("beyond readable") << 2.5e20 << " 2.5e+20";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Regional::numberText(value), text);
        // The same digits, with the shop's comma, for the user.
        QCOMPARE(Regional::regionalNumber(value), text.trimmed().replace(QLatin1Char('.'), QLatin1Char(',')));
    }

    void valueReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        // valueReading takes a comma for decimals and points for grouping ("1.234,5" gives
        // 1234.5), trims blanks, and gives no value for letters, trailing letters or empty text.
        QTest::newRow("comma") << "1293,10" << true << 1293.1;
        QTest::newRow("grouped") << "1.234,5" << true << 1234.5;
        QTest::newRow("blanks") << " 12 " << true << 12.0;
        QTest::newRow("negative") << "-4" << true << -4.0;
        QTest::newRow("letters") << "ABC" << false << 0.0;
        QTest::newRow("trailing letters") << "12abc" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
    }
    void valueReading()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto v = Regional::valueReading(text);
        QCOMPARE(v.has_value(), ok);
        // The value is compared only when one is expected, since an empty optional holds none.
        if (ok) QCOMPARE(*v, value);
    }

    void leadingReading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // leadingReading reads a leading number with point decimals, stops at the first other
        // character ("1293,10" gives 1293), skips blanks inside ("  1 500" gives 1500) and gives 0
        // when no digits lead.
        QTest::newRow("stops at the comma") << "1293,10" << 1293.0;
        QTest::newRow("point decimals") << "12.5" << 12.5;
        QTest::newRow("letters after") << "12abc" << 12.0;
        QTest::newRow("blanks skipped") << "  1 500" << 1500.0;
        QTest::newRow("none") << "abc" << 0.0;
        QTest::newRow("negative") << "-3" << -3.0;
        QTest::newRow("thousandths") << "  3500" << 3500.0;
    }
    void leadingReading()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(Regional::leadingReading(text), value);
    }

    void masks_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("text");
        // In masks a comma groups digits by three, shown as a point; the mask's point shows as a
        // comma; 0 is a required digit and # an optional one.
        QTest::newRow("grouped two decimals") << 1234.5 << "###,###,###,##0.00" << "1.234,50";
        QTest::newRow("short grouped mask") << 1500.0 << "##,###,###,##0.00" << "1.500,00";
        // 2.675 rounds up to 2,68: ties go away from zero.
        QTest::newRow("half away from zero") << 2.675 << "###,###,###,##0.00" << "2,68";
        QTest::newRow("ungrouped") << 1234567.891 << "############0.00" << "1234567,89";
        QTest::newRow("whole grouped") << 1500.0 << "###,###,###,##0" << "1.500";
        // With only optional decimals and none needed the comma still shows: 9 gives "9,".
        QTest::newRow("optional decimals keep the separator") << 9.0 << "###,###,###,##0.##" << "9,";
        QTest::newRow("optional decimals") << 9.02 << "###,###,###,##0.##" << "9,02";
        QTest::newRow("zero") << 0.0 << "###,###,###,##0.00" << "0,00";
        QTest::newRow("negative") << -1234.5 << "###,###,###,##0.00" << "-1.234,50";
        QTest::newRow("millions") << 1234567.0 << "###,###,###,###,##0.00" << "1.234.567,00";
        QTest::newRow("thousand whole") << 1000.0 << "###,###,###,##0.000" << "1.000,000";
        QTest::newRow("cents only") << 0.09 << "###,###,###,##0.00" << "0,09";
        // With no required digit before the point, 0.09 loses its leading zero.
        QTest::newRow("no required digit") << 0.09 << "###,###,###,###.##" << ",09";
    }
    void masks()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, text);
        QCOMPARE(Regional::formatMask(value, mask), text);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        // Texts are read day first, with or without leading zeros; a two-digit year up to 29 is
        // taken as 20xx and from 30 as 19xx; ISO texts are also read.
        QTest::newRow("day first") << "05/03/2001" << QDate(2001, 3, 5);
        QTest::newRow("no leading zeros") << "5/3/2026" << QDate(2026, 3, 5);
        QTest::newRow("two-digit 29") << "01/01/29" << QDate(2029, 1, 1);
        QTest::newRow("two-digit 30") << "01/01/30" << QDate(1930, 1, 1);
        QTest::newRow("iso") << "2026-12-13" << QDate(2026, 12, 13);
        // 31 February is not a date, so parseDate gives no value.
        QTest::newRow("not a date") << "31/02/2026" << QDate();
        QTest::newRow("letters") << "hoy" << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto d = Regional::parseDate(text);
        // value_or maps no value to an invalid QDate, which the rows without a date expect.
        QCOMPARE(d.value_or(QDate()), date);
    }

    void longDate()
    {
        // Spanish long date: weekday and month lowercase, joined with "de".
        QCOMPARE(Regional::longDate(QDate(2026, 12, 13)), QStringLiteral("domingo, 13 de diciembre de 2026"));
    }

    void halfEven()
    {
        // roundHalfEven sends ties to the even neighbour (2.5 to 2, 3.5 to 4); other values round
        // to the nearest (2.6 to 3).
        QCOMPARE(Regional::roundHalfEven(2.5), 2.0);
        QCOMPARE(Regional::roundHalfEven(3.5), 4.0);
        QCOMPARE(Regional::roundHalfEven(2.6), 3.0);
    }
};

QTEST_GUILESS_MAIN(TstRegional)
#include "tst_regional.moc"
