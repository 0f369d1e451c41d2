/*
 * Turns the search window's boxes into select statements. Each builder checks its number boxes
 * with numberBoxAccepted before writing anything. Texts then go through dialect::quoted, and
 * numbers go through statementNumber. Supplier and customer searches share nameAndCode and differ
 * only in table and code column; the article search joins whichever conditions are filled with "
 * and ".
 */
#include "masterdata/Ricerche.h"

#include "store/Dialect.h"
#include "store/Regional.h"

namespace mercalo::masterdata {

namespace {

QString anywhere(const QString &text)
{
    // Example: "ROSSI" becomes the quoted "*ROSSI*", matching anywhere in the column.
    return dialect::quoted(QLatin1Char('*') + text + QLatin1Char('*'));
}

// The typed number as the statement writes numbers (a point for decimals, no grouping).
QString statementNumber(const QString &typed)
{
    // Called only with a non-empty text that passed numberBoxAccepted.
    return Regional::plainDecimal(*Regional::valueReading(typed));
}

SearchStatement nameAndCode(const QString &table, const QString &codeColumn, const QString &code,
                            const QString &name)
{
    SearchStatement s;
    // Emptiness is tested before the number check, so two empty boxes report NoDetail, not
    // NotANumber.
    if (code.isEmpty() && name.isEmpty()) {
        s.problem = SearchStatement::NoDetail;
        return s;
    }
    if (!numberBoxAccepted(code)) {
        s.problem = SearchStatement::NotANumber;
        return s;
    }
    s.statement = QStringLiteral("select * from ") + table + QLatin1Char(' ');
    if (!code.isEmpty()) {
        // Example on clienti with code "12" and name "ROSSI": "select * from clienti where
        // cod_cli=12 and nome like " followed by the quoted *ROSSI*.
        s.statement += QStringLiteral("where ") + codeColumn + QLatin1Char('=') + statementNumber(code);
        if (!name.isEmpty())
            s.statement += QStringLiteral(" and nome like ") + anywhere(name);
    } else {
        s.statement += QStringLiteral(" where nome like ") + anywhere(name);
    }
    return s;
}

} // namespace

bool numberBoxAccepted(const QString &text)
{
    return text.isEmpty() || Regional::isNumeric(text);
}

SearchStatement articleStatement(const ArticleSearch &a)
{
    SearchStatement s;
    // The price is checked first, so a bad price reports NotANumber even when every other box is
    // empty.
    if (!numberBoxAccepted(a.prezzo)) {
        s.problem = SearchStatement::NotANumber;
        return s;
    }
    QStringList conditions;
    if (!a.codbar.isEmpty()) conditions << QStringLiteral(" codbar=") + dialect::quoted(a.codbar);
    if (!a.nome.isEmpty()) conditions << QStringLiteral(" nome like ") + anywhere(a.nome);
    if (!a.produttore.isEmpty()) conditions << QStringLiteral(" descrizione like ") + anywhere(a.produttore);
    if (!a.prezzo.isEmpty()) conditions << QStringLiteral(" prezzo_vendita = ") + statementNumber(a.prezzo);
    if (!a.colore.isEmpty()) conditions << QStringLiteral(" colore = ") + dialect::quoted(a.colore);
    if (!a.taglia.isEmpty()) conditions << QStringLiteral(" taglia = ") + dialect::quoted(a.taglia);
    if (conditions.isEmpty()) {
        s.problem = SearchStatement::NoDetail;
        return s;
    }
    // Each condition carries its own leading space, so it reads correctly straight after "where".
    s.statement = QStringLiteral("select * from magazzino where") + conditions.join(QStringLiteral(" and "));
    return s;
}

SearchStatement supplierStatement(const QString &code, const QString &name)
{
    return nameAndCode(QStringLiteral("fornitori"), QStringLiteral("cod_for"), code, name);
}

SearchStatement customerStatement(const QString &code, const QString &name)
{
    return nameAndCode(QStringLiteral("clienti"), QStringLiteral("cod_cli"), code, name);
}

} // namespace mercalo::masterdata
