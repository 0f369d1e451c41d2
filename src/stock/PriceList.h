#pragma once
// The price-list import: a fixed-width text file, one new article of magazzino per line.
#include "store/Context.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mercalo::stock {

// Where the user picks the price-list file. The real one is a file dialog; tests answer it.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Opens in `folder` with `preselected` (a full path) chosen; the chosen file's path, or an
    // empty text when the user cancels.
    virtual QString choosePriceList(const QString &folder, const QString &preselected) = 0;
};

// The file's name as the diskette carried it.
inline const QString priceListFileName = QStringLiteral("LISTINO.TXT");

// Where removable media appear on this system, most likely first, the home folder last.
QStringList removableMediaRoots();

// Where the chooser opens: the first root (or a medium mounted right below it) that holds a
// LISTINO.TXT in any letter case, with that file preselected; else the first root that exists,
// with LISTINO.TXT preselected there.
struct PriceListLocation {
    QString folder;
    QString file;
};
PriceListLocation priceListLocation(const QStringList &roots = removableMediaRoots());

// One line cut into its fixed columns (counted from 1; the single columns between fields are
// not read). A short line leaves the fields beyond its end empty.
struct PriceListLine {
    QString codbar, un_misura, nome, descrizione, taglia, colore;
    QString prezzo_vendita_e, prezzo_acquisto_e, prezzo_vendita_iva_e;
    QString prezzo_vendita, prezzo_acquisto, prezzo_vendita_iva;
    QString aliquota;  // the rate in percent, two characters
};
PriceListLine cutPriceListLine(const QString &line);

// A number field as the statement would read it: digits with an optional sign and decimal
// point, blanks around them allowed. Anything else (empty, letters, a decimal comma, an
// expression) is not a number.
std::optional<double> priceListNumber(const QString &field);

struct PriceListOutcome {
    enum Status { Cancelled, Completed, Failed };
    Status status = Cancelled;
    int imported = 0;       // articles added (and kept)
    int failedLine = 0;     // 1-based line that ended the import; 0 when none
    int resumedAfter = 0;   // lines an earlier, unfinished import of the file had left in (not added again)
    QString reason;         // why it failed (for the log of a test; the user sees the fixed message)
};

// The lines go in by batches, each committed before the next begins: at most this many lines, and
// no longer than this (a batch holds the articles' numbering lock, and the window waits for it).
constexpr int priceListBatch = 50000;
constexpr int priceListBatchMs = 40;

// Called between two batches, with no transaction open (`over` false): the window lets its events
// run there (the registers' ticks above all), so a long import never holds them up. Called once
// more when the import is over (`over` true), before the closing message.
using ImportPause = std::function<void(bool over)>;

// The menu's import: the diskette message, the file chooser, the import, the closing message
// (after a message saying where the import went on, when an earlier import of the file had
// stopped half-way: see PriceListProgress.h).
PriceListOutcome Carica_listino(Context &ctx, FileChooser &chooser, const ImportPause &pause = {});

// The import of one file, without messages. Its first lines are skipped when an import of the
// same file stopped after them; a file imported to its end is imported again in full.
PriceListOutcome importPriceList(Database &db, const QString &path, const ImportPause &pause = {});

} // namespace mercalo::stock
