#include "store/Dialect.h"

#include "store/Regional.h"

#include <QStringList>

namespace mercalo::dialect {

namespace {

enum class Kind { Space, String, Ident, HashDate, Other };

struct Token {
    Kind kind;
    QString text;   // for String: the unescaped value; otherwise the source text
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }

QList<Token> lex(const QString &s)
{
    QList<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace()) ++j;
            out.append({Kind::Space, s.mid(i, j - i)});
            i = j;
        } else if (c == QLatin1Char('\'')) {
            QString value;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) { value += QLatin1Char('\''); j += 2; continue; }
                    closed = true;
                    ++j;
                    break;
                }
                value += s[j++];
            }
            if (!closed) { // leave an unterminated text as it is: the engine reports it
                out.append({Kind::Other, s.mid(i)});
                return out;
            }
            out.append({Kind::String, value});
            i = j;
        } else if (c == QLatin1Char('#')) {
            const int close = int(s.indexOf(QLatin1Char('#'), i + 1));
            if (close > i) {
                out.append({Kind::HashDate, s.mid(i + 1, close - i - 1)});
                i = close + 1;
            } else {
                out.append({Kind::Other, QString(c)});
                ++i;
            }
        } else if (c == QLatin1Char('[')) {
            const int close = int(s.indexOf(QLatin1Char(']'), i + 1));
            if (close > i) {
                QString name = s.mid(i + 1, close - i - 1);
                name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
                out.append({Kind::Ident, QLatin1Char('"') + name + QLatin1Char('"')});
                i = close + 1;
            } else {
                out.append({Kind::Other, QString(c)});
                ++i;
            }
        } else if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentChar(s[j])) ++j;
            out.append({Kind::Ident, s.mid(i, j - i)});
            i = j;
        } else {
            out.append({Kind::Other, QString(c)});
            ++i;
        }
    }
    return out;
}

QString isoLiteral(const QDate &d) { return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\''); }

int nextNonSpace(const QList<Token> &t, int from)
{
    while (from < t.size() && t[from].kind == Kind::Space) ++from;
    return from;
}

bool isWord(const Token &t, const char *word)
{
    return t.kind == Kind::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QString escapeLike(QChar c)
{
    if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
        return QStringLiteral("\\") + c;
    return QString(c);
}

} // namespace

