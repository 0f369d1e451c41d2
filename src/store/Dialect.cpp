/*
 * Translates statements written in the program's dialect into SQLite's SQL, and turns an INSERT's
 * VALUES list into bound parameters. toSqlite reads the text once and copies quoted texts
 * unchanged. It rewrites hash-delimited dates, bracketed names, true/false, datevalue('…') calls
 * and "column [not] like 'pattern'" comparisons. The two date readers share threeNumbers, and LIKE
 * patterns go through likePredicate, which builds on quoted and escapeLike. bindInsertValues
 * splits a VALUES list at its top-level commas and hands each item to plainLiteral. The functions
 * keep no state beyond their compiled regular expressions.
 */
#include "store/Dialect.h"

#include "store/Regional.h"

#include <QRegularExpression>


namespace mercalo::dialect {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// The dot is part of an identifier, so "t.col" is read as one word and can be the operand of a
// rewritten LIKE.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }

// Gives a date as a quoted ISO text, for example '2026-03-05'.
QString isoLiteral(const QDate &d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

QString escapeLike(QChar c)
{
    // These three characters mean something in a LIKE pattern whose escape character is the
    // backslash, so each gets a backslash before it, for example '%' becomes \%.
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
        return QStringLiteral("\\") + c;
    return QString(c);
}

} // namespace

namespace {

// Three numbers separated by '/', blanks allowed around them: "5/3/2026", " 12/31/99".
// `yearDigits` receives the number of digits of the third.
bool threeNumbers(QStringView text, int out[3], int *yearDigits)
{
    int k = 0, i = 0;
    const int n = int(text.size());
    while (k < 3) {
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        int v = 0, digits = 0;
        // At most nine digits are read, so `v` fits an int. A tenth digit then fails the separator
        // or end check, and the whole text is refused.
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9') && digits < 9) {
            v = v * 10 + (text[i].unicode() - '0');
            ++i;
            ++digits;
        }
        if (digits == 0) return false;
        while (i < n && text[i] == QLatin1Char(' ')) ++i;
        out[k] = v;
        if (k == 2) *yearDigits = digits;
        ++k;
        if (k < 3) {
            if (i >= n || text[i] != QLatin1Char('/')) return false;
            ++i;
        }
    }
    // Anything left over after the third number, other than blanks, refuses the text.
    return i == n;
}

} // namespace

