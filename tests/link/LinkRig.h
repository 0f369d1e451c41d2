/*
 * Builds the fixture the link tests share: a test shop with three VAT rates (codes 0, 1 and 2 at
 * 0, 21 and 10 percent), two in-memory register lines attached to registers A and B, and a
 * RegisterLink started in RK40 or RK80 mode. Helpers add articles with every price column and
 * count the recorded sale lines. Free functions build the frames registers send and strip the
 * envelope from the PC's replies, so tests can compare payloads directly.
 */
#pragma once
// A shop with VAT rates, two fake register lines and the link between them.
#include "FakeLine.h"
#include "link/Frames.h"
#include "link/RegisterLink.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "support/TestShop.h"

namespace mercalo::link::test {

// Member order matters: shop and both lines are built before link, which takes shop.ctx, and they
// are destroyed after it.
struct LinkRig {
    mercalo::test::TestShop shop;
    FakeLine a, b;
    RegisterLink link{shop.ctx};

    // The engine defaults to the current one; the shop starts on a fixed day, which the robustness
    // test checks every recorded line against.
    explicit LinkRig(bool rk40 = true, mercalo::test::Engine engine = mercalo::test::currentEngine())
        : shop(QDate(2026, 12, 13), engine)
    {
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (0, 0)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        // openRates is called only once all three rates exist in aliquote.
        shop.openRates();
        shop.ctx.Cassa_rk40 = rk40;
        link.setLine(Cassa::A, &a);
        link.setLine(Cassa::B, &b);
        // The rk40 flag both sets ctx.Cassa_rk40 and chooses which of the two start calls runs.
        if (rk40) link.Avvio_rk40(); else link.Avvio_rk80();
    }

    FakeLine &line(Cassa c) { return c == Cassa::A ? a : b; }

    // An article with every price column given.
    int article(const QString &codbar, const QString &nome, double pv, double pvi, double pve, double pvie,
                int aliquota = 1, bool offerta = false, double sconto = 0, const QString &descr = QStringLiteral("PRODUCER"))
    {
        // On an empty magazzino max()+1 is null, so the first article gets code 1 and each later
        // one the next free code.
        const int code = shop.value(QStringLiteral("select max(cod_art)+1 from magazzino")).isNull()
                             ? 1 : shop.value(QStringLiteral("select max(cod_art)+1 from magazzino")).toInt();
        // Numbers go through Regional::numberText and texts through dialect::quoted; stock,
        // expected and reorder quantity all start at 0.
        auto n = [](double v) { return Regional::numberText(v); };
        shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, "
                                 "prezzo_vendita_iva, prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, "
                                 "giacenza, previsto, integrazione) values (")
                  + n(code) + QLatin1Char(',') + dialect::quoted(codbar) + QLatin1Char(',') + dialect::quoted(nome)
                  + QLatin1Char(',') + dialect::quoted(descr) + QLatin1Char(',') + n(pv) + QLatin1Char(',') + n(pvi)
                  + QLatin1Char(',') + n(pve) + QLatin1Char(',') + n(pvie) + QLatin1Char(',') + n(aliquota)
                  + QLatin1Char(',') + (offerta ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(',')
                  + n(sconto) + QStringLiteral(", 0, 0, 0)"));
        return code;
    }

    int lines() { return shop.value(QStringLiteral("select count(*) from scontrino")).toInt(); }
};

// Frames as the registers send them.
inline QByteArray itemFrame40(char tag, const QByteArray &barcode, const QByteArray &thousandths)
{
    // The payload is ten zeros and 'I', the barcode blank-padded or cut to 15 characters and the
    // quantity zero-padded or cut to 7, 33 characters in all; inside the frame 'I' sits at index
    // 13, the barcode at 14..28 and the quantity at 29..35.
    QByteArray p("0000000000I");
    p += barcode.leftJustified(15, ' ', true);
    p += thousandths.rightJustified(7, '0', true);
    return rk40::frame(tag, p);
}
// With the three envelope bytes in front, 'S' lands at index 13 and 'C' and 'T' at 17 and 18,
// where the dialogue looks for a close.
inline QByteArray closeFrame40(char tag) { return rk40::frame(tag, QByteArray("0000000000S000CT")); }
inline QByteArray command80(char tag, const QByteArray &payload) { return rk80::frame(tag, payload); }
inline QByteArray poll80(char tag) { return rk80::frame(tag, QByteArray("A")); }

// payload40 drops three bytes at each end; payload80 drops four in front and three behind, the
// 0x02 marker included.
inline QString payload40(const QByteArray &frame) { return fromLine(frame.mid(3, frame.size() - 6)); }
inline QString payload80(const QByteArray &frame) { return fromLine(frame.mid(4, frame.size() - 7)); }

} // namespace mercalo::link::test
