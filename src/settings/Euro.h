#pragma once
// The euro changeover: the configuration statement of "Pesetas y Euro" and the re-computation
// of the two euro sale prices of every article after a change of the rate.
#include "store/Database.h"

#include <QString>
#include <QVariant>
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

// When the re-computation stops to let the window breathe: batches of at most `rows` rows,
// sized to last about `ms` milliseconds. Each batch is committed, together with how far the
// pass has come, before the events run, so no transaction is ever open while they do.
struct YieldPolicy {
    int rows = 5000;
    int ms = 40;
};

// The re-computation of prezzo_vendita_e and prezzo_vendita_iva_e of every article as
// (oldRate / newRate) x price, rounded to two decimals; a Null or empty price stays as it is.
//
// A pass survives a stop at any moment (a kill, a power cut): the new rate is stored in the
// same transaction that records the pass as begun (ricalcolo_euro: both rates and the last
// row id to do), and every batch of rows is written in the same transaction that moves the
// pass's mark past them. So after a stop the file holds either the old rate and no price
// changed, or the new rate and a pass that the next start finishes: every price is then
// re-computed exactly once. Articles added after the pass began are not touched.

// Stores the rate (`rateStatement`, in the program's dialect; may be empty) and begins a pass,
// in one transaction. A rate of 0 or less on either side (never set, or none) begins no pass.
// An unfinished earlier pass is finished first. Throws DbError (then nothing is stored).
void beginEuroPass(Database &db, const QString &rateStatement, double oldRate, double newRate);

// True while a pass is begun and not finished.
bool euroPassPending(Database &db);

// Runs the begun pass to its end: `started(total)` at once, `pause(done)` after every batch
// (there the caller lets events run). Both count rows by row id from the pass's start, so a
// resumed pass shows where it stands. A batch the database refuses is tried again at
// the next pause; after a run of refusals the pass is left for the next start. Returns the
// number of rows done by this call.
int finishEuroPass(Database &db, const std::function<void(int total)> &started = {},
                   const std::function<void(int done)> &pause = {}, YieldPolicy policy = {});

// Both steps at once, without a rate statement. Returns the number of rows passed over.
int Ricalcola_euro(Database &db, double oldRate, double newRate, const std::function<void(int total)> &started = {},
                   const std::function<void(int done)> &pause = {}, YieldPolicy policy = {});

// One price as the pass re-computes it.
QVariant recomputedEuroPrice(const QVariant &price, double factor);

} // namespace mercalo::settings
