/*
 * Converts numbers and dates between values and text in the forms the program uses: point-decimal
 * text built with to_chars, comma-decimal regional text, masked amounts with points between
 * thousands, and dd/MM/yyyy or ISO dates. The readers go the other way. valueReading accepts the
 * regional form strictly, leadingReading takes the number at the start of loose text, and toNumber
 * tries the C form before the regional one. significant15 is shared by the three number writers,
 * and roundHalfAway feeds formatMask.
 */
#include "store/Regional.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace mercalo {

namespace {

// The C library's printf family follows LC_NUMERIC (a decimal comma on a Spanish PC): numbers
// become text here through to_chars, which never looks at the machine's locale.
QString fixedText(double value, int decimals)
{
    // The largest double has 309 integer digits in fixed form, so 512 bytes hold it with a sign
    // and 20 decimals.
    char buf[512];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? QString::fromLatin1(buf, int(r.ptr - buf)) : QStringLiteral("0");
}

// Shortest text of at most 15 significant digits, no exponent for ordinary amounts.
QString significant15(double value)
{
    // NaN also gives "0".
    if (value == 0.0 || std::isnan(value))
        return QStringLiteral("0");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (!s.contains(QLatin1Char('e')))
        return s;
    // Large or tiny values: write them out in full when that stays readable.
    const double a = std::fabs(value);
    // For example 1e17, printed as "1e+17" in general form, becomes "100000000000000000", and
    // 1.5e-5 becomes "0.000015" once the 20 fixed decimals are trimmed. Outside this range the
    // exponent form stays.
    if (a >= 1e-5 && a < 1e18) {
        s = fixedText(value, a < 1 ? 20 : 0);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
    }
    return s;
}

} // namespace

QString Regional::numberText(double value)
{
    const QString s = significant15(value);
    // A value that is not negative gets a leading space where a minus would stand, so 5 gives " 5"
    // and -5 gives "-5".
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}

QString Regional::plainDecimal(double value)
{
    return significant15(value);
}

QString Regional::regionalNumber(double value)
{
    QString s = significant15(value);
    // Only the decimal point changes and no thousands marks are added, so 1234.5 gives "1234,5".
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// Reads the regional form strictly: an optional sign, digits with '.' thousands points skipped
// after the first digit, an optional ',' decimal part and an optional exponent, with nothing left
// over. So "-1.234,56" gives -1234.56 and "1,5e3" gives 1500, while "1 000" and "12abc" give
// nullopt. The points are not checked for groups of three, so "1.2.3" reads as 123.
std::optional<double> Regional::valueReading(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    QString digits;
    bool anyDigit = false;
    // Whole part: digits with thousands points anywhere between them.
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c.isDigit() && c.unicode() < 128) { digits += c; anyDigit = true; }
        else if (c == QLatin1Char('.') && anyDigit) continue;
        else break;
    }
    if (i < t.size() && t[i] == QLatin1Char(',')) {
        digits += QLatin1Char('.');
        ++i;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            if (c.isDigit() && c.unicode() < 128) { digits += c; anyDigit = true; }
            else break;
        }
    }
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E')) && anyDigit) {
        int j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) exp += t[j++];
        int start = j;
        while (j < t.size() && t[j].isDigit() && t[j].unicode() < 128) exp += t[j++];
        // An 'e' without exponent digits is not consumed, so "12e" fails the end check below.
        if (j > start) { digits += exp; i = j; }
    }
    if (!anyDigit || i != t.size())
        return std::nullopt;
    bool ok = false;
    const double v = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return negative ? -v : v;
}

// Removes every space, tab and line break, then reads the longest point-decimal number at the
// start and ignores the rest, giving 0 when no digit starts the text. 'd' or 'D' also mark an
// exponent, so "1 234.5kg" gives 1234.5, "2D3" gives 2000 and "abc" gives 0.
double Regional::leadingReading(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            s += c;
    int i = 0;
    QString num;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        num += s[i++];
    bool anyDigit = false;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) { num += s[i++]; anyDigit = true; }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        num += s[i++];
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) { num += s[i++]; anyDigit = true; }
    }
    if (!anyDigit)
        return 0.0;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E') || s[i] == QLatin1Char('d') || s[i] == QLatin1Char('D'))) {
        int j = i + 1;
        QString exp = QStringLiteral("e");
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-'))) exp += s[j++];
        const int start = j;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) exp += s[j++];
        if (j > start) num += exp;
    }
    if (num == QLatin1String("-.") || num == QLatin1String("+."))
        return 0.0;
    return num.toDouble();
}

double Regional::roundHalfEven(double value)
{
    // For example 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(value); // the default rounding mode is to the nearest, ties to even
}

