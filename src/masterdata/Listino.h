#pragma once
// Article prices and links without widgets: the supplier-article link written after every
// save, the re-pricing of the articles of one VAT rate, and the price derivations of the
// article register.
#include "store/Database.h"

#include <QList>
#include <QString>
#include <optional>

namespace mercalo::masterdata {

// Adds the link (supplier, article) to for_art. `codFor` and `codArt` are the texts of the
// hidden supplier and article code fields. Nothing happens when `codFor` is empty or when
// either text is not a number. A pair already stored is not stored again (the window must go
// on either way, and the supplier history lists a supplier once per row). Throws DbError.
void Aggiorna_fornitori(Database &db, const QString &codFor, const QString &codArt);

// The links an article being typed got under the code its window showed, for the suppliers
// entered meanwhile, follow it to the code it was stored with (another PC had taken the shown
// one): each pair is linked to `to`; the pair of `from` goes unless the article stored under
// `from` (the other PC's) has that supplier. One transaction. Throws DbError.
void moveSupplierLinks(Database &db, const QList<qint64> &suppliers, qint64 from, qint64 to);

// Re-prices every article of rate `code`: prezzo_vendita and prezzo_vendita_e become the
// prices with VAT without the new `rate`, unrounded. One statement. An article whose price
// with VAT is empty (or not a number) keeps its net price. Throws DbError.
void Ricalcola_prezzi(Database &db, double code, double rate);

// The pieces of the price derivations.
// W: the leading reading of the amount formatted "############0.00" (with the decimal
// comma: the whole pesetas of the amount rounded to cents). Empty text counts as 0.
double wholeReading(const QString &text);
// V: the value reading, an empty text counting as 0; no value for a text that is not a number.
std::optional<double> valueOrZero(const QString &text);

} // namespace mercalo::masterdata
