#include "documents/DocumentPosting.h"

#include "documents/DocumentLine.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <cmath>

namespace mercalo::documents {

namespace {

QString num(double v) { return Regional::numberText(v); }
QString q(const QString &text) { return dialect::quoted(text); }

// A #...# literal, month first, with the full year: a two-digit year would turn 2030 and
// later into the 1930s.
QString hashDate(const QDate &d) { return QLatin1Char('#') + d.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('#'); }

// A whole number typed or proposed in a box; empty for anything else.
std::optional<double> wholeNumber(const QString &text)
{
    const auto v = Regional::valueReading(text);
    if (!v || *v != std::floor(*v) || std::fabs(*v) > 2147483647.0)
        return std::nullopt;
    return v;
}

QString blankIfMissing(const QVariant &v)
{
    const QVariant d = Null_a_default(v, 2);
    if (d.typeId() == QMetaType::QDate)
        return Regional::formatDate(d.toDate());
    return d.toString();
}

QString transportField(const DocumentForm &f, int index) { return f.transport.value(index); }

PostingResult refuse(const QString &message, FormField focus)
{
    PostingResult r;
    r.message = message;
    r.focus = focus;
    return r;
}

const QString kShopColumns = QStringLiteral("nome_p,indirizzo_p,citta_p,cod_fisc_p,nome_c,indirizzo_c,citta_c,cod_fisc_c");

QString partyValues(const auto &shop, const auto &customer)
{
    return q(shop.nome) + QStringLiteral(", ") + q(shop.indirizzo) + QStringLiteral(", ") + q(shop.citta)
           + QStringLiteral(", ") + q(shop.codFisc) + QStringLiteral(", ") + q(customer.nome) + QStringLiteral(", ")
           + q(customer.indirizzo) + QStringLiteral(", ") + q(customer.citta) + QStringLiteral(", ") + q(customer.codFisc);
}

QString yearStart(const QDate &today) { return QStringLiteral("datevalue('01/01/") + QString::number(today.year()) + QStringLiteral("')"); }

} // namespace

int DocumentPosting::takeNumber(bool deliveryNote, double proposed)
{
    // Called after lockForNumbering: no other PC numbers a document of this series until the
    // posting commits. The window's number stands while no document of the year has it; when
    // another PC took it meanwhile, the next free one (the user is told).
    Database &db = m_ctx.db();
    const QString table = deliveryNote ? QStringLiteral("new_ddt") : QStringLiteral("new_fattura");
    const QString column = deliveryNote ? QStringLiteral("cod_ddt") : QStringLiteral("cod_fat");
    const QString dateColumn = deliveryNote ? QStringLiteral("data_ddt") : QStringLiteral("data_fat");
    const double taken = Regional::toNumber(db.firstField(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ")
                                                          + column + QLatin1Char('=') + num(proposed) + QStringLiteral(" and ")
                                                          + dateColumn + QStringLiteral(">=") + yearStart(m_ctx.today())));
    if (taken == 0)
        return int(proposed);
    // Prossimo_dell_anno gives 1 on a failure, which must not pass for a free number here.
    const QVariant max = db.firstField(QStringLiteral("select max ( ") + column + QStringLiteral(" ) + 1  from ") + table
                                       + QStringLiteral(" where ") + dateColumn + QStringLiteral(">=") + yearStart(m_ctx.today()));
    // When the number is taken, the next one after this year's highest is used: if this year holds
    // 1 to 20 and 15 was proposed, the document gets 21.
    return max.isNull() ? int(proposed) : int(Regional::toNumber(max));
}

void DocumentPosting::tellNumber(bool deliveryNote, double proposed, int posted)
{
    // Nothing is said when the document kept the number the window proposed.
    if (posted == int(proposed))
        return;
    m_ctx.messages->inform(QStringLiteral("El N° ") + QString::number(qint64(proposed))
                           + QStringLiteral(" ya fue usado en otro puesto: ")
                           + (deliveryNote ? QStringLiteral("el D.d.t. se registro con el N° ")
                                           : QStringLiteral("la factura se registro con el N° "))
                           + QString::number(posted));
}

DocumentPosting::DocumentPosting(Context &ctx, ArticleSnapshot &articles) : m_ctx(ctx), m_articles(articles) {}

PostingResult DocumentPosting::post(DocumentForm &form)
{
    const PostingResult r = postChecked(form);
    // A refusal is shown only now: no transaction is open.
    if (!r.posted && !r.message.isEmpty())
        m_ctx.messages->inform(r.message);
    return r;
}

PostingResult DocumentPosting::postChecked(DocumentForm &form)
{
    // transportField reads fixed slots 0 to 10, and postTypedDocument later assigns
    // form.transport[9]; padding to 11 entries makes that assignment valid for a shorter list.
    while (form.transport.size() < 11)
        form.transport << QString();
    try {
        // An invoice for a delivery note copies both parties from the note itself, so it skips the
        // customer and shop reads below.
        if (form.kind == DocumentKind::DdtInvoice)
            return postDdtInvoice(form);

        // A. Customer and shop.
        if (m_ctx.Cliente_nuovo > 0)
            form.customerCode = num(m_ctx.Cliente_nuovo);
        // The customer code must be a whole number; a code that is not leaves found false and ends
        // in the "Cliente no existiente" refusal.
        Party customer, shop;
        bool found = false;
        if (const auto code = wholeNumber(form.customerCode)) {
            auto rs = m_ctx.db().openRecordset(QStringLiteral("select * from clienti where cod_cli=") + num(*code), dbOpenSnapshot);
            // The recordset is already filtered by cod_cli, so findFirst with noMatch only tells
            // whether the customer exists.
            rs->findFirst(QStringLiteral("cod_cli=") + num(*code));
            if (!rs->noMatch()) {
                found = true;
                customer = {blankIfMissing(rs->field(QStringLiteral("nome"))), blankIfMissing(rs->field(QStringLiteral("indirizzo"))),
                            blankIfMissing(rs->field(QStringLiteral("citta"))), blankIfMissing(rs->field(QStringLiteral("cod_fiscale"))),
                            rs->field(QStringLiteral("sconto"))};
            }
        }
        {
            // The shop's data come from row cod_gen=1; when that row is missing, every shop field
            // is built from a null value.
            auto rs = m_ctx.db().openRecordset(QStringLiteral("select * from generale where cod_gen=1"), dbOpenSnapshot);
            const bool has = !rs->eof();
            auto f = [&](const char *c) { return blankIfMissing(has ? rs->field(QString::fromLatin1(c)) : QVariant()); };
            shop = {f("nome"), f("indirizzo"), f("citta"), f("cod_fisc"), QVariant()};
        }
        if (!found)
            return refuse(QStringLiteral("Cliente no existiente"), FormField::Text6);

        if (form.kind == DocumentKind::TicketInvoice)
            return postTicketInvoice(form, customer, shop);
        return postTypedDocument(form, customer, shop);
    } catch (const DbError &e) {
        // A read for the checks failed: nothing has been written.
        return refusedWrite(e.text());
    }
}

PostingResult DocumentPosting::postTypedDocument(DocumentForm &form, const Party &customer, const Party &shop)
{
    const bool note = form.kind == DocumentKind::DeliveryNote;
    // Every refusal in this block comes before any write, so a refused form leaves the database
    // untouched.
    if (form.lines.isEmpty() || form.date.isEmpty() || form.customerName.isEmpty() || form.customerCode.isEmpty())
        return refuse(QStringLiteral("Incompledo!"), FormField::Text5);
    const auto date = Regional::parseDate(form.date);
    if (!date)
        return refuse(QStringLiteral("Fecha no valida!"), FormField::Text5);
    const auto number = wholeNumber(form.number);
    if (!number)
        return refuse(QStringLiteral("Incompledo!"), FormField::Text5);
    std::optional<QDate> pickUp;
    // A pick-up date is read only for a delivery note and only when slot 6 holds text; an empty
    // slot is stored as Null.
    if (note && !transportField(form, 6).trimmed().isEmpty()) {
        pickUp = Regional::parseDate(transportField(form, 6));
        if (!pickUp)
            return refuse(QStringLiteral("Fecha no valida!"), FormField::Text8_6);
    }

    // Every line's article, rate, quantity and prices, from the last line to the first.
    QVector<PreparedLine> lines;
    // The rates table is opened once and searched for each line with findFirst.
    auto rates = m_ctx.db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
    // Working backwards, the last entered line is appended first, so it gets the lowest id_sco
    // when the lines are inserted.
    for (int i = int(form.lines.size()) - 1; i >= 0; --i) {
        const EnteredLine &entered = form.lines[i];
        const auto quantity = lineQuantity(entered.text);
        if (!quantity)
            return refuse(QStringLiteral("introducir numeros"), FormField::None);
        // Articles come from the ArticleSnapshot, so a line is stored with the name and prices the
        // article had when the entry window opened.
        const Article *article = m_articles.byCode(entered.articleCode);
        if (!article)
            return refuse(QStringLiteral("Articulo no existiente"), FormField::None);
        auto art = [&](const char *c) { return article->field(QString::fromLatin1(c)); };

        PreparedLine line;
        line.codArt = Regional::toNumber(art("cod_art"));
        line.quantity = *quantity;
        line.sconto = lineDiscount(customer.sconto, art("sconto"));
        rates->findFirst(QStringLiteral("cod_aliquota=") + num(Regional::toNumber(art("aliquota"))));
        // A rate missing from the table is recorded as 0 rather than another article's rate.
        line.iva = rates->noMatch() ? 0.0 : Regional::toNumber(rates->field(QStringLiteral("iva")));
        const LinePrice price = priceLine(*quantity, Regional::toNumber(art("offerta")) != 0,
                                          Regional::toNumber(art("prezzo_vendita")), Regional::toNumber(art("prezzo_vendita_e")));
        line.prezzo = price.prezzo;
        line.prezzoE = price.prezzoE;
        line.descrizione = Null_a_default(art("nome"), 0).toString() + QLatin1Char(' ')
                           + Null_a_default(art("descrizione"), 0).toString() + price.mark;
        lines.append(line);
    }
    // The rates recordset is released before writeAll opens the transaction.
    rates.reset();

    // A carrier sends the pick-up time and date to ora_rit and data_rit and its name to vettore;
    // any other means of transport uses ora_rit2 and data_rit2.
    const bool carrier = form.transportBy == QLatin1String("Transportador");
    const QString s5 = hashDate(*date);
    const QString pickUpLiteral = pickUp ? hashDate(*pickUp) : QStringLiteral("Null");

    int posted = 0;
    const auto refused = writeAll([&] {
        Database &db = m_ctx.db();
        // The line numbers and the document's number are taken here, as the one writer of these
        // tables: two PCs posting at the same moment get n and n + 1.
        db.lockForNumbering({QStringLiteral("scontrino"), note ? QStringLiteral("new_ddt") : QStringLiteral("new_fattura")});
        posted = takeNumber(note, *number);
        // The register-F number is the next one of the document's own date, so a document dated
        // another day never shares its lines (and their stock) with an earlier one.
        const int n = Prossimo_del_giorno(db, *date, QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                          QStringLiteral("data"), QStringLiteral(" and flag_reg='F'"));
        // id_sco starts at the next free code and grows by one per line, so with 3 lines and a
        // next code of 40 the rows get 40, 41 and 42.
        int id = Prossimo_codice(db, QStringLiteral("scontrino"), QStringLiteral("id_sco"));
        for (const PreparedLine &l : lines) {
            db.execute(QStringLiteral("insert into scontrino (id_sco,cod_sco,descrizione,quanti,iva,data,prezzo, sconto,prezzo_e,"
                                      "cod_art, flag_reg,ptot,ptot_e) values(")
                       + num(id) + QStringLiteral(", ") + num(n) + QStringLiteral(", ") + q(l.descrizione) + QLatin1Char(',')
                       + num(l.quantity) + QLatin1Char(',') + num(l.iva) + QStringLiteral(", ") + s5 + QStringLiteral(", ")
                       + num(l.prezzo) + QStringLiteral(", ") + num(l.sconto) + QStringLiteral(", ") + num(l.prezzoE)
                       + QStringLiteral(", ") + num(l.codArt) + QStringLiteral(", 'F',") + num(l.quantity * l.prezzo)
                       + QLatin1Char(',') + num(l.quantity * l.prezzoE) + QLatin1Char(')'));
            ++id;
        }

        if (!note) {
            db.execute(QStringLiteral("insert into new_fattura (cod_fat,cod_sco,") + kShopColumns
                       + QStringLiteral(",pagamento,data_fat,euro,colli,peso,porto, mezzo, flag_reg) values(") + num(posted)
                       + QStringLiteral(", ") + num(n) + QStringLiteral(", ") + partyValues(shop, customer) + QStringLiteral(", ")
                       + q(transportField(form, 10)) + QStringLiteral(", ") + s5 + QStringLiteral(", ")
                       + (m_ctx.Usa_euro ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral(", ")
                       + q(transportField(form, 7)) + QStringLiteral(", ") + q(transportField(form, 8)) + QStringLiteral(", ")
                       + q(transportField(form, 2)) + QStringLiteral(", ") + q(form.transportBy) + QStringLiteral(", 'F')"));
        } else {
            // An empty destination is stored as "IDEM". The pick-up literal is written twice, to
            // the chosen data_rit column and to the other one.
            const QString destination = transportField(form, 4).isEmpty() ? QStringLiteral("IDEM") : transportField(form, 4);
            const QString carrierName = carrier ? transportField(form, 9) : QStringLiteral(" ");
            const QString mezzo2 = carrier ? QStringLiteral(" ") : form.transportBy;
            const QString pickUpColumns = carrier ? QStringLiteral("ora_rit,data_rit") : QStringLiteral("ora_rit2,data_rit2");
            const QString otherDate = carrier ? QStringLiteral("data_rit2") : QStringLiteral("data_rit");
            db.execute(QStringLiteral("insert into new_ddt (cod_ddt,cod_sco,data_ddt,") + kShopColumns
                       + QStringLiteral(",mezzo,flag_fat,luogo_dest,est_beni,n_colli,peso,porto,vettore,") + pickUpColumns
                       + QStringLiteral(",annotazioni,cau_tra,mezzo2,pagamento, flag_reg, ") + otherDate + QStringLiteral(")  values(")
                       + num(posted) + QStringLiteral(", ") + num(n) + QStringLiteral(", ") + s5 + QStringLiteral(", ")
                       + partyValues(shop, customer) + QStringLiteral(", ") + q(form.transportBy) + QStringLiteral(", 0, ")
                       + q(destination) + QStringLiteral(", ") + q(transportField(form, 0)) + QStringLiteral(", ")
                       + q(transportField(form, 7)) + QStringLiteral(", ") + q(transportField(form, 8)) + QStringLiteral(", ")
                       + q(transportField(form, 2)) + QStringLiteral(", ") + q(carrierName) + QStringLiteral(", ")
                       + q(transportField(form, 5)) + QStringLiteral(", ") + pickUpLiteral + QStringLiteral(", ")
                       + q(transportField(form, 3)) + QStringLiteral(", ") + q(transportField(form, 1)) + QStringLiteral(", ")
                       + q(mezzo2) + QStringLiteral(", ") + q(transportField(form, 10)) + QStringLiteral(", 'F', ")
                       + pickUpLiteral + QLatin1Char(')'));
        }

        // Stock of the document's own lines, by article (the order in which every writer of
        // the stock takes its rows, so two PCs never wait for each other's).
        auto rs = db.openRecordset(QStringLiteral("select * from scontrino where data= datevalue('") + Regional::formatDate(*date)
                                       + QStringLiteral("') and cod_sco=") + num(n) + QStringLiteral(" and flag_reg='F' order by cod_art"),
                                   dbOpenDynaset);
        for (; !rs->eof(); rs->moveNext()) {
            const QString code = num(Regional::toNumber(Null_a_default(rs->field(QStringLiteral("cod_art")), 1)));
            // In brackets: a negative quantity must not make "--", a comment for the engine.
            db.execute(QStringLiteral("update magazzino set giacenza=giacenza - (")
                       + num(Regional::toNumber(rs->field(QStringLiteral("quanti")))) + QStringLiteral(") where cod_art=") + code);
            // integrazione is worked out after giacenza has changed, so it uses the new stock.
            db.execute(QStringLiteral("update magazzino set integrazione=previsto - giacenza where cod_art=") + code);
        }
        // The group number is kept so the delivery note report can select its rows by cod_sco.
        m_lineGroup = n;
    });
    // writeAll has already rolled back here: no line, document or stock change is stored.
    if (refused)
        return refusedWrite(*refused);

    tellNumber(note, *number, posted);
    form.number = QString::number(posted);
    if (!note)
        m_ctx.messages->inform(QStringLiteral(" Introducion Factura terminada"));
    else
        m_ctx.messages->inform(QStringLiteral(" Introducion D.d.t. terminada"));
    if (!carrier && note)
        form.transport[9] = QStringLiteral(" ");
    // An invoice is printed by its number and date; a delivery note is printed by its line group
    // and its date.
    if (!note)
        printInvoice(QStringLiteral("{new_fattura.cod_fat} =") + QString::number(posted), form.date);
    else
        print(QStringLiteral("ddt.rpt"), QStringLiteral("{new_ddt.cod_sco} =") + num(m_lineGroup)
                                             + QStringLiteral(" and {new_ddt.data_ddt} = date(") + Data_crystal(form.date) + QLatin1Char(')'));
    return done();
}

PostingResult DocumentPosting::postTicketInvoice(DocumentForm &form, const Party &customer, const Party &shop)
{
    if (form.sourceNumber.isEmpty())
        return refuse(QStringLiteral("introducir numero ticket"), FormField::Text9);
    const auto date = Regional::parseDate(form.date);
    if (!date)
        return refuse(QStringLiteral("Fecha no valida!"), FormField::Text5);
    const auto number = wholeNumber(form.number);
    if (!number)
        return refuse(QStringLiteral("Incompledo!"), FormField::Text5);
    const auto ticket = wholeNumber(form.sourceNumber);
    if (!ticket)
        return refuse(QStringLiteral("Numero ticket no existiente"), FormField::Text9);
    // Only the first character of the register letter is used; it is matched against flag_reg of
    // the ticket's lines.
    const QString letter = form.registerLetter.left(1);
    const QString s5 = hashDate(*date);

    // The recordset stays open into writeAll, where the line it found is marked as invoiced.
    auto rs = m_ctx.db().openRecordset(QStringLiteral("select flag_fat, cod_sco from scontrino where cod_sco=") + num(*ticket)
                                           + QStringLiteral(" and data= ") + s5 + QStringLiteral(" and flag_reg=") + q(letter),
                                       dbOpenDynaset);
    rs->findFirst(QStringLiteral("cod_sco=") + num(*ticket));
    if (rs->noMatch())
        return refuse(QStringLiteral("Numero ticket no existiente"), FormField::Text9);
    // flag_fat holds the number of the invoice a ticket went into; a value other than 0 means it
    // is already invoiced.
    if (Regional::toNumber(Null_a_default(rs->field(QStringLiteral("flag_fat")), 1)) != 0)
        return refuse(QStringLiteral("Ticket ya facturado"), FormField::Text9);

    int posted = 0;
    bool invoicedMeanwhile = false;
    const auto refused = writeAll([&] {
        Database &db = m_ctx.db();
        db.lockForNumbering({QStringLiteral("scontrino"), QStringLiteral("new_fattura")});
        // Another PC may have invoiced the ticket since it was read.
        if (Regional::toNumber(db.firstField(QStringLiteral("select count(*) from scontrino where cod_sco=") + num(*ticket)
                                             + QStringLiteral(" and data= ") + s5 + QStringLiteral(" and flag_reg=") + q(letter)
                                             + QStringLiteral(" and flag_fat<>0")))
            != 0) {
            invoicedMeanwhile = true;
            // Returning from the lambda lets writeAll commit a transaction with no writes; the
            // refusal is reported after the commit.
            return;
        }
        posted = takeNumber(false, *number);
        // The ticket number goes into both cod_sco and cod_sco2, and flag_reg takes the ticket's
        // register letter.
        m_ctx.db().execute(QStringLiteral("insert into new_fattura (cod_fat,cod_sco,") + kShopColumns
                           + QStringLiteral(",mezzo,colli,cod_sco2,data_fat,euro, flag_reg) values(") + num(posted)
                           + QStringLiteral(", ") + num(*ticket) + QStringLiteral(", ") + partyValues(shop, customer)
                           + QStringLiteral(", 'Destinatario', 'Visibile', ") + num(*ticket) + QStringLiteral(", ") + s5
                           + QStringLiteral(", ") + num(m_ctx.Usa_euro ? -1 : 0) + QStringLiteral(", ") + q(letter) + QLatin1Char(')'));
        // Only the ticket's first line carries the mark.
        rs->edit();
        rs->setField(QStringLiteral("flag_fat"), posted);
        rs->update();
    });
    if (refused)
        return refusedWrite(*refused);
    if (invoicedMeanwhile)
        return refuse(QStringLiteral("Ticket ya facturado"), FormField::Text9);

    tellNumber(false, *number, posted);
    form.number = QString::number(posted);
    printInvoice(QStringLiteral("{new_fattura.cod_fat} =") + QString::number(posted), form.date);
    return done();
}

PostingResult DocumentPosting::postDdtInvoice(DocumentForm &form)
{
    if (form.sourceNumber.isEmpty())
        return refuse(QStringLiteral("introducir numero D.d.t.!"), FormField::Text9);
    const auto date = Regional::parseDate(form.date);
    if (!date)
        return refuse(QStringLiteral("Fecha no valida!"), FormField::Text5);
    const auto number = wholeNumber(form.number);
    if (!number)
        return refuse(QStringLiteral("Incompledo!"), FormField::Text5);
    const auto ddtNumber = wholeNumber(form.sourceNumber);
    if (!ddtNumber)
        return refuse(QStringLiteral("Numero D.d.t. no existiente"), FormField::Text9);
    // The delivery note is looked up by its number among the notes dated in the year of the
    // invoice date.
    const QString year = QString::number(date->year());

    auto ddt = m_ctx.db().openRecordset(QStringLiteral("select * from new_ddt where cod_ddt=") + num(*ddtNumber)
                                            + QStringLiteral(" and data_ddt>=#01/01/") + year + QStringLiteral("# and data_ddt<=#31/12/")
                                            + year + QLatin1Char('#'),
                                        dbOpenDynaset);
    ddt->findFirst(QStringLiteral("cod_ddt=") + num(*ddtNumber));
    if (ddt->noMatch())
        return refuse(QStringLiteral("Numero D.d.t. no existiente"), FormField::Text9);
    if (Regional::toNumber(Null_a_default(ddt->field(QStringLiteral("flag_fat")), 1)) != 0)
        return refuse(QStringLiteral("D.d.t ya facturado"), FormField::Text9);
    const double codDdt = Regional::toNumber(ddt->field(QStringLiteral("cod_ddt")));

    int posted = 0;
    bool invoicedMeanwhile = false;
    const auto refused = writeAll([&] {
        Database &db = m_ctx.db();
        db.lockForNumbering({QStringLiteral("new_ddt"), QStringLiteral("new_fattura")});
        // Another PC may have invoiced the delivery note since it was read.
        if (Regional::toNumber(db.firstField(QStringLiteral("select count(*) from new_ddt where cod_ddt=") + num(*ddtNumber)
                                             + QStringLiteral(" and data_ddt>=#01/01/") + year + QStringLiteral("# and data_ddt<=#31/12/")
                                             + year + QStringLiteral("# and flag_fat<>0")))
            != 0) {
            invoicedMeanwhile = true;
            return;
        }
        posted = takeNumber(false, *number);
        // new_fattura is opened in full only to add one row through addNew.
        auto inv = m_ctx.db().openRecordset(QStringLiteral("select * from new_fattura"), dbOpenDynaset);
        inv->addNew();
        inv->setField(QStringLiteral("cod_fat"), posted);
        inv->setField(QStringLiteral("euro"), m_ctx.Usa_euro);
        // The parties, the transport details and the note's line group are copied from the
        // delivery note row; n_colli becomes colli.
        for (const char *c : {"cod_ddt", "cod_sco", "data_ddt", "mezzo", "pagamento", "porto", "peso", "nome_c", "nome_p",
                              "indirizzo_c", "indirizzo_p", "citta_c", "citta_p", "cod_fisc_c", "cod_fisc_p"}) {
            const QString column = QString::fromLatin1(c);
            inv->setField(column, ddt->field(column));
        }
        inv->setField(QStringLiteral("colli"), ddt->field(QStringLiteral("n_colli")));
        inv->setField(QStringLiteral("data_fat"), *date);
        inv->setField(QStringLiteral("flag_reg"), QStringLiteral("F"));
        inv->update();
        ddt->edit();
        ddt->setField(QStringLiteral("flag_fat"), posted);
        ddt->update();
    });
    if (refused)
        return refusedWrite(*refused);
    if (invoicedMeanwhile)
        return refuse(QStringLiteral("D.d.t ya facturado"), FormField::Text9);

    tellNumber(false, *number, posted);
    form.number = QString::number(posted);

    // The printout selects the invoice by the delivery note's number, together with the invoice
    // date.
    printInvoice(QStringLiteral("{new_fattura.cod_ddt} =") + num(codDdt), form.date);
    return done();
}

// Runs the writes in one transaction and returns empty on commit, or the error text. If
// beginTransaction fails, nothing is rolled back. A DbError or std::exception from the writes or
// the commit causes a rollback; if the rollback fails too, that failure is dropped so the first
// error's text is returned. Any other exception type is not caught.
std::optional<QString> DocumentPosting::writeAll(const std::function<void()> &writes)
{
    Database &db = m_ctx.db();
    try {
        db.beginTransaction();
    } catch (const DbError &e) {
        return e.text();
    }
    try {
        writes();
        db.commit();
        return std::nullopt;
    } catch (const DbError &e) {
        try { db.rollback(); } catch (const DbError &) {}
        return e.text();
    } catch (const std::exception &e) {
        try { db.rollback(); } catch (const DbError &) {}
        return QString::fromLocal8Bit(e.what());
    }
}

// Write failures carry the engine's text and no field to focus.
PostingResult DocumentPosting::refusedWrite(const QString &engineText)
{
    return refuse(QStringLiteral("Documento no registrado: ") + engineText, FormField::None);
}

// The selection condition is combined with the invoice date, converted by Data_crystal.
void DocumentPosting::printInvoice(const QString &keyCondition, const QString &dateText)
{
    // The invoice file follows the currency the invoice is posted in.
    print(invoiceReport(m_ctx.Usa_euro),
          keyCondition + QStringLiteral(" and {new_fattura.data_fat} = date(") + Data_crystal(dateText) + QLatin1Char(')'));
}

// Without a printing service, posting skips printing. A job goes to destination 1 with the report
// file resolved through m_ctx.path.
void DocumentPosting::print(const QString &reportFile, const QString &formula)
{
    // The report engine's failures never stop a posting that is already stored.
    if (!m_ctx.printing)
        return;
    PrintJob job;
    job.destination = 1;
    job.reportFile = m_ctx.path(reportFile);
    job.selectionFormula = formula;
    try {
        m_ctx.printing->run(job);
    } catch (...) {
    }
}

// Cliente_nuovo is reset to -1 so that the next posting does not replace the typed customer code
// with the one just created.
PostingResult DocumentPosting::done()
{
    m_ctx.Cliente_nuovo = -1;
    PostingResult r;
    r.posted = true;
    return r;
}

} // namespace mercalo::documents
