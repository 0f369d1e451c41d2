#pragma once
// The shop's regional settings, whatever the machine's locale: decimal comma, point for
// thousands, day-first dates, Spanish long date. Nothing else formats numbers or dates for
// the user or for statements.
#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace mercalo {

class Regional {
public:
    // Number text: a leading blank for 0 or more (a minus otherwise), a decimal point,
    // as many decimals as needed (15 significant digits). 12 -> " 12", 7.5 -> " 7.5", -3 -> "-3".
    static QString numberText(double value);
    // Plain decimal text: like numberText without the leading blank ("3.5", "-3").
    static QString plainDecimal(double value);
    // A value in the regional format with a decimal comma, no grouping, up to 15
    // significant digits ("1250", "12,5").
    static QString regionalNumber(double value);

    // Value reading: the locale's rules (decimal comma, thousands points allowed, blanks at
    // the ends ignored). Empty optional for a text that is not a number.
    static std::optional<double> valueReading(const QString &text);
    static bool isNumeric(const QString &text) { return valueReading(text).has_value(); }
    // Leading reading: blanks skipped, the longest leading part that forms a number with a
    // decimal point; 0 when there is none. "1293,10" -> 1293, "12abc" -> 12.
    static double leadingReading(const QString &text);

    // Display masks such as "###,###,###,##0.00", "############0.00", "###,###,###,##0",
    // "###,###,###,##0.##": '#' optional digit, '0' required digit, ',' grouping, '.' the
    // decimal separator. Output uses the shop's separators; halves round away from zero.
    static QString formatMask(double value, const QString &mask);

    // Dates.
    static QString formatDate(const QDate &date, const QString &pattern = QStringLiteral("dd/MM/yyyy"));
    static QString longDate(const QDate &date);            // "domingo, 13 de diciembre de 2026"
    // The regional (day-first) reading of a date text: d/m/yyyy, d/m/yy, with '/', '-' or '.'.
    // Two-digit years: 00-29 -> 20xx, 30-99 -> 19xx.
    static std::optional<QDate> parseDate(const QString &text);
    static int expandYear(int twoDigitYear) { return twoDigitYear < 30 ? 2000 + twoDigitYear : 1900 + twoDigitYear; }

    // Rounding of a value to the nearest whole number, a half to the even neighbour.
    static double roundHalfEven(double value);
    // Rounding to a number of decimals, halves away from zero.
    static double roundHalfAway(double value, int decimals);

    // A field value as a number: Null, empty or non-numeric text give 0.
    static double toNumber(const QVariant &value);
};

} // namespace mercalo
