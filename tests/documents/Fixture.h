/*
 * Builds a small shop database for the document tests and gives helpers to insert articles,
 * register ticket lines and delivery notes, and to post a DocumentForm. A test makes a
 * DocumentShop, adds articles, takes a form from form(), adds lines with addLine and then calls
 * post. post opens a new ArticleSnapshot each time, so the posting sees the articles as they are
 * at that moment. The snapshot is held in `articles` and outlives the posting call.
 */
#pragma once
// A small shop for the document tests: two VAT rates, the shop's own row, three customers and
// helpers to add articles, register tickets and delivery notes.
#include "documents/DocumentLine.h"
#include "documents/DocumentPosting.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <memory>

namespace mercalo::test {

class DocumentShop {
public:
    explicit DocumentShop(QDate today = QDate(2026, 12, 13)) : shop(today)
    {
        // VAT rate code 1 is 16 % and code 2 is 7 %. article() uses code 1 unless it is told
        // otherwise.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 16)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7)"));
        // The doubled quote is SQL escaping, so the shop's name is stored as TIENDA D'ORO, which
        // the PDF tests look for.
        shop.exec(QStringLiteral("update generale set nome='TIENDA D''ORO', indirizzo='CALLE MAYOR 1', citta='MADRID', "
                                 "cod_fisc='B123' where cod_gen=1"));
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome, indirizzo, citta, cod_fiscale, sconto) "
                                 "values (1, 'ROSSI MARIO', 'VIA ROMA 2', 'TOLEDO', 'X1', 5)"));
        // Customer 2 has quotes in the name and address and an empty fiscal code. Customer 3 has
        // only a name, so she has no discount of her own.
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome, indirizzo, citta, cod_fiscale, sconto) "
                                 "values (2, 'D''ANGELO LUIS', 'PLAZA D''ESPANA', 'AVILA', '', 10)"));
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (3, 'ROSALES ANA')"));
        // Amounts are in euro unless a test sets this to false for pesetas.
        shop.ctx.Usa_euro = true;
    }

    TestShop shop;
    std::unique_ptr<documents::ArticleSnapshot> articles;

    Context &ctx() { return shop.ctx; }
    QVariant value(const QString &statement) { return shop.value(statement); }
    // Numbers read back go through Regional::toNumber, so tests compare them as doubles.
    double number(const QString &statement) { return Regional::toNumber(shop.value(statement)); }

    // An article with net prices pv (pesetas) and pve (euro); 16 % VAT on top for the prices with VAT.
    int article(const QString &codbar, const QString &nome, double pv, double pve, bool offerta = false,
                const QString &sconto = QStringLiteral("Null"), double giacenza = 10, double previsto = 20, int aliquota = 1)
    {
        // The new code is one above the highest code in magazzino, so articles get codes in the
        // order they are added.
        const int code = int(number(QStringLiteral("select max(cod_art) from magazzino"))) + 1;
        // The prices with VAT are the net prices times 1.16, so pv 100 gives 116. `sconto` is put
        // in as raw SQL text: the default "Null" leaves the column null, and "10" stores a number.
        shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_e, "
                                 "prezzo_vendita_iva, prezzo_vendita_iva_e, aliquota, sconto, offerta, giacenza, previsto, integrazione) values (")
                  + Regional::numberText(code) + QLatin1Char(',') + dialect::quoted(codbar) + QLatin1Char(',') + dialect::quoted(nome)
                  + QStringLiteral(", 'MAKER',") + Regional::numberText(pv) + QLatin1Char(',') + Regional::numberText(pve)
                  + QLatin1Char(',') + Regional::numberText(pv * 1.16) + QLatin1Char(',') + Regional::numberText(pve * 1.16)
                  + QLatin1Char(',') + Regional::numberText(aliquota) + QLatin1Char(',') + sconto + QLatin1Char(',')
                  + (offerta ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(',') + Regional::numberText(giacenza)
                  + QLatin1Char(',') + Regional::numberText(previsto) + QStringLiteral(", 0)"));
        return code;
    }

    // One register line of a ticket.
    void ticketLine(int id, const QString &reg, int ticket, const QString &date, int codArt, double quanti = 1,
                    const QString &flagFat = QStringLiteral("Null"))
    {
        // Every line has unit price 100 (0.6 in euro), VAT 16, no discount and total 100. `date`
        // fills %3 and `reg` fills %4. `flagFat` is raw SQL, and the default leaves flag_fat null;
        // after a ticket invoice, the tests find the invoice's number there.
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo, prezzo_e, "
                                 "iva, sconto, ptot, ptot_e, flag_fat) values (%1, %2, datevalue('%3'), '%4', %5, 'X', %6, 100, 0.6, 16, 0, 100, 0.6, %7)")
                      .arg(id).arg(ticket).arg(date, reg).arg(codArt).arg(quanti).arg(flagFat));
    }

    void deliveryNote(int number, const QString &date, int codSco = 1)
    {
        // The note is stored with flag_reg 'F', flag_fat 0 and fixed sender, receiver and
        // transport columns; only the number, ticket code and date vary.
        shop.exec(QStringLiteral("insert into new_ddt (cod_ddt, cod_sco, data_ddt, flag_reg, flag_fat, nome_p, indirizzo_p, citta_p, "
                                 "cod_fisc_p, nome_c, indirizzo_c, citta_c, cod_fisc_c, mezzo, mezzo2, vettore, luogo_dest, n_colli, "
                                 "peso, porto, pagamento) values (%1, %2, datevalue('%3'), 'F', 0, 'TIENDA', 'CALLE', 'MADRID', 'B123', "
                                 "'ROSSI MARIO', 'VIA ROMA 2', 'TOLEDO', 'X1', 'Cesionario', 'Cesionario', ' ', 'IDEM', '3', '12', "
                                 "'FRANCO', 'CONTADO')")
                      .arg(number).arg(codSco).arg(date));
    }

    documents::DocumentForm form(documents::DocumentKind kind)
    {
        documents::DocumentForm f;
        f.kind = kind;
        // Number, date and customer ROSSI MARIO, code 1, are preset. Tests override the customer
        // or number where they need to.
        f.number = QStringLiteral("7");
        f.date = Regional::formatDate(shop.clock.today());
        f.customerName = QStringLiteral("ROSSI MARIO");
        f.customerCode = QStringLiteral("1");
        // Eleven empty transport entries, one for each of the window's boxes Text8(0) to
        // Text8(10). Tests then set single entries by index, for example [10] for the payment.
        for (int i = 0; i < 11; ++i)
            f.transport << QString();
        // Cesionario is the transport choice the window also starts with.
        f.transportBy = QStringLiteral("Cesionario");
        return f;
    }

    void addLine(documents::DocumentForm &f, const QString &quantity, int codArt)
    {
        // The line text carries a placeholder name and unit prices of 1. The article code is
        // stored beside it.
        f.lines.append({documents::documentLineText(quantity, QStringLiteral("ARTICLE"), 1, 1), codArt});
    }

    documents::PostingResult post(documents::DocumentForm &f)
    {
        // A new snapshot is taken and kept alive in the member, because DocumentPosting holds a
        // reference to it for the posting.
        articles = std::make_unique<documents::ArticleSnapshot>(shop.db());
        documents::DocumentPosting posting(shop.ctx, *articles);
        return posting.post(f);
    }
};

} // namespace mercalo::test
