/*
 * Builds the two register descriptions as function-local statics, made on first use and returned
 * by reference. It also provides stateless helpers the register windows call when a field is left,
 * to check an e-mail, to word a code clash and to build the supplier article print. Only
 * supplierArticlesJob reads the Context; the others work on texts alone.
 */
#include "masterdata/Anagrafe.h"

#include "store/Regional.h"

namespace mercalo::masterdata {

const AnagrafeKind &AnagrafeKind::clienti()
{
    // Each entry's number is the txtFields index, and the list order is the Enter order, so
    // indexes are not ascending (citta 4 comes before cod_fiscale 3). With code 0, e-mail 8 and
    // discount 5, savingIndex() gives 5, the last entry.
    static const AnagrafeKind k{
        Anagrafe::Clienti,
        QStringLiteral("frmclienti"),
        QStringLiteral("Clientes"),
        QStringLiteral("clienti"),
        QStringLiteral("cod_cli"),
        QStringLiteral("Aqui tu puedes introducir los nombres y direcciones por de los clientes."),
        QStringLiteral("&Al dia"),
        0, 8, 5,
        {
            {0, QStringLiteral("cod_cli"), QStringLiteral("Codigo cliente:")},
            {1, QStringLiteral("nome"), QStringLiteral("Nombre:")},
            {2, QStringLiteral("indirizzo"), QStringLiteral("Direccion:")},
            {4, QStringLiteral("citta"), QStringLiteral("Ciudad:")},
            {3, QStringLiteral("cod_fiscale"), QStringLiteral("Cod.Fiscal / P. I.V.A.:")},
            {6, QStringLiteral("telefono"), QStringLiteral("Telefono:")},
            {7, QStringLiteral("fax"), QStringLiteral("FAX:")},
            {8, QStringLiteral("e-mail"), QStringLiteral("E-Mail:")},
            {5, QStringLiteral("sconto"), QStringLiteral("Descuento%:")},
        }};
    return k;
}

const AnagrafeKind &AnagrafeKind::fornitori()
{
    // With discount -1, savingIndex() falls back to the e-mail index 6, again the last entry in
    // Enter order.
    static const AnagrafeKind k{
        Anagrafe::Fornitori,
        QStringLiteral("frmfornitori"),
        QStringLiteral("Proveedores "),
        QStringLiteral("fornitori"),
        QStringLiteral("cod_for"),
        QStringLiteral("Aqui tu puedes introducir los nombres y direcciones de los proveedores."),
        QStringLiteral("&Aggiorna"),
        1, 6, -1,
        {
            {1, QStringLiteral("cod_for"), QStringLiteral("Codigo:")},
            {0, QStringLiteral("nome"), QStringLiteral("Nombre:")},
            {2, QStringLiteral("indirizzo"), QStringLiteral("Direccion:")},
            {7, QStringLiteral("citta"), QStringLiteral("Ciudad:")},
            {3, QStringLiteral("cod_fiscale"), QStringLiteral("Cod. Fisc. / P. I.V.A.:")},
            {4, QStringLiteral("telefono"), QStringLiteral("Telefono:")},
            {5, QStringLiteral("fax"), QStringLiteral("FAX:")},
            {6, QStringLiteral("e-mail"), QStringLiteral("E-Mail:")},
        }};
    return k;
}

QString codeTakenMessage(Anagrafe which, qint64 shown, qint64 stored)
{
    // Example: (Fornitori, 12, 13) gives "El codigo 12 ya fue usado en otro puesto: el proveedor
    // se registro con el codigo 13".
    return QStringLiteral("El codigo ") + QString::number(shown) + QStringLiteral(" ya fue usado en otro puesto: ")
           + (which == Anagrafe::Clienti ? QStringLiteral("el cliente") : QStringLiteral("el proveedor"))
           + QStringLiteral(" se registro con el codigo ") + QString::number(stored);
}

QString cutTo50(const QString &text)
{
    // A 60-character text comes back as its first 50; a text of 50 or fewer is returned as is.
    return text.size() > 50 ? text.left(50) : text;
}

QString discountOnLeave(const QString &text)
{
    // "" and "abc" both become "0"; a numeric text is returned unchanged, not reformatted.
    if (text.isEmpty() || !Regional::isNumeric(text))
        return QStringLiteral("0");
    return text;
}

bool emailAccepted(const QString &text)
{
    // Only the presence of an at sign is checked: "a@" passes, "x.y" fails, and an empty text
    // passes so the field may stay blank.
    return text.isEmpty() || text.contains(QLatin1Char('@'));
}

QString emailMessage(Anagrafe which, const QString &email)
{
    // Both suffixes begin with a space, which separates them from the trimmed address.
    return email.trimmed()
           + (which == Anagrafe::Clienti ? QStringLiteral(" E-mail non valida") : QStringLiteral(" no es E-mail valida"));
}

PrintJob supplierArticlesJob(const Context &ctx, const QString &codeText)
{
    PrintJob job;
    job.destination = 1;
    // The euro flag picks the report file, and ctx.path resolves it.
    job.reportFile = ctx.path(ctx.Usa_euro ? QStringLiteral("list_for_e.rpt") : QStringLiteral("list_for.rpt"));
    // Example: code text "15" gives "{fornitori.cod_for}=15"; a non-numeric text leaves the
    // formula ending at "=".
    job.selectionFormula = QStringLiteral("{fornitori.cod_for}=")
                           + (Regional::isNumeric(codeText) ? codeText : QString());
    return job;
}

} // namespace mercalo::masterdata
