#pragma once
// The euro changeover: the configuration statement of "Pesetas y Euro" and the re-computation
// of the two euro sale prices of every article after a change of the rate.
#include "store/Database.h"

#include <QString>
#include <functional>
#include <optional>

namespace mercalo::settings {

// The two switches as stored: "Usa Euro desde ahora" wins over "Usa Euro en ticket".
struct EuroSwitches {
    bool usaEuro = false;
    bool regEuro = false;
};
EuroSwitches chooseSwitches(bool usaEuroTicked, bool ticketTicked);

// The rate box read as a number with the shop's separators ("166,386", " 166,39",
// "1.000,5"). Empty for an empty, non-numeric or negative text.
std::optional<double> readRate(const QString &rateText);
// The rate as stored: rounded to two decimals ("############0.00").
double storedRate(double rate);

// "update generale set data_euro=#mm/dd/yyyy#, cambio_euro=166.39, usa_euro=..., reg_euro=...
// where cod_gen=1". The date must be a valid day-first date text (Data_valida); the year is
// written with four digits so that no date is read back in another century.
QString euroUpdateStatement(const QString &dateText, double rate, EuroSwitches switches);

// When the re-computation stops to let the window breathe: after `rows` rows or `ms`
// milliseconds, whichever comes first. Each pause commits what was done before the events
// run, so no transaction is ever open while they do.
struct YieldPolicy {
    int rows = 5000;
    int ms = 50;
};

// Re-computes prezzo_vendita_e and prezzo_vendita_iva_e of every article as
// (oldRate / newRate) x price, rounded to two decimals, through one updatable pass over
// "select prezzo_vendita_e, prezzo_vendita_iva_e from magazzino". Every row ignores its own
// error (it keeps its prices) and a Null price stays Null. `started(total)` is called once the
// rows are counted, `pause(done)` at every pause (there the caller lets events run).
// A rate of 0 or less on either side (never set, or none) changes nothing.
// Returns the number of rows passed over.
int Ricalcola_euro(Database &db, double oldRate, double newRate, const std::function<void(int total)> &started = {},
                   const std::function<void(int done)> &pause = {}, YieldPolicy policy = {});

} // namespace mercalo::settings
