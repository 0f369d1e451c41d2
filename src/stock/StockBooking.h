#pragma once
// The booking of the stock window: a quantity loaded into (or, with a minus sign, taken out
// of) the stock of the grid's current article, recorded in acquisti with its value.
#include "store/Context.h"

#include <QString>
#include <QVariantHash>

namespace mercalo::stock {

// What a booking did; each step that fails is skipped and the next one still runs.
struct BookingResult {
    double quantity = 0;        // the quantity read from the text
    bool stockUpdated = false;  // the article's row got the new giacenza
    bool rowAdded = false;      // the article's row was missing and was made
    bool purchaseWritten = false; // the acquisti row was written
};

// Books `quantityText` on the article of `gridRow` (the grid's current row: every column of
// magazzino by its lower-case name; empty when the grid has no current row).
BookingResult bookStock(Context &ctx, const QVariantHash &gridRow, const QString &quantityText);

} // namespace mercalo::stock
