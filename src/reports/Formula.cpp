/*
 * Turns a report selection formula into an SQL condition with bound values. The lexer first reads
 * the whole text into tokens ending in End. The recursive parser then builds the condition from
 * them, and translateFormula wraps the result in parentheses. Field names are the only text copied
 * into the SQL, and only after the caller's check accepts them; every literal becomes a ? whose
 * value is appended in the same order.
 */
#include "reports/Formula.h"

#include <QDate>
#include <QRegularExpression>

namespace mercalo::reports {

namespace {

struct Token {
    enum Kind { Field, Number, Text, Date, Bool, Op, And, Or, LParen, RParen, End } kind;
    QString text;      // field: "table.column"; op: the operator
    QVariant value;    // number, text, date (ISO text), bool (0/1)
};

class Lexer {
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Reads the token at the current position and moves past it; once the input is used up, every
    // call yields End.
    bool next(Token &t, QString &error)
    {
        while (m_pos < m_s.size() && m_s[m_pos].isSpace()) ++m_pos;
        if (m_pos >= m_s.size()) { t = {Token::End, {}, {}}; return true; }
        const QChar c = m_s[m_pos];
        // The text between braces is trimmed and must be exactly one table.column pair of
        // identifiers; it is lowercased, so {Magazzino.Giacenza} becomes magazzino.giacenza.
        if (c == QLatin1Char('{')) {
            const int close = m_s.indexOf(QLatin1Char('}'), m_pos);
            if (close < 0) { error = QStringLiteral("unclosed field"); return false; }
            const QString name = m_s.mid(m_pos + 1, close - m_pos - 1).trimmed();
            static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\.[A-Za-z_][A-Za-z0-9_]*$"));
            if (!re.match(name).hasMatch()) { error = QStringLiteral("bad field ") + name; return false; }
            m_pos = close + 1;
            t = {Token::Field, name.toLower(), {}};
            return true;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote inside is written twice, as in the formula language.
            QString out;
            int p = m_pos + 1;
            for (;;) {
                if (p >= m_s.size()) { error = QStringLiteral("unclosed text"); return false; }
                if (m_s[p] == c) {
                    // Example: 'it''s' yields it's. The other kind of quote is ordinary text
                    // inside, so "it's" needs no doubling.
                    if (p + 1 < m_s.size() && m_s[p + 1] == c) { out += c; p += 2; continue; }
                    break;
                }
                out += m_s[p++];
            }
            m_pos = p + 1;
            t = {Token::Text, {}, out};
            return true;
        }
        // The minus may be followed by spaces, which are removed, so - 5 reads as -5. A lone dot
        // does not match. A number running straight into a letter or underscore, as in 5kg, is
        // refused rather than split.
        if (c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-')) {
            static const QRegularExpression num(QStringLiteral("-?\\s*(\\d+(\\.\\d*)?|\\.\\d+)"));
            const auto m = num.match(m_s, m_pos, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
            if (!m.hasMatch()) { error = QStringLiteral("bad number"); return false; }
            QString digits = m.captured(0);
            digits.remove(QLatin1Char(' '));
            m_pos += int(m.capturedLength(0));
            if (m_pos < m_s.size() && (m_s[m_pos].isLetter() || m_s[m_pos] == QLatin1Char('_'))) {
                error = QStringLiteral("bad number"); return false;
            }
            t = {Token::Number, {}, digits.toDouble()};
            return true;
        }
        // Two-character operators are tried first so that <= is one token and not < followed by =.
        for (const char *op : {"<=", ">=", "<>", "=", "<", ">"}) {
            const QLatin1String o(op);
            if (QStringView(m_s).mid(m_pos).startsWith(o)) {
                m_pos += int(o.size());
                t = {Token::Op, QString(o), {}};
                return true;
            }
        }
        if (c == QLatin1Char('(')) { ++m_pos; t = {Token::LParen, {}, {}}; return true; }
        if (c == QLatin1Char(')')) { ++m_pos; t = {Token::RParen, {}, {}}; return true; }
        // Words are case-insensitive: AND, True and Date all match. date must be followed by
        // (year, month, day) that QDate accepts, so date(2026,2,30) is refused. The value is kept
        // as ISO text, e.g. 2026-12-13.
        if (c.isLetter()) {
            int p = m_pos;
            while (p < m_s.size() && (m_s[p].isLetterOrNumber() || m_s[p] == QLatin1Char('_'))) ++p;
            const QString word = m_s.mid(m_pos, p - m_pos).toLower();
            m_pos = p;
            if (word == QLatin1String("and")) { t = {Token::And, {}, {}}; return true; }
            if (word == QLatin1String("or")) { t = {Token::Or, {}, {}}; return true; }
            if (word == QLatin1String("true")) { t = {Token::Bool, {}, 1}; return true; }
            if (word == QLatin1String("false")) { t = {Token::Bool, {}, 0}; return true; }
            if (word == QLatin1String("date")) {
                static const QRegularExpression dre(QStringLiteral("\\s*\\(\\s*(\\d{1,4})\\s*,\\s*(\\d{1,2})\\s*,\\s*(\\d{1,2})\\s*\\)"));
                const auto m = dre.match(m_s, m_pos, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
                if (!m.hasMatch()) { error = QStringLiteral("bad date"); return false; }
                const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
                if (!d.isValid()) { error = QStringLiteral("bad date"); return false; }
                m_pos += int(m.capturedLength(0));
                t = {Token::Date, {}, d.toString(Qt::ISODate)};
                return true;
            }
            error = QStringLiteral("unknown word ") + word;
            return false;
        }
        error = QStringLiteral("unexpected character ") + c;
        return false;
    }

private:
    QString m_s;
    int m_pos = 0;
};

class Parser {
public:
    Parser(QList<Token> tokens, const ColumnCheck &check) : m_t(std::move(tokens)), m_check(check) {}

    bool parse(Condition &out, QString &error)
    {
        if (!expression(out, error)) return false;
        if (peek().kind != Token::End) { error = QStringLiteral("unexpected text after the formula"); return false; }
        return true;
    }

private:
    const Token &peek() const { return m_t[m_i]; }

    // and/or are joined left to right with no precedence of their own. The SQL is written flat, so
    // the database's rule that AND binds tighter than OR decides the grouping unless the formula
    // uses parentheses.
    bool expression(Condition &out, QString &error)
    {
        if (!term(out, error)) return false;
        while (peek().kind == Token::And || peek().kind == Token::Or) {
            const bool isAnd = peek().kind == Token::And;
            ++m_i;
            Condition rhs;
            if (!term(rhs, error)) return false;
            out.sql = out.sql + (isAnd ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + rhs.sql;
            out.values += rhs.values;
        }
        return true;
    }

    // A term is either a parenthesised expression, kept in parentheses in the SQL, or one
    // comparison; a bare field or value with no operator is refused.
    bool term(Condition &out, QString &error)
    {
        if (peek().kind == Token::LParen) {
            ++m_i;
            Condition inner;
            if (!expression(inner, error)) return false;
            if (peek().kind != Token::RParen) { error = QStringLiteral("missing )"); return false; }
            ++m_i;
            out = {QStringLiteral("(") + inner.sql + QStringLiteral(")"), inner.values};
            return true;
        }
        Condition left, right;
        if (!operand(left, error)) return false;
        if (peek().kind != Token::Op) { error = QStringLiteral("comparison expected"); return false; }
        const QString op = peek().text;
        ++m_i;
        if (!operand(right, error)) return false;
        out.sql = left.sql + QLatin1Char(' ') + op + QLatin1Char(' ') + right.sql;
        out.values = left.values + right.values;
        return true;
    }

    bool operand(Condition &out, QString &error)
    {
        const Token t = peek();
        switch (t.kind) {
        case Token::Field: {
            const QString table = t.text.section(QLatin1Char('.'), 0, 0);
            const QString column = t.text.section(QLatin1Char('.'), 1, 1);
            // With no check function every field is refused. The name has exactly one dot, which
            // the lexer guaranteed.
            if (!m_check || !m_check(table, column)) { error = QStringLiteral("unknown column ") + t.text; return false; }
            // Checked names only; quoted as identifiers all the same.
            out.sql = QStringLiteral("\"%1\".\"%2\"").arg(table, column);
            break;
        }
        // Each literal becomes one ? carrying its value: a double, the text, ISO date text, or
        // 1/0.
        case Token::Number: case Token::Text: case Token::Date: case Token::Bool:
            out.sql = QStringLiteral("?");
            out.values = {t.value};
            break;
        default:
            error = QStringLiteral("value or field expected");
            return false;
        }
        ++m_i;
        return true;
    }

    QList<Token> m_t;
    int m_i = 0;
    const ColumnCheck &m_check;
};

} // namespace

// Example: {magazzino.giacenza} >0 lexes to Field, Op >, Number 0, End and returns
// ("magazzino"."giacenza" > ?) with the values [0].
std::optional<Condition> translateFormula(const QString &formula, const ColumnCheck &columnExists, QString *error)
{
    QString err;
    if (formula.trimmed().isEmpty())
        return Condition{QStringLiteral("1 = 1"), {}};
    Lexer lexer(formula);
    QList<Token> tokens;
    for (;;) {
        Token t;
        if (!lexer.next(t, err)) { if (error) *error = err; return std::nullopt; }
        tokens.append(t);
        if (t.kind == Token::End) break;
    }
    Condition c;
    Parser parser(tokens, columnExists);
    if (!parser.parse(c, err)) { if (error) *error = err; return std::nullopt; }
    // The outer parentheses keep the formula's own or-grouping together as one unit wherever the
    // condition is placed.
    c.sql = QStringLiteral("(") + c.sql + QStringLiteral(")");
    return c;
}

} // namespace mercalo::reports
