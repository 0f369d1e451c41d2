/*
 * Reads the shop's details from generale's row cod_gen=1 and builds the statement that writes them
 * back. It also checks the safety-stock text.
 */
#include "settings/Company.h"

#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <cmath>

namespace mercalo::settings {

namespace {

// Blanks only, as the field texts were always trimmed: line breaks inside stay.
QString trimBlanks(const QString &s)
{
    // Only spaces are cut. For example, "  Calle 1 \n " becomes "Calle 1 \n", because the line
    // break stops the trimming from the right.
    int b = 0, e = int(s.size());
    while (b < e && s.at(b) == QLatin1Char(' ')) ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

QString text(const Recordset &rs, const char *column)
{
    return trimBlanks(Null_a_default(rs.field(QString::fromLatin1(column)), 0).toString());
}

} // namespace

std::optional<CompanyDetails> readCompany(Database &db)
{
    auto rs = db.openRecordset(QStringLiteral("select * from generale where cod_gen=1"), dbOpenSnapshot);
    // Without a row where cod_gen=1, noMatch() is true and the result is empty.
    rs->findFirst(QStringLiteral("cod_gen=1"));
    if (rs->noMatch()) return std::nullopt;
    CompanyDetails d;
    d.nome = text(*rs, "nome");
    d.cod_fisc = text(*rs, "cod_fisc");
    d.indirizzo = text(*rs, "indirizzo");
    d.citta = text(*rs, "citta");
    d.telfax = text(*rs, "telfax");
    return d;
}

QString companyUpdateStatement(const CompanyDetails &d)
{
    using dialect::quoted;
    return QStringLiteral("Update generale set nome=") + quoted(d.nome) + QStringLiteral(", indirizzo=") + quoted(d.indirizzo)
           + QStringLiteral(", citta=") + quoted(d.citta) + QStringLiteral(", telfax=") + quoted(d.telfax)
           + QStringLiteral(", cod_fisc=") + quoted(d.cod_fisc) + QStringLiteral(" where cod_gen=1");
}

std::optional<int> safetyStockValue(const QString &text)
{
    const double value = Regional::leadingReading(text);
    // The negated range test also rejects NaN. The floor test rejects fractions such as 12.5.
    if (!(value >= 0 && value <= safetyStockLimit) || value != std::floor(value))
        return std::nullopt;
    return int(value);
}

} // namespace mercalo::settings
