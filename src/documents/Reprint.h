#pragma once
// Finding stored invoices and delivery notes by customer name and year, and the print job
// that reprints one of them with the report file it was first printed with.
#include "store/Context.h"

#include <optional>

namespace mercalo::documents {

enum class ReprintKind { Invoices, DeliveryNotes };

struct ReprintTable {
    QString table;        // new_fattura or new_ddt
    QString dateColumn;   // data_fat or data_ddt
};
ReprintTable reprintTable(ReprintKind kind);

// The record source of a search, or why it is refused.
struct SearchRequest {
    QString source;        // empty when refused
    QString refusal;       // the message shown
    int focusBox = -1;     // the Text1 box the focus goes to (0 name, 1 year)
};

// The name matches anywhere inside nome_c (wildcards typed stay wildcards, quotes are just
// text); the year covers 1 January to 31 December and must be a year of two or four digits.
SearchRequest searchRequest(ReprintKind kind, const QString &name, const QString &year);

// The reprint of the current row of a search; empty when there is no current row.
// Invoices print with fatture.rpt when they were posted in euro, with fatture_d.rpt otherwise.
std::optional<PrintJob> reprintJob(const Context &ctx, ReprintKind kind, const Recordset &row);

} // namespace mercalo::documents
