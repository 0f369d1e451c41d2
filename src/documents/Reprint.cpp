/*
 * Builds the record source for searching stored invoices or delivery notes by customer name and
 * year, and the print job that reprints the current row of such a search. reprintTable picks the
 * table and date column that both the search and the reprint use. searchRequest refuses empty or
 * malformed input before any select text is built. reprintJob reads the selected row's number and
 * date, plus the euro flag for invoices, to choose the report file and a selection formula keyed
 * on number and date.
 */
#include "documents/Reprint.h"

#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QRegularExpression>

namespace mercalo::documents {

ReprintTable reprintTable(ReprintKind kind)
{
    if (kind == ReprintKind::DeliveryNotes)
        return {QStringLiteral("new_ddt"), QStringLiteral("data_ddt")};
    return {QStringLiteral("new_fattura"), QStringLiteral("data_fat")};
}

SearchRequest searchRequest(ReprintKind kind, const QString &name, const QString &year)
{
    const ReprintTable t = reprintTable(kind);
    SearchRequest r;
    // With both boxes empty the search is refused and the focus goes to the name box (0), so a
    // built where clause always has at least one condition.
    if (name.isEmpty() && year.isEmpty()) {
        r.refusal = QStringLiteral("Introducir almenos un detallo");
        r.focusBox = 0;
        return r;
    }
    // Only two or four digits pass: "24" and "2024" are accepted, while "202" or "20x4" are
    // refused and the focus goes to the year box (1).
    static const QRegularExpression yearForm(QStringLiteral("^(\\d{2}|\\d{4})$"));
    if (!year.isEmpty() && !yearForm.match(year).hasMatch()) {
        // A year that is not a number would make the select invalid.
        r.refusal = QStringLiteral("Introducir almenos un detallo");
        r.focusBox = 1;
        return r;
    }
    // The name is wrapped in '*' on both sides before dialect::quoted, so "ROS" matches ROSSI and
    // PROSA alike. A year of "2024" gives data_fat>=#01/01/2024# and data_fat<=#31/12/2024#.
    const QString byName = QStringLiteral("nome_c like ") + dialect::quoted(QLatin1Char('*') + name + QLatin1Char('*'));
    const QString byYear = t.dateColumn + QStringLiteral(">=#01/01/") + year + QStringLiteral("# and ") + t.dateColumn
                           + QStringLiteral("<=#31/12/") + year + QLatin1Char('#');
    r.source = QStringLiteral("select * from ") + t.table + QStringLiteral(" where ");
    if (!name.isEmpty() && !year.isEmpty())
        r.source += byName + QStringLiteral(" and ") + byYear;
    else if (!name.isEmpty())
        r.source += byName;
    else
        r.source += byYear;
    return r;
}

std::optional<PrintJob> reprintJob(const Context &ctx, ReprintKind kind, const Recordset &row)
{
    // A closed recordset, or one with no current record (position below zero), gives no job.
    if (!row.isOpen() || row.absolutePosition() < 0)
        return std::nullopt;
    // A date column that holds a QDate is formatted by Regional::formatDate. Any other value goes
    // in as its plain text.
    auto dateText = [&](const QString &column) {
        const QVariant v = row.field(column);
        if (v.typeId() == QMetaType::QDate)
            return Regional::formatDate(v.toDate());
        return v.toString();
    };
    PrintJob job;
    job.destination = 1;
    if (kind == ReprintKind::DeliveryNotes) {
        job.reportFile = ctx.path(QStringLiteral("ddt.rpt"));
        job.selectionFormula = QStringLiteral("{new_ddt.cod_ddt} =") + Regional::numberText(Regional::toNumber(row.field(QStringLiteral("cod_ddt"))))
                               + QStringLiteral(" and {new_ddt.data_ddt} = date(") + Data_crystal(dateText(QStringLiteral("data_ddt")))
                               + QLatin1Char(')');
    } else {
        // Any nonzero euro value picks fatture.rpt. A zero value, or one that reads as zero, picks
        // fatture_d.rpt, the same choice as DocumentPosting::invoiceReport.
        const bool euro = Regional::toNumber(row.field(QStringLiteral("euro"))) != 0;
        job.reportFile = ctx.path(euro ? QStringLiteral("fatture.rpt") : QStringLiteral("fatture_d.rpt"));
        job.selectionFormula = QStringLiteral("{new_fattura.cod_fat} =") + Regional::numberText(Regional::toNumber(row.field(QStringLiteral("cod_fat"))))
                               + QStringLiteral(" and {new_fattura.data_fat} = date(") + Data_crystal(dateText(QStringLiteral("data_fat")))
                               + QLatin1Char(')');
    }
    return job;
}

} // namespace mercalo::documents
