#pragma once
// The shop's own details ("Razon Social") and the safety-stock default ("Cantidad de
// seguridad"), both in the configuration row of generale.
#include "store/Database.h"

#include <QString>
#include <optional>

namespace mercalo::settings {

struct CompanyDetails {
    QString nome;        // may hold line breaks
    QString cod_fisc;
    QString indirizzo;
    QString citta;
    QString telfax;
};

// The configuration row's five fields, blanks trimmed at both ends. Empty when the row is
// missing. Throws DbError.
std::optional<CompanyDetails> readCompany(Database &db);
// "Update generale set nome='...', indirizzo='...', citta='...', telfax='...', cod_fisc='...'
// where cod_gen=1", every text quoted (an apostrophe is doubled and stored as typed).
QString companyUpdateStatement(const CompanyDetails &details);

// The safety-stock box read as stored: the leading number of the text, 0 when there is none.
// Empty when that number is not a whole number 0-32767 (the default must fit the article
// window's whole-number field).
std::optional<int> safetyStockValue(const QString &text);

} // namespace mercalo::settings
