#include "masterdata/Listino.h"

#include "store/Regional.h"
#include "store/Solvara.h"

namespace mercalo::masterdata {

namespace {

// A code field's text as a whole number: blanks around it allowed, decimals read as the
// locale does. Empty optional when the text is no number.
std::optional<double> codeOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);   // number text (decimal point) as written by the window
    if (ok) return d;
    return Regional::valueReading(t);
}

} // namespace

void Aggiorna_fornitori(Database &db, const QString &codFor, const QString &codArt)
{
    if (codFor.isEmpty()) return;
    const auto f = codeOf(Null_a_default(codFor, 2).toString());
    const auto a = codeOf(Null_a_default(codArt, 2).toString());
    if (!f || !a) return;
    // Values bound, never joined: the texts come from the window's fields.
    db.executeNative(QStringLiteral("INSERT INTO for_art (cod_for, cod_art) SELECT ?, ? "
                                    "WHERE NOT EXISTS (SELECT 1 FROM for_art WHERE cod_for = ? AND cod_art = ?)"),
                     {qint64(*f), qint64(*a), qint64(*f), qint64(*a)});
}

void moveSupplierLinks(Database &db, const QList<qint64> &suppliers, qint64 from, qint64 to)
{
    if (suppliers.isEmpty() || from == to) return;
    db.beginTransaction();
    try {
        for (qint64 f : suppliers) {
            db.executeNative(QStringLiteral("INSERT INTO for_art (cod_for, cod_art) SELECT ?, ? "
                                            "WHERE NOT EXISTS (SELECT 1 FROM for_art WHERE cod_for = ? AND cod_art = ?)"),
                             {f, to, f, to});
            db.executeNative(QStringLiteral("DELETE FROM for_art WHERE cod_for = ? AND cod_art = ? "
                                            "AND NOT EXISTS (SELECT 1 FROM magazzino WHERE cod_art = ? AND cod_for = ?)"),
                             {f, from, from, f});
        }
        db.commit();
    } catch (const DbError &) {
        try { db.rollback(); } catch (const DbError &) {}
        throw;
    }
}

void Ricalcola_prezzi(Database &db, double code, double rate)
{
    // The same arithmetic as Scorporo_iva (gross / (100 + rate) * 100), in the engine, so the
    // stored doubles are the ones the helper gives. Prices with VAT that are no number keep
    // the net price they had.
    // (On PostgreSQL a price column holds numbers only: a price that is there is a number.)
    const QString isNumber = db.isPostgres() ? QStringLiteral("%1 IS NOT NULL") : QStringLiteral("typeof(%1) IN ('integer','real')");
    db.executeNative(QStringLiteral(
        "UPDATE magazzino SET "
        "prezzo_vendita = CASE WHEN %1 "
        "  THEN prezzo_vendita_iva / (100.0 + ?) * 100.0 ELSE prezzo_vendita END, "
        "prezzo_vendita_e = CASE WHEN %2 "
        "  THEN prezzo_vendita_iva_e / (100.0 + ?) * 100.0 ELSE prezzo_vendita_e END "
        "WHERE aliquota = ?").arg(isNumber.arg(QLatin1String("prezzo_vendita_iva")), isNumber.arg(QLatin1String("prezzo_vendita_iva_e"))),
        {rate, rate, code});
}

double wholeReading(const QString &text)
{
    const double v = Regional::valueReading(text).value_or(Regional::leadingReading(text));
    return Regional::leadingReading(Regional::formatMask(v, QStringLiteral("############0.00")));
}

std::optional<double> valueOrZero(const QString &text)
{
    if (text.isEmpty()) return 0.0;
    return Regional::valueReading(text);
}

} // namespace mercalo::masterdata
