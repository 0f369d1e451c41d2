/*
 * Parses a textual row filter into a tree of Nodes once and then evaluates it against one row at a
 * time. Parser is recursive descent: or binds loosest, then and, then not, then a single
 * comparison, like test or is-null test, with parentheses for grouping. Operands are quoted text,
 * #dates#, numbers, bracketed or plain column names, and the words true, false, null and
 * datevalue(). matches() walks the tree, asking the caller's function for each column's value; any
 * comparison with Null is false. Syntax errors throw DbError with a 1-based position.
 */
#include "store/Criteria.h"

#include "store/DbError.h"
#include "store/Dialect.h"
#include "store/Regional.h"

#include <QDate>

namespace mercalo {

// Which members count depends on type: And/Or use left and right; Not uses left; Compare uses
// left, right and op; Like uses left and literal (the pattern); IsNull uses left; Literal uses
// literal; Column uses column.
struct Criteria::Node {
    enum Type { And, Or, Not, Compare, Like, IsNull, Literal, Column } type;
    QString op;        // comparison operator
    QVariant literal;
    QString column;
    std::unique_ptr<Node> left, right;
};

namespace {

class Parser {
public:
    explicit Parser(const QString &s) : m_s(s) {}

    std::unique_ptr<Criteria::Node> parse()
    {
        auto n = parseOr();
        skip();
        // Only spaces may follow the expression: in "a = 1 )" the stray parenthesis fails as
        // unexpected text.
        if (m_i != m_s.size())
            fail(QStringLiteral("unexpected text"));
        return n;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        // m_i is zero-based, so the position reported is one more, counting from the first
        // character.
        throw DbError(QStringLiteral("Criteria '%1': %2 at position %3").arg(m_s, why).arg(m_i + 1));
    }
    void skip() { while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i; }
    // Matches a keyword case-insensitively only where the next character cannot continue a name,
    // so "order" is not read as "or" and "notes" not as "not". Even on a miss, m_i has moved past
    // leading spaces.
    bool word(const char *w)
    {
        skip();
        const QLatin1String lw(w);
        if (m_s.mid(m_i, lw.size()).compare(lw, Qt::CaseInsensitive) != 0)
            return false;
        const int end = m_i + int(lw.size());
        if (end < m_s.size() && (m_s[end].isLetterOrNumber() || m_s[end] == QLatin1Char('_')))
            return false;
        m_i = end;
        return true;
    }
    // No boundary check here, which is why longer operators must be tried before their prefixes.
    bool sym(const char *s)
    {
        skip();
        const QLatin1String ls(s);
        if (m_s.mid(m_i, ls.size()) == ls) { m_i += int(ls.size()); return true; }
        return false;
    }

