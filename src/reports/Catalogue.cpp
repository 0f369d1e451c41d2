/*
 * Builds and runs print jobs and holds the fixed button list of the report catalogue.
 * Stampa_report is the single place a job is filled and run, and Stampa_integrazione goes through
 * it with its own file. catalogueEntries hands out one list built on first use and shared by every
 * caller.
 */
#include "reports/Catalogue.h"

namespace mercalo::reports {

bool Stampa_report(Context &ctx, const QString &fileName, const QString &formula, const QString &detailFont)
{
    // Without a print service there is nothing to run, so the call answers false instead of
    // failing.
    if (!ctx.printing) return false;
    PrintJob job;
    job.destination = 1;
    // Bare names such as integra.rpt come in without a folder; the context turns them into the
    // path the job opens.
    job.reportFile = ctx.path(fileName);
    job.selectionFormula = formula;
    job.detailFont = detailFont;
    try {
        return ctx.printing->run(job);
    } catch (...) {
        return false;   // a print never stops the program
    }
}

bool Stampa_integrazione(Context &ctx)
{
    return Stampa_report(ctx, QStringLiteral("integra.rpt"));
}

const QList<CatalogueEntry> &catalogueEntries()
{
    // Positions are in twips: two columns at left 0 and 1320 and four rows 840 apart, so Command6
    // at 1320, 1680 is the right-hand button of the third row.
    static const QList<CatalogueEntry> entries = {
        {QStringLiteral("Command1"), QStringLiteral("&Proveedores "), QStringLiteral("Proveedores"), 0, 0,
         QStringLiteral("fornitori.rpt"), QStringLiteral("fornitori.rpt"), QString()},
        {QStringLiteral("Command2"), QStringLiteral("&Listin"), QStringLiteral("Listin"), 1320, 0,
         QStringLiteral("listino.rpt"), QStringLiteral("listino_e.rpt"), QString()},
        {QStringLiteral("Command3"), QStringLiteral("&Clientes"), QStringLiteral("Clientes"), 0, 840,
         QStringLiteral("clienti.rpt"), QStringLiteral("clienti.rpt"), QString()},
        {QStringLiteral("Command4"), QStringLiteral("&C.dad Seguridad"), QStringLiteral("Cantidad de seguridad"), 1320, 840,
         QStringLiteral("sottoscorta.rpt"), QStringLiteral("sottoscorta.rpt"),
         QStringLiteral("{magazzino.giacenza} < {magazzino.sottoscorta}")},
        {QStringLiteral("Command5"), QStringLiteral("Facturas Existentes"), QStringLiteral("Facturas Existentes"), 0, 1680,
         QString(), QString(), QString()},
        {QStringLiteral("Command6"), QStringLiteral("&Articulos por Proveedores "), QStringLiteral("Articulos por proveedores"),
         1320, 1680, QStringLiteral("list_for.rpt"), QStringLiteral("list_for_e.rpt"), QString()},
        {QStringLiteral("Command7"), QStringLiteral("Articulos en almacen"), QStringLiteral("Articulos en almacen"), 0, 2520,
         QStringLiteral("magazzino.rpt"), QStringLiteral("magazzino_e.rpt"), QString()},
        {QStringLiteral("Command8"), QStringLiteral("&Inventario"), QStringLiteral("Inventario"), 1320, 2520,
         QStringLiteral("inventario.rpt"), QStringLiteral("inventario_e.rpt"), QStringLiteral("{magazzino.giacenza} >0")},
    };
    return entries;
}

} // namespace mercalo::reports
