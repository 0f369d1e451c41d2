/*
 * Builds an article's supplier history from three snapshot recordsets: magazzino filtered by name
 * prefix, the whole fornitori table, and the for_art links of the article's code. supplierHistory
 * fills found and articleName first, then the current supplier line, then the linked suppliers. It
 * returns with found false as soon as no article matches. currentSupplierLine formats the two
 * purchase prices through masks, and supplierFilter gives the supplier window's record source.
 */
#include "masterdata/FornitoriArticoli.h"

#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

namespace mercalo::masterdata {

namespace {

QString masked(const QVariant &value, const QString &mask)
{
    // A Null or invalid price yields empty text, so nothing follows "Lire:" or "Euro:" instead of
    // a 0.
    if (value.isNull() || !value.isValid()) return QString();
    return Regional::formatMask(Regional::toNumber(value), mask);
}

QString trimmedText(const QVariant &value)
{
    return Null_a_default(value, 0).toString().trimmed();
}

} // namespace

QString currentSupplierLine(const QString &name, const QVariant &lire, const QVariant &euro)
{
    return name.trimmed() + QStringLiteral("  Lire:") + masked(lire, QStringLiteral("###,###,###,##0"))
           + QStringLiteral("   Euro:") + masked(euro, QStringLiteral("###,###,###,##0.##"));
}

SupplierHistory supplierHistory(Database &db, const QString &prefix)
{
    SupplierHistory h;
    // Example: prefix "PAN" gives nome like the quoted "PAN*"; the same condition filters the
    // query and drives findFirst.
    const QString like = QStringLiteral("nome like ") + dialect::quoted(prefix + QLatin1Char('*'));
    // The supplier table is opened once and searched with findFirst for each code, both for the
    // current supplier and for every link.
    auto suppliers = db.openRecordset(QStringLiteral("select * from fornitori"), dbOpenSnapshot);
    auto articles = db.openRecordset(
        QStringLiteral("select cod_art,cod_for,nome,prezzo_acquisto, prezzo_acquisto_e from magazzino where ") + like,
        dbOpenSnapshot);
    articles->findFirst(like);
    if (articles->noMatch())
        return h;
    h.found = true;
    h.articleName = trimmedText(articles->field(QStringLiteral("nome")));

    // Only a positive code is looked up; 0 or below leaves currentSupplier empty.
    const double current = Regional::toNumber(articles->field(QStringLiteral("cod_for")));
    if (current > 0) {
        suppliers->findFirst(QStringLiteral("cod_for=") + Regional::numberText(current));
        if (!suppliers->noMatch())
            h.currentSupplier = currentSupplierLine(trimmedText(suppliers->field(QStringLiteral("nome"))),
                                                    articles->field(QStringLiteral("prezzo_acquisto")),
                                                    articles->field(QStringLiteral("prezzo_acquisto_e")));
    }

    const double codArt = Regional::toNumber(articles->field(QStringLiteral("cod_art")));
    // The links come from the matched article's cod_art; the cod_for>0 criterion skips zero codes,
    // and every matching link appends one entry, repeats included, when its supplier exists.
    auto links = db.openRecordset(QStringLiteral("select * from for_art where cod_art=") + Regional::numberText(codArt),
                                  dbOpenSnapshot);
    const QString positive = QStringLiteral("cod_for>0");
    for (links->findFirst(positive); !links->noMatch(); links->findNext(positive)) {
        const double codFor = Regional::toNumber(links->field(QStringLiteral("cod_for")));
        suppliers->findFirst(QStringLiteral("cod_for=") + Regional::numberText(codFor));
        if (!suppliers->noMatch())
            h.suppliers.append({int(codFor), trimmedText(suppliers->field(QStringLiteral("nome")))});
    }
    return h;
}

QString supplierFilter(int codFor)
{
    return QStringLiteral("select * from fornitori where cod_for=") + Regional::numberText(codFor);
}

} // namespace mercalo::masterdata