std::optional<QDate> parseHashDate(const QString &inner)
{
    int v[3], yearDigits = 0;
    if (!threeNumbers(inner, v, &yearDigits))
        return std::nullopt;
    // A year of one or two digits goes through Regional::expandYear. A longer one is taken as
    // written.
    const int y = yearDigits <= 2 ? Regional::expandYear(v[2]) : v[2];
    int month = v[0], day = v[1];
    // Month first unless that cannot be: "5/3/2026" is 3 May 2026, "25/3/2026" is 25 March 2026.
    // An impossible date such as "13/13/2026" yields nullopt.
    if (v[0] > 12) { day = v[0]; month = v[1]; }   // the first number cannot be a month: day first
    const QDate d(y, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDate> parseDayFirst(const QString &text)
{
    int v[3], yearDigits = 0;
    if (!threeNumbers(text, v, &yearDigits))
        return std::nullopt;
    const int y = yearDigits <= 2 ? Regional::expandYear(v[2]) : v[2];
    // Always day first: "5/3/2026" is 5 March 2026.
    const QDate date(y, v[1], v[0]);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString quoted(const QString &text)
{
    QString t = text;
    // Doubles each single quote, so it's becomes 'it''s'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString likePredicate(const QString &column, const QString &pattern, bool negated)
{
    // '#' (a digit) and '[' (a character list) have no LIKE form, so such a pattern also needs a
    // GLOB test. In the LIKE pattern each becomes '_', which matches any one character.
    const bool needsGlob = pattern.contains(QLatin1Char('#')) || pattern.contains(QLatin1Char('['));
    QString likePat;
    bool needsEscape = false;
    QString glob;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('*')) { likePat += QLatin1Char('%'); glob += QLatin1Char('*'); }
        else if (c == QLatin1Char('?')) { likePat += QLatin1Char('_'); glob += QLatin1Char('?'); }
        else if (c == QLatin1Char('#')) { likePat += QLatin1Char('_'); glob += QStringLiteral("[0-9]"); }
        else if (c == QLatin1Char('[')) {
            const int close = int(pattern.indexOf(QLatin1Char(']'), i + 1));
            // Without a closing ']', the '[' goes into the LIKE pattern as written and into the
            // GLOB as "[[]", a list that holds only '['.
            if (close < 0) { // a lone '[' is an ordinary character
                likePat += c;
                glob += QStringLiteral("[[]");
                continue;
            }
            QString list = pattern.mid(i + 1, close - i - 1);
            // A list that begins with '!' becomes one that begins with '^', the negated list of
            // SQLite's GLOB.
            if (list.startsWith(QLatin1Char('!'))) list[0] = QLatin1Char('^');
            likePat += QLatin1Char('_');
            if (list.isEmpty()) { glob += QStringLiteral("[[]]"); }
            else {
                // Match both cases of a letter in the list.
                QString both;
                // Each character of the list is upper-cased, to match the upper(column) that the
                // GLOB is applied to.
                for (const QChar lc : list) {
                    both += lc.toUpper();
                }
                glob += QLatin1Char('[') + both + QLatin1Char(']');
            }
            i = close;
        } else {
            const QString e = escapeLike(c);
            // Only a pattern that really holds an escaped character gets the ESCAPE clause.
            if (e.size() > 1) needsEscape = true;
            likePat += e;
            glob += c.toUpper();
        }
    }
    // Example: column "nome", pattern "A#*". The LIKE pattern is "A_%" and the glob is "A[0-9]*",
    // so this returns (nome LIKE 'A_%' AND upper(nome) GLOB 'A[0-9]*').
    QString pred = column + QStringLiteral(" LIKE ") + quoted(likePat);
    if (needsEscape)
        pred += QStringLiteral(" ESCAPE '\\'");
    // SQLite's LIKE ignores case for ASCII letters, while GLOB does not. Upper-casing both the
    // column and the glob keeps the GLOB test case-blind as well.
    if (needsGlob)
        pred = QLatin1Char('(') + pred + QStringLiteral(" AND upper(") + column + QStringLiteral(") GLOB ") + quoted(glob) + QLatin1Char(')');
    if (negated)
        pred = QStringLiteral("NOT (") + pred + QLatin1Char(')');
    return pred;
}

QString toSqlite(const QString &statement)
{
    // One pass over the text; the output grows beside it. Identifiers are remembered so that
    // "column like 'pattern'" can be rewritten as a whole.
    QString src = statement;
    // Trailing blanks and semicolons are dropped, so a LIKE or a date at the very end is still
    // read whole.
    while (!src.isEmpty() && (src.back().isSpace() || src.back() == QLatin1Char(';')))
        src.chop(1);
    const int n = int(src.size());
    QString out;
    out.reserve(n + 16);

    struct Word { int outStart; int outEnd; QString text; };
    // `last` and `beforeLast` record where in `out` the last two words stand. This is how "col
    // like" and "col not like" can be cut back and rewritten. Any token that is not a word clears
    // them.
    Word last{-1, -1, QString()};      // the last identifier written, if nothing but blanks followed it
    Word beforeLast{-1, -1, QString()};

    // Reads a quoted text, with '' as one quote. It returns the index just past the closing quote,
    // or -1 when the text never closes.
    auto readString = [&](int from, QString *value) -> int {   // from = index of the opening quote
        int j = from + 1;
        value->clear();
        while (j < n) {
            if (src[j] == QLatin1Char('\'')) {
                if (j + 1 < n && src[j + 1] == QLatin1Char('\'')) { *value += QLatin1Char('\''); j += 2; continue; }
                return j + 1;
            }
            *value += src[j++];
        }
        return -1;   // not closed
    };
    auto skipSpaces = [&](int j) { while (j < n && src[j].isSpace()) ++j; return j; };

    int i = 0;
    while (i < n) {
        const QChar c = src[i];
        if (c.isSpace()) {
            out += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            QString value;
            const int end = readString(i, &value);
            // An unclosed quote copies the rest of the text unchanged, and nothing after it is
            // translated.
            if (end < 0) { out += QStringView(src).mid(i); break; }   // the engine reports it
            out += QStringView(src).mid(i, end - i);
            i = end;
            last = beforeLast = Word{-1, -1, QString()};
            continue;
        }
        if (c == QLatin1Char('#')) {
            const int close = int(src.indexOf(QLatin1Char('#'), i + 1));
            // "#5/3/2026#" becomes '2026-05-03'. Text between two '#' that is not a date is copied
            // with its '#' marks. A lone '#' is copied as a character.
            if (close > i) {
                const QString inner = src.mid(i + 1, close - i - 1);
                if (auto d = parseHashDate(inner)) out += isoLiteral(*d);
                else out += QStringView(src).mid(i, close - i + 1);
                i = close + 1;
            } else {
                out += c;
                ++i;
            }
            last = beforeLast = Word{-1, -1, QString()};
            continue;
        }
        if (c == QLatin1Char('[')) {
            const int close = int(src.indexOf(QLatin1Char(']'), i + 1));
            if (close > i) {
                QString name = src.mid(i + 1, close - i - 1);
                // [my col] becomes "my col", with any double quote inside it doubled. It is
                // recorded as a word, so it can be the operand of a LIKE.
                name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                beforeLast = last;
                last.outStart = int(out.size());
                out += QLatin1Char('"') + name + QLatin1Char('"');
                last.outEnd = int(out.size());
                last.text = out.mid(last.outStart);
                i = close + 1;
            } else {
                out += c;
                ++i;
                last = beforeLast = Word{-1, -1, QString()};
            }
            continue;
        }
        if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentChar(src[j])) ++j;
            const QStringView word = QStringView(src).mid(i, j - i);
            // Booleans are written as 1 and 0.
            if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('1');
                i = j;
                last = beforeLast = Word{-1, -1, QString()};
                continue;
            }
            if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                out += QLatin1Char('0');
                i = j;
                last = beforeLast = Word{-1, -1, QString()};
                continue;
            }
            // Only datevalue followed by one quoted day-first date in parentheses is replaced:
            // datevalue('5/3/2026') becomes '2026-03-05'.
            if (word.compare(QLatin1String("datevalue"), Qt::CaseInsensitive) == 0) {
                int k = skipSpaces(j);
                if (k < n && src[k] == QLatin1Char('(')) {
                    k = skipSpaces(k + 1);
                    if (k < n && src[k] == QLatin1Char('\'')) {
                        QString value;
                        const int end = readString(k, &value);
                        if (end > 0) {
                            const int close = skipSpaces(end);
                            if (close < n && src[close] == QLatin1Char(')')) {
                                if (auto d = parseDayFirst(value)) {
                                    out += isoLiteral(*d);
                                    i = close + 1;
                                    last = beforeLast = Word{-1, -1, QString()};
                                    continue;
                                }
                            }
                        }
                    }
                }
                // Not a date: left as it is, so the engine reports the unknown function.
            }
            // A LIKE is rewritten only when a word came right before it and a quoted pattern
            // follows. Otherwise "like" is copied as an ordinary word.
            if (word.compare(QLatin1String("like"), Qt::CaseInsensitive) == 0 && last.outStart >= 0) {
                const int k = skipSpaces(j);
                if (k < n && src[k] == QLatin1Char('\'')) {
                    QString pattern;
                    const int end = readString(k, &pattern);
                    if (end > 0) {
                        bool negated = false;
                        Word operand = last;
                        if (last.text.compare(QLatin1String("not"), Qt::CaseInsensitive) == 0) {
                            negated = true;
                            operand = beforeLast;
                        }
                        // The operand must be a word other than "not". Cutting `out` back to its
                        // start removes the operand and any "not" before the predicate takes their
                        // place.
                        if (operand.outStart >= 0 && operand.text.compare(QLatin1String("not"), Qt::CaseInsensitive) != 0) {
                            out.truncate(operand.outStart);
                            out += likePredicate(operand.text, pattern, negated);
                            i = end;
                            last = beforeLast = Word{-1, -1, QString()};
                            continue;
                        }
                    }
                }
            }
            beforeLast = last;
            last.outStart = int(out.size());
            out += word;
            last.outEnd = int(out.size());
            last.text = word.toString();
            i = j;
            continue;
        }
        // "x -" followed by "-3" must stay a subtraction, never become a comment.
        if (c == QLatin1Char('-') && !out.isEmpty() && out.back() == QLatin1Char('-'))
            out += QLatin1Char(' ');
        out += c;
        ++i;
        // After a digit or a dot, the remembered words are kept. Every other character clears
        // them.
        if (!c.isDigit() && c != QLatin1Char('.'))
            last = beforeLast = Word{-1, -1, QString()};
    }
    return out;
}

} // namespace mercalo::dialect

