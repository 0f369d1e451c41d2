#pragma once
// The program's fixed lists and the one way every window prints a report file.
#include "store/Context.h"

#include <QList>
#include <QString>

namespace mercalo::reports {

// The four steps of a print: destination 1, the report file of the shop folder, the
// selection formula, run. Errors are ignored as at every call site; the result only says
// whether something was printed.
bool Stampa_report(Context &ctx, const QString &fileName, const QString &formula = QString(),
                   const QString &detailFont = QString());

// The main menu's reorder list (integra.rpt, every record).
bool Stampa_integrazione(Context &ctx);

// The buttons of the report catalogue, in their order on the window.
struct CatalogueEntry {
    QString name;          // objectName of the button
    QString caption;
    QString toolTip;
    int leftTwips, topTwips;
    QString pesetasFile;   // empty for the document search
    QString euroFile;
    QString formula;
};
const QList<CatalogueEntry> &catalogueEntries();

// The file a catalogue entry prints with the currency the shop works in now.
inline QString catalogueFile(const CatalogueEntry &e, bool usaEuro) { return usaEuro ? e.euroFile : e.pesetasFile; }

} // namespace mercalo::reports
