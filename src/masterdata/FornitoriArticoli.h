#pragma once
// Who supplies an article, without widgets: the first article whose name begins with a
// text, its current supplier with the purchase prices, and every supplier it was linked to.
#include "store/Database.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace mercalo::masterdata {

struct LinkedSupplier {
    int codFor;
    QString name;   // trimmed
};

struct SupplierHistory {
    bool found = false;              // an article matched
    QString articleName;             // its trimmed name
    QString currentSupplier;         // the line of the current supplier, empty when none
    QList<LinkedSupplier> suppliers; // once per stored link, in link order
};

// The current supplier line: trimmed name, "  Lire:" with the pesetas price as a grouped
// whole number, "   Euro:" with the euro price grouped, at most two decimals, the decimal
// separator always written. An empty (Null) price shows nothing.
QString currentSupplierLine(const QString &name, const QVariant &lire, const QVariant &euro);

// Searches the first article (in the store's order) whose name begins with `prefix`; the
// prefix goes in quoted, wildcards typed in it stay wildcards. Links to suppliers that no
// longer exist are skipped; a current supplier code that names nobody (or is empty) leaves
// the line empty. Throws DbError.
SupplierHistory supplierHistory(Database &db, const QString &prefix);

// The supplier window's record source for one supplier.
QString supplierFilter(int codFor);

} // namespace mercalo::masterdata