namespace mercalo::dialect {

namespace {

// One plain literal of a VALUES list: a quoted text, a number (signed or not) or null. The
// value is what the engine would have read from the text.
std::optional<QVariant> plainLiteral(QStringView item)
{
    item = item.trimmed();
    if (item.isEmpty()) return std::nullopt;
    // The keyword null, in any case, yields an empty QVariant.
    if (item.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return QVariant();
    if (item.front() == QLatin1Char('\'')) {
        if (item.size() < 2 || item.back() != QLatin1Char('\'')) return std::nullopt;
        QString text(QLatin1String(""));   // an empty text stays a text, never a Null
        const QStringView inner = item.mid(1, item.size() - 2);
        for (qsizetype i = 0; i < inner.size(); ++i) {
            if (inner[i] == QLatin1Char('\'')) {
                // A single quote inside the text that is not doubled means the item is more than
                // one literal, so it stays in the statement.
                if (i + 1 >= inner.size() || inner[i + 1] != QLatin1Char('\'')) return std::nullopt;
                ++i;
            }
            text += inner[i];
        }
        return QVariant(text);
    }
    // At most 18 digits always fit a qint64. A longer run matches neither pattern and stays in the
    // text.
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    // A real needs a decimal point or an exponent: "1.", ".5", "2e3" and "-1.5E-2" all match.
    static const QRegularExpression real(QStringLiteral("^[+-]?([0-9]+\\.[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$|^[+-]?[0-9]+[eE][+-]?[0-9]+$"));
    const QString s = item.toString();
    if (integer.match(s).hasMatch()) return QVariant(s.toLongLong());
    if (real.match(s).hasMatch()) return QVariant(s.toDouble());
    return std::nullopt;
}

} // namespace

std::optional<BoundStatement> bindInsertValues(const QString &sql)
{
    // Only "INSERT INTO name (columns) VALUES (" is accepted. The name and the column list may
    // hold no quote, and the list no nested parentheses.
    static const QRegularExpression head(QStringLiteral("^\\s*INSERT\\s+INTO\\s+[^(']+\\([^()']*\\)\\s*VALUES\\s*\\("),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch()) return std::nullopt;
    // Split the list at the commas outside quotes and brackets; it must close the statement.
    QList<QStringView> items;
    qsizetype start = m.capturedEnd(), depth = 0, end = -1;
    bool inText = false;
    for (qsizetype i = start; i < sql.size() && end < 0; ++i) {
        const QChar c = sql[i];
        if (inText) {
            // A doubled quote closes the text and opens it again at the next character, so it
            // never ends the text early.
            if (c == QLatin1Char('\'')) inText = false;   // a doubled quote reopens at once
        } else if (c == QLatin1Char('\'')) {
            inText = true;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // Only a ')' at depth 0 closes the list. Parentheses inside an item, such as f(a, b),
            // raise the depth, and commas within them do not split items.
            if (depth == 0) {
                items << QStringView(sql).mid(start, i - start);
                end = i;
            } else {
                --depth;
            }
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << QStringView(sql).mid(start, i - start);
            start = i + 1;
        }
    }
    // The list must close, and nothing but blanks may follow it. Otherwise the statement is not
    // bound.
    if (end < 0 || !QStringView(sql).mid(end + 1).trimmed().isEmpty()) return std::nullopt;

    BoundStatement b;
    b.sql = sql.left(m.capturedEnd());
    for (qsizetype k = 0; k < items.size(); ++k) {
        if (k) b.sql += QLatin1Char(',');
        // Example: VALUES ('x''y', -3, now()) becomes VALUES (?,?, now()), with the values "x'y"
        // and -3.
        if (const auto v = plainLiteral(items[k])) {
            b.sql += QLatin1Char('?');
            b.values << *v;
        } else {
            b.sql += items[k];   // an expression stays in the text
        }
    }
    // The list's closing parenthesis is added back once every item has been written.
    b.sql += QLatin1Char(')');
    return b;
}

} // namespace mercalo::dialect
