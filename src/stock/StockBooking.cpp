#include "stock/StockBooking.h"

#include "store/DbError.h"
#include "store/Regional.h"
#include "store/Solvara.h"

namespace mercalo::stock {

namespace {

bool isEmpty(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Null or empty counts as 0, as the reorder rule reads it.
double number(const QVariant &v)
{
    return Regional::toNumber(Null_a_default(v, 1));
}

} // namespace

BookingResult bookStock(Context &ctx, const QVariantHash &gridRow, const QString &quantityText)
{
    BookingResult result;
    Database &db = ctx.db();
    // One commit for the whole booking instead of one per statement. A step that fails still
    // fails alone: the engine takes back only that statement.
    const bool ownTransaction = !db.inTransaction();
    if (ownTransaction) {
        try { db.beginTransaction(); } catch (const DbError &) {}
    }
    struct Finish {
        Database &db;
        bool own;
        ~Finish()
        {
            if (!own || !db.inTransaction()) return;
            try { db.commit(); } catch (const DbError &) { try { db.rollback(); } catch (const DbError &) {} }
        }
    } finish{db, ownTransaction};

    // 1. The safety stock a new row gets.
    double safetyStock = 0;
    try {
        safetyStock = safetyStockDefault(db.firstField(QStringLiteral("select sottoscrta from generale where cod_gen=1")));
    } catch (const DbError &) {
    }

    // 2. The quantity: the leading number of the text, nothing gives 0.
    const double q = Regional::leadingReading(quantityText);
    result.quantity = q;

    // Without a current article (none, or one without a code) every step that needs it fails,
    // so nothing is written.
    const QVariant code = gridRow.value(QStringLiteral("cod_art"));
    if (isEmpty(code))
        return result;
    const double codeValue = Regional::toNumber(code);
    const QString codeText = Regional::numberText(codeValue);

    // 3. The article's row. Opening the record set on that one row finds the same first row
    // as a search over the whole table, without reading every row's key.
    std::unique_ptr<Recordset> rs;
    try {
        rs = db.openRecordset(QStringLiteral("select * from magazzino where cod_art=") + codeText, dbOpenDynaset);
    } catch (const DbError &) {
        rs.reset();
    }

    if (rs && !rs->eof()) {
        // 4. Load or unload; the reorder quantity follows when a wanted stock is set.
        // Single statements on the stored stock, never a value read earlier: a ticket closed
        // meanwhile on another PC is not undone.
        try {
            addToStock(db, codeValue, q);
            result.stockUpdated = true;
        } catch (const DbError &) {
        }
    } else if (rs) {
        // 5. The row is gone (deleted since the grid read it): make it again from the grid's row.
        try {
            rs->addNew();
            for (const char *column : {"cod_art", "nome", "descrizione", "prezzo_vendita", "prezzo_acquisto", "aliquota"}) {
                const QString name = QString::fromLatin1(column);
                rs->setField(name, gridRow.value(name));
            }
            rs->setField(QStringLiteral("giacenza"), q);
            rs->setField(QStringLiteral("sottoscorta"), safetyStock);
            rs->update();
            result.rowAdded = true;
        } catch (const DbError &) {
            rs->cancelUpdate();
        }
    }

    // 6. The article's VAT rate from the start-up snapshot. A code no rate has counts as 0 %:
    // the value is then recorded without VAT rather than with another article's rate.
    double vat = 0;
    const QVariant rateCode = gridRow.value(QStringLiteral("aliquota"));
    if (ctx.Elenco_aliquote && !isEmpty(rateCode)) {
        try {
            ctx.Elenco_aliquote->findFirst(QStringLiteral("cod_aliquota=") + Regional::numberText(Regional::toNumber(rateCode)));
            if (!ctx.Elenco_aliquote->noMatch())
                vat = number(ctx.Elenco_aliquote->field(QStringLiteral("iva")));
        } catch (const DbError &) {
        }
    }

    // 7. The movement with its VAT-inclusive value in both currencies.
    const double price = number(gridRow.value(QStringLiteral("prezzo_acquisto")));
    const double priceEuro = number(gridRow.value(QStringLiteral("prezzo_acquisto_e")));
    try {
        Scrivi_acquisto(db, ctx.today(), codeValue, q, q * (price + price * vat / 100.0),
                        q * (priceEuro + priceEuro * vat / 100.0));
        result.purchaseWritten = true;
    } catch (const DbError &) {
    }

    // 8. (The record set closes here; the window refreshes the grid.)
    return result;
}

} // namespace mercalo::stock
