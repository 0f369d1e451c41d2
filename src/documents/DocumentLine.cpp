#include "documents/DocumentLine.h"

#include "store/Regional.h"
#include "store/Solvara.h"

#include <QRegularExpression>
#include <cmath>

namespace mercalo::documents {

namespace {
const QString kPriceMask = QStringLiteral("###,###,###,##0.00");
}

QString documentLineText(const QString &quantityText, const QString &nome, double prezzoIva, double prezzoIvaE)
{
    const QString name = nome.trimmed().left(16);
    const QString pesetas = Regional::formatMask(prezzoIva, kPriceMask);
    const QString euro = Regional::formatMask(prezzoIvaE, kPriceMask);
    QString line = quantityText.leftJustified(kQuantityWidth, QLatin1Char(' '));
    line += name + QLatin1Char(' ');
    line += QString(qMax(0, int((17 - name.size()) + (9 - pesetas.size()))), QLatin1Char(' '));
    line += pesetas;
    line += QString(qMax(1, int(7 - euro.size())), QLatin1Char(' '));
    line += euro;
    return line;
}

std::optional<double> quantityValue(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    static const QRegularExpression form(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!form.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

std::optional<double> lineQuantity(const QString &lineText)
{
    return quantityValue(lineText.left(kQuantityWidth));
}

LinePrice priceLine(double quantity, bool offerta, double prezzoVendita, double prezzoVenditaE)
{
    LinePrice p;
    if (quantity > 2 && offerta) {
        const double w = Regional::roundHalfEven(quantity);
        const double whole = std::floor(w / 3);
        const double rest = w - whole * 3;
        auto threeForTwo = [&](double price) { return whole * 2 * price + rest * price; };
        p.prezzo = threeForTwo(prezzoVendita) / quantity + 1;
        p.prezzoE = threeForTwo(prezzoVenditaE) / quantity;
        p.mark = QStringLiteral(" 3X2");
    } else {
        p.prezzo = prezzoVendita;
        p.prezzoE = prezzoVenditaE;
    }
    return p;
}

double lineDiscount(const QVariant &customerSconto, const QVariant &articleSconto)
{
    double d = 0;
    const double customer = Regional::toNumber(Null_a_default(customerSconto, 1));
    if (customer > 0)
        d = customer;
    const double article = Regional::toNumber(articleSconto);
    if (article > d)
        d = article;
    return d;
}

} // namespace mercalo::documents
