#pragma once
// Translates the program's SQL dialect into SQLite's. Pure text to text; no database needed.
//
// Accepted forms: #mm/dd/yy# and #mm/dd/yyyy# date literals (day first when the first number
// cannot be a month), datevalue('d/m/yyyy'), two-digit years 00-29 -> 20xx and 30-99 -> 19xx,
// like with '*', '?', '#' (one digit) and [a-z] lists, [bracketed] names, true/false, a trailing
// ';'. Dates become ISO text 'YYYY-MM-DD', the form the store keeps them in.
#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

namespace mercalo::dialect {

QString toSqlite(const QString &statement);

// A #...# literal's inner text read month first (day first when the first number cannot be a month).
std::optional<QDate> parseHashDate(const QString &inner);
// datevalue's text, read day first.
std::optional<QDate> parseDayFirst(const QString &text);

// Quotes a text for a statement: single quotes doubled, enclosed in single quotes.
QString quoted(const QString &text);

// Translates a like pattern of the dialect (with '*', '?', '#', [lists]) to a predicate on a
// column expression.
QString likePredicate(const QString &column, const QString &pattern, bool negated);

// An "INSERT INTO t (columns) VALUES (...)" of the engine's SQL with its plain literals (texts,
// numbers, null) taken out as bound values, so that one prepared statement serves every row of
// the same form. Nullopt for any other statement.
struct BoundStatement {
    QString sql;
    QVariantList values;
};
std::optional<BoundStatement> bindInsertValues(const QString &sql);

} // namespace mercalo::dialect
