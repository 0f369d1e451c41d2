#pragma once
// Selection formulas: "{magazzino.giacenza} < {magazzino.sottoscorta}",
// "{new_fattura.cod_fat} = 5 and {new_fattura.data_fat} = date(2026,12,13)".
// A formula becomes an SQL condition whose values are all bound parameters: nothing typed by
// anyone reaches the statement text except column names checked against the database.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

namespace mercalo::reports {

struct Condition {
    QString sql;           // e.g. "magazzino"."giacenza" < ?   ("1 = 1" for an empty formula)
    QVariantList values;   // the bound values, in order
};

// Answers whether table.column exists; the translator refuses anything else.
using ColumnCheck = std::function<bool(const QString &table, const QString &column)>;

// Grammar:  formula := comparison { ("and" | "or") comparison } ; an empty formula selects all
//           comparison := operand op operand ;  op := = <> < > <= >=
//           operand := {table.column} | number | 'text' | "text" | date(yyyy,mm,dd) | true | false
// Returns nothing for a formula it cannot read (unknown column, stray character, bad date).
std::optional<Condition> translateFormula(const QString &formula, const ColumnCheck &columnExists,
                                          QString *error = nullptr);

} // namespace mercalo::reports