    // Chains build leftwards: "a or b or c" becomes Or(Or(a, b), c).
    std::unique_ptr<Criteria::Node> parseOr()
    {
        auto l = parseAnd();
        while (word("or")) {
            auto n = std::make_unique<Criteria::Node>();
            n->type = Criteria::Node::Or;
            n->left = std::move(l);
            n->right = parseAnd();
            l = std::move(n);
        }
        return l;
    }
    std::unique_ptr<Criteria::Node> parseAnd()
    {
        auto l = parseNot();
        while (word("and")) {
            auto n = std::make_unique<Criteria::Node>();
            n->type = Criteria::Node::And;
            n->left = std::move(l);
            n->right = parseNot();
            l = std::move(n);
        }
        return l;
    }
    // Recursive, so "not not x = 1" nests two Nots. Not binds tighter than and: "not a = 1 and b =
    // 2" is And(Not(a = 1), b = 2).
    std::unique_ptr<Criteria::Node> parseNot()
    {
        if (word("not")) {
            auto n = std::make_unique<Criteria::Node>();
            n->type = Criteria::Node::Not;
            n->left = parseNot();
            return n;
        }
        return parseComparison();
    }
    std::unique_ptr<Criteria::Node> parseComparison()
    {
        skip();
        // A group starts again at parseOr, so it can hold a whole expression. Outside a group
        // every leaf must be a comparison, like or is-null test: a bare name such as "active"
        // fails with comparison expected.
        if (sym("(")) {
            auto n = parseOr();
            if (!sym(")")) fail(QStringLiteral("')' expected"));
            return n;
        }
        auto l = parseOperand();
        skip();
        bool negate = false;
        // "x not like 'a*'" is read here; a not in this position followed by anything but like
        // fails.
        if (word("not")) negate = true;
        if (word("like")) {
            auto r = parseOperand();
            // The pattern must be a literal operand such as 'a*'; a column there fails.
            if (r->type != Criteria::Node::Literal) fail(QStringLiteral("pattern expected"));
            auto n = std::make_unique<Criteria::Node>();
            n->type = Criteria::Node::Like;
            n->left = std::move(l);
            n->literal = r->literal;
            return negate ? wrapNot(std::move(n)) : std::move(n);
        }
        if (negate) fail(QStringLiteral("like expected"));
        if (word("is")) {
            const bool isNot = word("not");
            if (!word("null")) fail(QStringLiteral("null expected"));
            auto n = std::make_unique<Criteria::Node>();
            n->type = Criteria::Node::IsNull;
            n->left = std::move(l);
            return isNot ? wrapNot(std::move(n)) : std::move(n);
        }
        // Two-character operators come first so that "<=" is not taken as "<" followed by "=".
        for (const char *op : {"<=", ">=", "<>", "=", "<", ">"}) {
            if (sym(op)) {
                auto n = std::make_unique<Criteria::Node>();
                n->type = Criteria::Node::Compare;
                n->op = QString::fromLatin1(op);
                n->left = std::move(l);
                // The right side is a single operand, so "a = b = c" stops after "a = b" and the
                // second "=" fails at the top as unexpected text.
                n->right = parseOperand();
                return n;
            }
        }
        fail(QStringLiteral("comparison expected"));
    }
    static std::unique_ptr<Criteria::Node> wrapNot(std::unique_ptr<Criteria::Node> inner)
    {
        auto n = std::make_unique<Criteria::Node>();
        n->type = Criteria::Node::Not;
        n->left = std::move(inner);
        return n;
    }
    std::unique_ptr<Criteria::Node> parseOperand()
    {
        skip();
        auto n = std::make_unique<Criteria::Node>();
        if (m_i >= m_s.size()) fail(QStringLiteral("value expected"));
        const QChar c = m_s[m_i];
        // Either quote works, and a doubled quote inside stands for one: 'it''s' reads as it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar q = c;
            QString v;
            ++m_i;
            while (true) {
                if (m_i >= m_s.size()) fail(QStringLiteral("unterminated text"));
                if (m_s[m_i] == q) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == q) { v += q; m_i += 2; continue; }
                    ++m_i;
                    break;
                }
                v += m_s[m_i++];
            }
            n->type = Criteria::Node::Literal;
            n->literal = v;
            return n;
        }
        // The text up to the next # goes to dialect::parseHashDate(); a date that does not parse
        // fails there.
        if (c == QLatin1Char('#')) {
            const int close = int(m_s.indexOf(QLatin1Char('#'), m_i + 1));
            if (close < 0) fail(QStringLiteral("unterminated date"));
            auto d = dialect::parseHashDate(m_s.mid(m_i + 1, close - m_i - 1));
            if (!d) fail(QStringLiteral("invalid date"));
            m_i = close + 1;
            n->type = Criteria::Node::Literal;
            n->literal = *d;
            return n;
        }
        // A sign may be followed by spaces, which are dropped: "- 5" becomes -5. Only digits and
        // dots are collected, so "1.2.3" is taken whole and fails as an invalid number, while a
        // lone "-" fails as number expected.
        if (c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) {
            int j = m_i;
            if (m_s[j] == QLatin1Char('-') || m_s[j] == QLatin1Char('+')) ++j;
            while (j < m_s.size() && m_s[j].isSpace()) ++j;
            const int start = j;
            while (j < m_s.size() && (m_s[j].isDigit() || m_s[j] == QLatin1Char('.'))) ++j;
            if (j == start) fail(QStringLiteral("number expected"));
            QString t = m_s.mid(m_i, j - m_i);
            t.remove(QLatin1Char(' '));
            bool ok = false;
            const double v = t.toDouble(&ok);
            if (!ok) fail(QStringLiteral("invalid number"));
            m_i = j;
            n->type = Criteria::Node::Literal;
            n->literal = v;
            return n;
        }
        // Text up to the next ] is the name as written, spaces and dots included.
        if (c == QLatin1Char('[')) {
            const int close = int(m_s.indexOf(QLatin1Char(']'), m_i + 1));
            if (close < 0) fail(QStringLiteral("unterminated name"));
            n->type = Criteria::Node::Column;
            n->column = m_s.mid(m_i + 1, close - m_i - 1);
            m_i = close + 1;
            return n;
        }
        // A dotted name keeps only its last part: "t.price" looks up price. true, false and null
        // are matched case-insensitively and become literals, null as an empty QVariant.
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = m_i;
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == QLatin1Char('_') || m_s[j] == QLatin1Char('.'))) ++j;
            const QString name = m_s.mid(m_i, j - m_i);
            m_i = j;
            if (name.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { n->type = Criteria::Node::Literal; n->literal = true; return n; }
            if (name.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { n->type = Criteria::Node::Literal; n->literal = false; return n; }
            if (name.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) { n->type = Criteria::Node::Literal; n->literal = QVariant(); return n; }
            // The argument is read as one operand, and its text is parsed day first into a QDate
            // literal.
            if (name.compare(QLatin1String("datevalue"), Qt::CaseInsensitive) == 0) {
                if (!sym("(")) fail(QStringLiteral("'(' expected"));
                auto arg = parseOperand();
                if (!sym(")")) fail(QStringLiteral("')' expected"));
                auto d = dialect::parseDayFirst(arg->literal.toString());
                if (!d) fail(QStringLiteral("invalid date"));
                n->type = Criteria::Node::Literal;
                n->literal = *d;
                return n;
            }
            n->type = Criteria::Node::Column;
            n->column = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : name;
            return n;
        }
        fail(QStringLiteral("value expected"));
    }

    QString m_s;
    int m_i = 0;
};