std::optional<QDate> parseHashDate(const QString &inner)
{
    const QStringList p = inner.trimmed().split(QLatin1Char('/'));
    if (p.size() != 3)
        return std::nullopt;
    bool ok1, ok2, ok3;
    int a = p[0].toInt(&ok1), b = p[1].toInt(&ok2), y = p[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    if (p[2].trimmed().size() <= 2)
        y = Regional::expandYear(y);
    int month = a, day = b;
    if (a > 12) { day = a; month = b; }   // the first number cannot be a month: day first
    const QDate d(y, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDate> parseDayFirst(const QString &text)
{
    const QStringList p = text.trimmed().split(QLatin1Char('/'));
    if (p.size() != 3)
        return std::nullopt;
    bool ok1, ok2, ok3;
    const int d = p[0].toInt(&ok1), m = p[1].toInt(&ok2);
    int y = p[2].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3)
        return std::nullopt;
    if (p[2].trimmed().size() <= 2)
        y = Regional::expandYear(y);
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString quoted(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString likePredicate(const QString &column, const QString &pattern, bool negated)
{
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
            if (close < 0) { // a lone '[' is an ordinary character
                likePat += c;
                glob += QStringLiteral("[[]");
                continue;
            }
            QString list = pattern.mid(i + 1, close - i - 1);
            if (list.startsWith(QLatin1Char('!'))) list[0] = QLatin1Char('^');
            likePat += QLatin1Char('_');
            if (list.isEmpty()) { glob += QStringLiteral("[[]]"); }
            else {
                // Match both cases of a letter in the list.
                QString both;
                for (const QChar lc : list) {
                    both += lc.toUpper();
                }
                glob += QLatin1Char('[') + both + QLatin1Char(']');
            }
            i = close;
        } else {
            const QString e = escapeLike(c);
            if (e.size() > 1) needsEscape = true;
            likePat += e;
            glob += c.toUpper();
        }
    }
    QString pred = column + QStringLiteral(" LIKE ") + quoted(likePat);
    if (needsEscape)
        pred += QStringLiteral(" ESCAPE '\\'");
    if (needsGlob)
        pred = QLatin1Char('(') + pred + QStringLiteral(" AND upper(") + column + QStringLiteral(") GLOB ") + quoted(glob) + QLatin1Char(')');
    if (negated)
        pred = QStringLiteral("NOT (") + pred + QLatin1Char(')');
    return pred;
}

QString toSqlite(const QString &statement)
{
    QString src = statement;
    // An optional trailing ';' (and blanks around it).
    while (!src.isEmpty() && (src.back().isSpace() || src.back() == QLatin1Char(';')))
        src.chop(1);

    const QList<Token> toks = lex(src);
    QList<Token> out;
    auto lastNonSpace = [&out]() -> int {
        for (int k = int(out.size()) - 1; k >= 0; --k)
            if (out[k].kind != Kind::Space) return k;
        return -1;
    };

    for (int i = 0; i < toks.size(); ++i) {
        const Token &t = toks[i];
        switch (t.kind) {
        case Kind::String:
            out.append({Kind::Other, quoted(t.text)});
            break;
        case Kind::HashDate:
            if (auto d = parseHashDate(t.text))
                out.append({Kind::Other, isoLiteral(*d)});
            else
                out.append({Kind::Other, QLatin1Char('#') + t.text + QLatin1Char('#')});
            break;
        case Kind::Ident: {
            if (isWord(t, "true")) { out.append({Kind::Other, QStringLiteral("1")}); break; }
            if (isWord(t, "false")) { out.append({Kind::Other, QStringLiteral("0")}); break; }
            if (isWord(t, "datevalue")) {
                const int p = nextNonSpace(toks, i + 1);
                const int s = nextNonSpace(toks, p + 1);
                const int c = nextNonSpace(toks, s + 1);
                if (c < toks.size() && toks[p].text == QLatin1String("(") && toks[s].kind == Kind::String
                    && toks[c].text == QLatin1String(")")) {
                    if (auto d = parseDayFirst(toks[s].text)) {
                        out.append({Kind::Other, isoLiteral(*d)});
                        i = c;
                        break;
                    }
                }
                out.append(t); // not a date: the engine reports the unknown function
                break;
            }
            if (isWord(t, "like")) {
                const int s = nextNonSpace(toks, i + 1);
                int col = lastNonSpace();
                if (s < toks.size() && toks[s].kind == Kind::String && col >= 0 && out[col].kind == Kind::Ident) {
                    bool negated = false;
                    if (isWord(out[col], "not")) {
                        // "x not like 'p'": take the operand before the "not".
                        int k = col - 1;
                        while (k >= 0 && out[k].kind == Kind::Space) --k;
                        if (k >= 0 && out[k].kind == Kind::Ident) { negated = true; out.remove(col); col = k; }
                    }
                    if (out[col].kind == Kind::Ident && !isWord(out[col], "not")) {
                        const QString column = out[col].text;
                        while (out.size() > col) out.removeLast();
                        out.append({Kind::Other, likePredicate(column, toks[s].text, negated)});
                        i = s;
                        break;
                    }
                }
                out.append(t);
                break;
            }
            out.append(t);
            break;
        }
        case Kind::Other:
            // "x -" followed by "-3" must stay a subtraction, never become a comment.
            if (t.text == QLatin1String("-")) {
                const int k = lastNonSpace();
                if (k >= 0 && out[k].text.endsWith(QLatin1Char('-')) && k == int(out.size()) - 1)
                    out.append({Kind::Space, QStringLiteral(" ")});
            }
            out.append(t);
            break;
        case Kind::Space:
            out.append(t);
            break;
        }
    }
    QString result;
    for (const Token &t : out)
        result += t.text;
    return result;
}

} // namespace mercalo::dialect
