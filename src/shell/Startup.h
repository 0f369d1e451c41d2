#pragma once
// The start-up routine and the main window's Load and Unload, without the windows: the windows
// come in through hooks so the order can be followed (and tested) here.
#include "store/Context.h"

#include <functional>

namespace mercalo::shell {

class RegisterPolling;

// The help line at start: "Bienvenido en Mercalo." and five lines about the program.
QString welcomeText();

// Start-up routine, steps 1 to 7: help line, Cliente_nuovo, Base_dati, today's ticket numbers,
// Elenco_aliquote, the register ports. `showSetup` is called (modally) when neither register
// was ever set up. Throws DbError when the database cannot be opened or read.
// `progress` follows the one-time preparation of an older file (its running totals).
void startupRoutine(Context &ctx, const std::function<void()> &showSetup, const Database::Progress &progress = {});

// The register model written in `tipo_cassa`: RK40 (a trailing blank allowed) or else RK80.
struct ModelChoice {
    bool rk40;
    int intervalMs;
};
ModelChoice modelFor(const QVariant &tipoCassa);

// "Mercalo  " followed by the trimmed `custom` column.
QString captionFor(const QVariant &custom);

struct LoadHooks {
    std::function<void()> showDateBar;
    std::function<void(const QString &)> setCaption;
    std::function<void()> showPalette;
    // Finishes a euro re-computation that a stop left unfinished (once the registers are served).
    std::function<void()> finishEuroPass;
};

// The main window's Load, steps 1 to 8.
void mainLoad(Context &ctx, RegisterPolling &polling, const LoadHooks &hooks);

// Step 7: the euro settings, switching to euro on or after the changeover date.
void readEuroSettings(Context &ctx);

// Step 8: offers the list of articles below their safety stock. Errors are ignored.
void offerSafetyStockList(Context &ctx);

// The main window's Unload: the snapshot of rates, then the database.
void mainUnload(Context &ctx);

// The messages of this part of the program. The ports' message is followed by the register,
// its device and the cause.
inline const QString invalidPortsMessage = QStringLiteral(
    "Porte seriali non valide. Le perifiriche non saranno attivate\n"
    "Lanciare il programma di Setup ed eseguire di nuovo Mercalo per renderle attive.");
inline const QString safetyStockQuestion = QStringLiteral("Imprentar cantidad de seguridad?");
inline const QString safetyStockFormula = QStringLiteral("{magazzino.giacenza} < {magazzino.sottoscorta}");

} // namespace mercalo::shell