bool isNumberLike(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Int: case QMetaType::LongLong: case QMetaType::Bool:
    case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QVariant eval(const Criteria::Node &n, const std::function<QVariant(const QString &)> &value)
{
    // Only operand nodes reach here: a literal gives its value, anything else the caller's value
    // for its column.
    if (n.type == Criteria::Node::Literal) return n.literal;
    return value(n.column);
}

// Three-valued comparison: Null on either side never matches.
bool compare(const QVariant &a, const QVariant &b, const QString &op)
{
    // Null on either side makes every operator false, "<>" included, so "x <> 'a'" also leaves out
    // rows where x is Null.
    if (a.isNull() || b.isNull() || !a.isValid() || !b.isValid())
        return false;
    int c = 0;
    // A date on either side makes a date comparison, with the other side's text parsed by
    // Regional::parseDate() (an invalid date when that fails). Otherwise a number or bool on
    // either side makes a numeric one, bools counting as 1 and 0: a double 12 equals the text
    // '12'. Only two texts compare as text, case-insensitively.
    if (a.typeId() == QMetaType::QDate || b.typeId() == QMetaType::QDate) {
        const QDate da = a.typeId() == QMetaType::QDate ? a.toDate() : Regional::parseDate(a.toString()).value_or(QDate());
        const QDate db = b.typeId() == QMetaType::QDate ? b.toDate() : Regional::parseDate(b.toString()).value_or(QDate());
        c = da < db ? -1 : (da > db ? 1 : 0);
    } else if (isNumberLike(a) || isNumberLike(b)) {
        const double x = a.typeId() == QMetaType::Bool ? (a.toBool() ? 1 : 0) : Regional::toNumber(a);
        const double y = b.typeId() == QMetaType::Bool ? (b.toBool() ? 1 : 0) : Regional::toNumber(b);
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    }
    if (op == QLatin1String("=")) return c == 0;
    if (op == QLatin1String("<>")) return c != 0;
    if (op == QLatin1String("<")) return c < 0;
    if (op == QLatin1String(">")) return c > 0;
    if (op == QLatin1String("<=")) return c <= 0;
    // The parser produces only six operators, so anything left here is ">=".
    return c >= 0;
}

bool evalBool(const Criteria::Node &n, const std::function<QVariant(const QString &)> &value)
{
    switch (n.type) {
    // And and Or stop early, so the value function may not be called for the right side.
    case Criteria::Node::And: return evalBool(*n.left, value) && evalBool(*n.right, value);
    case Criteria::Node::Or: return evalBool(*n.left, value) || evalBool(*n.right, value);
    case Criteria::Node::Not: return !evalBool(*n.left, value);
    case Criteria::Node::Compare: return compare(eval(*n.left, value), eval(*n.right, value), n.op);
    case Criteria::Node::Like: {
        const QVariant v = eval(*n.left, value);
        // Like on Null is false, so "not x like 'a*'" keeps Null rows.
        if (v.isNull()) return false;
        return Criteria::likeMatch(v.toString(), n.literal.toString());
    }
    case Criteria::Node::IsNull: {
        const QVariant v = eval(*n.left, value);
        return v.isNull() || !v.isValid();
    }
    case Criteria::Node::Literal: return n.literal.toBool();
    // A column on its own counts as true when its value, read as a number, is not zero.
    case Criteria::Node::Column: return Regional::toNumber(value(n.column)) != 0;
    }
    return false;
}

// Matches the text from ti against the pattern from pi, case-insensitively, and succeeds only when
// both are used up. * matches any run, ? any one character, # one ASCII digit, and [...] one
// character from a list with ranges, negated by a leading !. A [ with no later ] is compared as
// itself. Example: "ab*#" against "ABc7": a and b match, then * tries the rest from each position
// and succeeds where # meets 7.
bool likeAt(const QString &t, int ti, const QString &p, int pi)
{
    while (pi < p.size()) {
        const QChar pc = p[pi];
        if (pc == QLatin1Char('*')) {
            while (pi < p.size() && p[pi] == QLatin1Char('*')) ++pi;
            if (pi == p.size()) return true;
            // Trying k up to t.size() lets * also match nothing at the end of the text.
            for (int k = ti; k <= t.size(); ++k)
                if (likeAt(t, k, p, pi)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        const QChar tc = t[ti];
        if (pc == QLatin1Char('?')) { ++ti; ++pi; continue; }
        if (pc == QLatin1Char('#')) {
            if (!(tc >= QLatin1Char('0') && tc <= QLatin1Char('9'))) return false;
            ++ti; ++pi; continue;
        }
        if (pc == QLatin1Char('[')) {
            const int close = int(p.indexOf(QLatin1Char(']'), pi + 1));
            if (close > pi) {
                QString list = p.mid(pi + 1, close - pi - 1);
                bool negate = false;
                if (list.startsWith(QLatin1Char('!'))) { negate = true; list.remove(0, 1); }
                bool in = false;
                for (int k = 0; k < list.size(); ++k) {
                    // A dash between two characters is a range, compared in upper case: [a-c]
                    // takes B. A dash at the end of the list is an ordinary character.
                    if (k + 2 < list.size() && list[k + 1] == QLatin1Char('-')) {
                        const QChar lo = list[k].toUpper(), hi = list[k + 2].toUpper(), u = tc.toUpper();
                        if (u >= lo && u <= hi) in = true;
                        k += 2;
                    } else if (list[k].toUpper() == tc.toUpper()) {
                        in = true;
                    }
                }
                if (in == negate) return false;
                ++ti; pi = close + 1;
                continue;
            }
        }
        if (pc.toUpper() != tc.toUpper()) return false;
        ++ti; ++pi;
    }
    return ti == t.size();
}

} // namespace

// The text is parsed here, so a bad filter throws DbError on construction and never from
// matches().
Criteria::Criteria(const QString &text) : m_root(Parser(text).parse()) {}
Criteria::~Criteria() = default;
Criteria::Criteria(Criteria &&) noexcept = default;
Criteria &Criteria::operator=(Criteria &&) noexcept = default;

bool Criteria::matches(const std::function<QVariant(const QString &)> &value) const
{
    // The value function is called once for each column reference actually reached during this
    // evaluation.
    return evalBool(*m_root, value);
}

bool Criteria::likeMatch(const QString &text, const QString &pattern)
{
    // Static, so a single value can be matched against a pattern without building a Criteria.
    return likeAt(text, 0, pattern, 0);
}

} // namespace mercalo
