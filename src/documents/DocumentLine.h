#pragma once
// One line of a hand-entered document: its text in the entry window's list, the quantity read
// back from it, and the prices and discount it is stored with.
#include <QString>
#include <QVariant>
#include <optional>

namespace mercalo::documents {

// The widest quantity text a line holds: the quantity must stay readable in the first four
// characters.
constexpr int kQuantityWidth = 4;

// The 38-character line: quantity (4), name cut to 16, blanks, pesetas price with VAT ending in
// column 31, blanks, euro price with VAT ending in column 38. Amounts that do not fit their
// columns keep one blank before them instead of overrunning the field before.
QString documentLineText(const QString &quantityText, const QString &nome, double prezzoIva, double prezzoIvaE);

// A typed quantity: a number with a decimal comma or a decimal point ("1,5" and "1.5" are one
// and a half; four characters leave no room for thousands). Empty when it is not a number.
std::optional<double> quantityValue(const QString &text);

// The quantity of a line: the number in its first four characters (as `quantityValue`).
std::optional<double> lineQuantity(const QString &lineText);

// Unit prices without VAT and the mark of a stored line. With more than two pieces of an
// article on offer every third piece is free: the average price of the pieces, plus one peseta
// on the pesetas price.
struct LinePrice {
    double prezzo = 0;    // pesetas
    double prezzoE = 0;   // euro
    QString mark;         // " 3X2" when the offer applies
};
LinePrice priceLine(double quantity, bool offerta, double prezzoVendita, double prezzoVenditaE);

// The discount recorded with a line: the larger of the customer's and the article's percentage
// (Null and empty count as 0).
double lineDiscount(const QVariant &customerSconto, const QVariant &articleSconto);

} // namespace mercalo::documents