// Rounds to the given places with halves away from zero. For 2.675 at 2 places, the scaled
// 267.49999... plus the nudge rounds to 268, giving 2.68; -0.125 gives -0.13.
double Regional::roundHalfAway(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    // A small nudge absorbs binary noise such as 2.675 being 2.67499999...
    const double scaled = value * f;
    const double r = std::round(scaled + (scaled >= 0 ? 1e-9 : -1e-9));
    return r / f;
}

// The mask's '.' separates integer from decimal places, and a ',' in the integer part asks for
// thousands groups; the output uses ',' as the decimal mark and '.' between thousands. Decimal
// places in the mask set the maximum, the '0's among them the minimum kept after trailing zeros
// are trimmed, and '0's in the integer part the minimum integer digits. So 1234.5 with "#,##0.00"
// gives "1.234,50", and 0.5 with "#.##" gives ",5".
QString Regional::formatMask(double value, const QString &mask)
{
    const int dot = mask.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    const QString decMask = dot < 0 ? QString() : mask.mid(dot + 1);
    const bool grouped = intMask.contains(QLatin1Char(','));
    const int maxDecimals = int(decMask.size());
    const int minDecimals = int(decMask.count(QLatin1Char('0')));
    const int minIntDigits = int(intMask.count(QLatin1Char('0')));

    const double rounded = roundHalfAway(value, maxDecimals);
    const bool negative = rounded < 0;
    QString s = fixedText(std::fabs(rounded), maxDecimals);
    QString intPart = dot < 0 || maxDecimals == 0 ? s.section(QLatin1Char('.'), 0, 0) : s.section(QLatin1Char('.'), 0, 0);
    QString decPart = maxDecimals > 0 ? s.section(QLatin1Char('.'), 1, 1) : QString();
    while (decPart.size() > minDecimals && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // Leading zeros only as far as the mask requires them.
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    if (intPart == QLatin1String("0") && minIntDigits == 0)
        intPart.clear();
    while (intPart.size() < minIntDigits)
        intPart.prepend(QLatin1Char('0'));
    if (grouped) {
        for (int pos = int(intPart.size()) - 3; pos > 0; pos -= 3)
            intPart.insert(pos, QLatin1Char('.'));
    }
    QString out = intPart;
    if (dot >= 0)
        out += QLatin1Char(',') + decPart;
    const bool isZero = intPart.remove(QLatin1Char('.')).toLongLong() == 0 && decPart.toLongLong() == 0;
    // No minus is written when every digit shown is zero.
    if (negative && !isZero)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString Regional::formatDate(const QDate &date, const QString &pattern)
{
    // The form every statement uses, written without the locale machinery.
    if (pattern == QLatin1String("dd/MM/yyyy") && date.isValid() && date.year() >= 1000 && date.year() <= 9999) {
        const auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
        return two(date.day()) + QLatin1Char('/') + two(date.month()) + QLatin1Char('/') + QString::number(date.year());
    }
    // Other patterns, and years outside 1000..9999, go through the C locale, so any month or day
    // names come out in English.
    return QLocale::c().toString(date, pattern);
}

QString Regional::longDate(const QDate &date)
{
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    return es.toString(date, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
}

// Tries ISO first, checking only the first ten characters, so a time after them is ignored.
// Otherwise it reads day, month and year split by '/', '-' or '.'. A one- or two-digit year goes
// through expandYear, any other length except four fails, and impossible dates such as 31/02/2024
// give nullopt; "05.03.2024" gives 5 March 2024.
std::optional<QDate> Regional::parseDate(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // ISO form, as dates come back from the store.
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    }
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[/\\-.]")));
    if (parts.size() != 3)
        return std::nullopt;
    bool ok1, ok2, ok3;
    const int d = parts[0].trimmed().toInt(&ok1);
    const int m = parts[1].trimmed().toInt(&ok2);
    int y = parts[2].trimmed().toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    const int yLen = int(parts[2].trimmed().size());
    if (yLen <= 2)
        y = expandYear(y);
    else if (yLen != 4)
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

double Regional::toNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0.0;
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Short:
        return value.toDouble();
    case QMetaType::Bool:
        // True reads as -1 rather than 1; convertRead only compares with 0, so both count as true.
        return value.toBool() ? -1.0 : 0.0;
    default: {
        const QString s = value.toString();
        bool ok = false;
        // Text tries the C reading first, so "1.234" is 1.234, not 1234. "1.234,5" fails that and
        // the regional reading gives 1234.5; unreadable text gives 0.
        const double d = s.trimmed().toDouble(&ok);
        if (ok) return d;
        if (auto v = valueReading(s)) return *v;
        return 0.0;
    }
    }
}

} // namespace mercalo
