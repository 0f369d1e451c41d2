// Posting of invoices and delivery notes: lines, document rows, stock, marks, prints, and
// all-or-nothing writes.
#include "Fixture.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

// Posts invoices and delivery notes through the DocumentShop fixture and checks what each posting
// leaves behind: rows in scontrino, new_fattura and new_ddt, stock and reorder quantity in
// magazzino, marks on the source ticket or note, the messages shown and the print jobs queued.
// Every slot builds a fresh DocumentShop, seeds articles, earlier ticket lines or delivery notes,
// fills a form for one DocumentKind, calls post, and then reads the tables back with plain SQL.
// The slots ending in _data feed their partner slot one row at a time through QFETCH, and the
// column order must match between the two. The refusal slots also check that a rejected form
// writes nothing, prints nothing and leaves the shared context untouched.
class TstPosting : public QObject {
    Q_OBJECT
private slots:
    // QtTest pairs each slot ending in _data with the slot of the same base name and runs that
    // slot once per row it adds.
    void offerPrices_data();
    void offerPrices();
    void reorderQuantityWithoutWantedStock_data();
    void reorderQuantityWithoutWantedStock();
    void discount_data();
    void discount();
    void linesNumberedFromTheLast();
    void firstTypedDocumentOfTheDayIsOne();
    void documentDatedAnotherDayGetsItsOwnNumber();
    void deliveryNote_data();
    void deliveryNote();
    void deliveryNoteWithoutPickUpDate();
    void ticketInvoiceMarksTheTicketOnce();
    void ticketInvoiceDatedAnotherDay();
    void ddtInvoice();
    void ddtInvoiceOfThePreviousYear();
    void currencyChoosesTheReport_data();
    void currencyChoosesTheReport();
    void handedOverCustomer();
    void refusals_data();
    void refusals();
    void refusedStatementLeavesNothing_data();
    void refusedStatementLeavesNothing();
    void noTransactionWhileAMessageIsOpen();
    void decimalCommaQuantity();
    void negativeQuantityTouchesOnlyItsArticle();
    void apostrophesJustWork();
};

// Each row gives a typed quantity and the unit and total prices, in both columns, that the posted
// line must carry. The mark flag says whether the offer suffix appears in the description.
void TstPosting::offerPrices_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<double>("prezzo");
    QTest::addColumn<double>("ptot");
    QTest::addColumn<double>("prezzoE");
    QTest::addColumn<double>("ptotE");
    QTest::addColumn<bool>("mark");
    // Three pieces: 200/3 + 1 is about 67.667, and 3 × 67.667 gives ptot 203. In the other
    // currency, 3 × 0.4 gives 1.2.
    QTest::newRow("3 pieces") << "3" << 200.0 / 3 + 1 << 203.0 << 0.4 << 1.2 << true;
    // Four pieces: 4 × 76 = 304 and 4 × 0.45 = 1.8, still with the mark.
    QTest::newRow("4 pieces") << "4" << 76.0 << 304.0 << 0.45 << 1.8 << true;
    // Two pieces keep the article's own prices, 100 and 0.60 (2 × 100 = 200, 2 × 0.6 = 1.2), and
    // the description has no offer suffix.
    QTest::newRow("2 pieces") << "2" << 100.0 << 200.0 << 0.6 << 1.2 << false;
}

// Posts one direct-invoice line and checks the stored prices against the row's figures, then the
// stock, the document row, the completion message and the single print job.
void TstPosting::offerPrices()
{
    QFETCH(QString, quantity);
    QFETCH(double, prezzo);
    QFETCH(double, ptot);
    QFETCH(double, prezzoE);
    QFETCH(double, ptotE);
    QFETCH(bool, mark);
    DocumentShop s;
    // Stock starts at 10. The last argument, 20, is what the reorder check below works from.
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60, true, QStringLiteral("Null"), 10, 20);
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, quantity, art);
    const PostingResult r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));

    // Lines written by a document carry flag_reg 'F', so this shared suffix picks out the posted
    // line and skips anything else in scontrino.
    const QString line = QStringLiteral(" from scontrino where flag_reg='F'");
    // Exactly one line must exist, otherwise the single-value reads below could come from the
    // wrong row.
    QCOMPARE(s.number(QStringLiteral("select count(*)") + line), 1.0);
    // The three-piece price is fractional, so it is compared fuzzily rather than exactly.
    QVERIFY(qFuzzyCompare(s.number(QStringLiteral("select prezzo") + line), prezzo));
    QVERIFY(qFuzzyCompare(s.number(QStringLiteral("select ptot") + line), ptot));
    QVERIFY(qFuzzyCompare(s.number(QStringLiteral("select prezzo_e") + line), prezzoE));
    QVERIFY(qFuzzyCompare(s.number(QStringLiteral("select ptot_e") + line), ptotE));
    QCOMPARE(s.number(QStringLiteral("select quanti") + line), quantity.toDouble());
    // The VAT rate is the same for every row, whatever the quantity or offer.
    QCOMPARE(s.number(QStringLiteral("select iva") + line), 16.0);
    QCOMPARE(s.number(QStringLiteral("select cod_art") + line), double(art));
    QCOMPARE(s.value(QStringLiteral("select descrizione") + line).toString(),
             mark ? QStringLiteral("CAMISA MAKER 3X2") : QStringLiteral("CAMISA MAKER"));
    // Stock of the typed line, and the reorder quantity recomputed.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(art)), 10 - quantity.toDouble());
    // The reorder quantity is recomputed from the new stock. For three pieces the stock falls to 7
    // and 20 − 7 = 13, which equals 10 + 3.
    QCOMPARE(s.number(QStringLiteral("select integrazione from magazzino where cod_art=") + QString::number(art)), 10 + quantity.toDouble());
    // The document row.
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura where cod_fat=7 and cod_sco=1 and flag_reg='F'")), 1.0);
    // The completion text is compared exactly, including its leading blank.
    QCOMPARE(s.shop.messages.texts(), QStringList{QStringLiteral(" Introducion Factura terminada")});
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    // The selection formula is matched character for character. The invoice form has no space
    // after '=' before the number, while the delivery-note formulas further down do.
    QCOMPARE(s.shop.printing.jobs[0].selectionFormula,
             QStringLiteral("{new_fattura.cod_fat} =7 and {new_fattura.data_fat} = date(2026,12,13)"));
    // Destination 1 is the value every direct-invoice posting is expected to send to the printer.
    QCOMPARE(s.shop.printing.jobs[0].destination, 1);
}

// Unlike the register's close, a document recomputes the reorder quantity of every article it
// takes off stock, also of one without a wanted stock: previsto 0 gives minus the new stock.
void TstPosting::reorderQuantityWithoutWantedStock_data()
{
    // The kind is stored as an int because the row data is fetched as int and cast back to
    // DocumentKind in the test.
    QTest::addColumn<int>("kind");
    QTest::newRow("direct invoice") << int(DocumentKind::DirectInvoice);
    QTest::newRow("delivery note") << int(DocumentKind::DeliveryNote);
}

// The article has wanted stock 0 and a stale reorder quantity. After three pieces leave, 10 − 3 =
// 7 and 0 − 7 = −7 must replace the old value for both document kinds.
void TstPosting::reorderQuantityWithoutWantedStock()
{
    QFETCH(int, kind);
    DocumentShop s;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60, false, QStringLiteral("Null"), 10, 0);
    // Seeding integrazione with 5 proves the posting overwrites the field rather than leaving it
    // as it was.
    s.shop.exec(QStringLiteral("update magazzino set integrazione=5 where cod_art=") + QString::number(art));
    auto f = s.form(DocumentKind(kind));
    s.addLine(f, QStringLiteral("3"), art);
    const PostingResult r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(art)), 7.0);
    QCOMPARE(s.number(QStringLiteral("select integrazione from magazzino where cod_art=") + QString::number(art)), -7.0);
}

// The stored discount is the larger of the customer's and the article's discount: 5 and 10 give
// 10, 10 and 5 give 10, 0 and 3 give 3. When both are NULL the result is 0.
void TstPosting::discount_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("article");
    QTest::addColumn<double>("expected");
    QTest::newRow("5 / 10") << "5" << "10" << 10.0;
    QTest::newRow("10 / 5") << "10" << "5" << 10.0;
    // "Null" is spliced unquoted into the SQL below, so it sets a real NULL rather than a text
    // value.
    QTest::newRow("empty / empty") << "Null" << "Null" << 0.0;
    QTest::newRow("0 / 3") << "0" << "3" << 3.0;
}

// Sets the customer's and the article's discount, posts one piece, and checks the recorded
// discount. It also checks the line total stays at the undiscounted 100.
void TstPosting::discount()
{
    QFETCH(QString, customer);
    QFETCH(QString, article);
    QFETCH(double, expected);
    DocumentShop s;
    // The value is concatenated into the statement as-is, which is how the "Null" row becomes SQL
    // NULL.
    s.shop.exec(QStringLiteral("update clienti set sconto=") + customer + QStringLiteral(" where cod_cli=1"));
    // The sixth argument carries the article's discount, the same slot other tests fill with
    // "Null".
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60, false, article);
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, QStringLiteral("1"), art);
    QVERIFY(s.post(f).posted);
    QCOMPARE(s.number(QStringLiteral("select sconto from scontrino where flag_reg='F'")), expected);
    // The discount is recorded, the prices are not reduced by it.
    QCOMPARE(s.number(QStringLiteral("select ptot from scontrino where flag_reg='F'")), 100.0);
}

// An existing register-A line has id 41, so the three new lines take ids 42 to 44. They are
// numbered from the last form line back to the first: c gets 42, b gets 43, a gets 44.
void TstPosting::linesNumberedFromTheLast()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    const int b = s.article(QStringLiteral("1002"), QStringLiteral("DOS"), 20, 0.12);
    const int c = s.article(QStringLiteral("1003"), QStringLiteral("TRES"), 30, 0.18);
    // This seeded line uses register A, so it does not count toward the F numbering. The delivery
    // note still gets cod_sco 1.
    s.ticketLine(41, QStringLiteral("A"), 3, QStringLiteral("13/12/2026"), a);
    auto f = s.form(DocumentKind::DeliveryNote);
    s.addLine(f, QStringLiteral("1"), a);
    s.addLine(f, QStringLiteral("2"), b);
    s.addLine(f, QStringLiteral("3"), c);
    QVERIFY(s.post(f).posted);
    auto idOf = [&](int art) {
        return s.number(QStringLiteral("select id_sco from scontrino where flag_reg='F' and cod_art=") + QString::number(art));
    };
    QCOMPARE(idOf(c), 42.0);
    QCOMPARE(idOf(b), 43.0);
    QCOMPARE(idOf(a), 44.0);
    // The date literal here is written month first, while the form and ticket lines use day first.
    // All three lines share document number 1 and today's date.
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino where flag_reg='F' and cod_sco=1 and data=#12/13/2026#")), 3.0);
    // One delivery-note row holds the whole document, whatever the number of lines.
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_ddt where cod_ddt=7 and cod_sco=1")), 1.0);
}

// Today's A and B lines and yesterday's F line all exist. Only F lines of the same day count, so
// the new direct invoice still gets number 1.
void TstPosting::firstTypedDocumentOfTheDayIsOne()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    s.ticketLine(1, QStringLiteral("A"), 5, QStringLiteral("13/12/2026"), a);
    s.ticketLine(2, QStringLiteral("B"), 9, QStringLiteral("13/12/2026"), a);
    s.ticketLine(3, QStringLiteral("F"), 4, QStringLiteral("12/12/2026"), a);   // yesterday's document
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    // The three seeded lines take ids 1 to 3, so the new line is id 4.
    QCOMPARE(s.number(QStringLiteral("select cod_sco from scontrino where id_sco=4")), 1.0);
    QCOMPARE(s.number(QStringLiteral("select cod_sco from new_fattura where cod_fat=7")), 1.0);
}

void TstPosting::documentDatedAnotherDayGetsItsOwnNumber()
{
    // Today already has F-documents 1 and 2; a document dated 1 December, which has F-documents
    // 1..3, must take 4 and reduce the stock of its own line only.
    DocumentShop s;
    // Both articles start with stock 50, so any change on either one shows up against that figure.
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06, false, QStringLiteral("Null"), 50);
    const int b = s.article(QStringLiteral("1002"), QStringLiteral("DOS"), 10, 0.06, false, QStringLiteral("Null"), 50);
    s.ticketLine(1, QStringLiteral("F"), 1, QStringLiteral("13/12/2026"), a);
    s.ticketLine(2, QStringLiteral("F"), 2, QStringLiteral("13/12/2026"), a);
    // These three F lines of 1 December make 4 the next number for that day, even though today has
    // only reached 2.
    s.ticketLine(3, QStringLiteral("F"), 1, QStringLiteral("01/12/2026"), a, 5);
    s.ticketLine(4, QStringLiteral("F"), 2, QStringLiteral("01/12/2026"), a, 5);
    s.ticketLine(5, QStringLiteral("F"), 3, QStringLiteral("01/12/2026"), a, 5);
    auto f = s.form(DocumentKind::DeliveryNote);
    // The form date overrides the default day, and both the numbering and the stored date follow
    // it.
    f.date = QStringLiteral("01/12/2026");
    s.addLine(f, QStringLiteral("2"), b);
    QVERIFY(s.post(f).posted);
    // Five seeded lines take ids 1 to 5, so the new line is id 6, with F-number 4 for 1 December.
    QCOMPARE(s.number(QStringLiteral("select cod_sco from scontrino where id_sco=6")), 4.0);
    // The day/month form date is stored in ISO form.
    QCOMPARE(s.value(QStringLiteral("select data from scontrino where id_sco=6")).toString(), QStringLiteral("2026-12-01"));
    // The seeded lines point at article a but were inserted directly, so only the posted line, 2
    // of b (50 − 2 = 48), moves stock.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(a)), 50.0);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(b)), 48.0);
    // value(0) returns an empty job instead of failing if nothing was printed. The formula uses
    // the document's own number and date, not today's.
    QCOMPARE(s.shop.printing.jobs.value(0).selectionFormula,
             QStringLiteral("{new_ddt.cod_sco} = 4 and {new_ddt.data_ddt} = date(2026,12,01)"));
}

// Each row picks a transport mode and states what lands in vettore and mezzo2. The carrier flag
// says which pick-up time column gets filled.
void TstPosting::deliveryNote_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QString>("vettore");
    QTest::addColumn<QString>("mezzo2");
    QTest::addColumn<bool>("carrier");
    QTest::newRow("by carrier") << "Transportador" << "SEVILLA" << "TRANSPORTES PEREZ" << " " << true;
    // An empty destination is stored as IDEM. Without a carrier, vettore becomes one blank and
    // mezzo2 repeats the mode.
    QTest::newRow("by consignee, no destination") << "Cesionario" << "" << " " << "Cesionario" << false;
    QTest::newRow("by sender") << "Ceder" << "BURGOS" << " " << "Ceder" << false;
}

// Fills every transport field and then reads each new_ddt column back. The asserts show which
// transport index feeds which column: 0 est_beni, 1 cau_tra, 2 porto, 3 annotazioni, 4 luogo_dest,
// 5 time, 6 pick-up date, 7 n_colli, 8 peso, 9 vettore, 10 pagamento.
void TstPosting::deliveryNote()
{
    QFETCH(QString, by);
    QFETCH(QString, destination);
    QFETCH(QString, vettore);
    QFETCH(QString, mezzo2);
    QFETCH(bool, carrier);
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    auto f = s.form(DocumentKind::DeliveryNote);
    f.transportBy = by;
    f.transport[4] = destination;
    f.transport[9] = QStringLiteral("TRANSPORTES PEREZ");
    f.transport[0] = QStringLiteral("CAJAS");
    f.transport[1] = QStringLiteral("VENTA");
    f.transport[7] = QStringLiteral("2");
    // The weight is kept as the typed text, decimal comma included.
    f.transport[8] = QStringLiteral("15,5");
    f.transport[2] = QStringLiteral("FRANCO");
    f.transport[10] = QStringLiteral("CONTADO");
    f.transport[3] = QStringLiteral("FRAGIL");
    f.transport[5] = QStringLiteral("09.30");
    f.transport[6] = QStringLiteral("14/12/2026");
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    // Reads one column of the note posted under number 7. The column name is spliced into the
    // query.
    auto col = [&](const char *c) { return s.value(QStringLiteral("select ") + QString::fromLatin1(c) + QStringLiteral(" from new_ddt where cod_ddt=7")); };
    QCOMPARE(col("luogo_dest").toString(), destination.isEmpty() ? QStringLiteral("IDEM") : destination);
    QCOMPARE(col("vettore").toString(), vettore);
    QCOMPARE(col("mezzo").toString(), by);
    QCOMPARE(col("mezzo2").toString(), mezzo2);
    // A carrier's time goes to ora_rit; any other mode's goes to ora_rit2. The column not chosen
    // stays NULL.
    QCOMPARE(col(carrier ? "ora_rit" : "ora_rit2").toString(), QStringLiteral("09.30"));
    QVERIFY(col(carrier ? "ora_rit2" : "ora_rit").isNull());
    // The pick-up date is stored in ISO form in both date columns, whatever the mode.
    QCOMPARE(col("data_rit").toString(), QStringLiteral("2026-12-14"));
    QCOMPARE(col("data_rit2").toString(), QStringLiteral("2026-12-14"));
    QCOMPARE(col("data_ddt").toString(), QStringLiteral("2026-12-13"));
    // A new note starts unbilled, with flag_fat 0. An invoice made from it later sets the invoice
    // number here.
    QCOMPARE(col("flag_fat").toInt(), 0);
    QCOMPARE(col("flag_reg").toString(), QStringLiteral("F"));
    QCOMPARE(col("est_beni").toString(), QStringLiteral("CAJAS"));
    QCOMPARE(col("cau_tra").toString(), QStringLiteral("VENTA"));
    QCOMPARE(col("n_colli").toString(), QStringLiteral("2"));
    QCOMPARE(col("peso").toString(), QStringLiteral("15,5"));
    QCOMPARE(col("porto").toString(), QStringLiteral("FRANCO"));
    QCOMPARE(col("pagamento").toString(), QStringLiteral("CONTADO"));
    QCOMPARE(col("annotazioni").toString(), QStringLiteral("FRAGIL"));
    QCOMPARE(col("nome_c").toString(), QStringLiteral("ROSSI MARIO"));
    QCOMPARE(col("nome_p").toString(), QStringLiteral("TIENDA D'ORO"));
    QCOMPARE(col("cod_sco").toInt(), 1);
    // Posting also rewrites the form's carrier field: without a carrier it is blanked to one
    // space.
    QCOMPARE(f.transport[9], carrier ? QStringLiteral("TRANSPORTES PEREZ") : QStringLiteral(" "));
    QCOMPARE(s.shop.messages.texts(), QStringList{QStringLiteral(" Introducion D.d.t. terminada")});
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    // Only the file name is compared, since the folder depends on the fixture.
    QCOMPARE(QFileInfo(s.shop.printing.jobs[0].reportFile).fileName(), QStringLiteral("ddt.rpt"));
    QCOMPARE(s.shop.printing.jobs[0].selectionFormula, QStringLiteral("{new_ddt.cod_sco} = 1 and {new_ddt.data_ddt} = date(2026,12,13)"));
}

// An impossible pick-up date refuses the whole posting, with focus on that field. Clearing the
// field lets the same form post, and the date column is then left NULL.
void TstPosting::deliveryNoteWithoutPickUpDate()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    auto f = s.form(DocumentKind::DeliveryNote);
    s.addLine(f, QStringLiteral("1"), a);
    // 31 February does not exist, so date validation fails even though the text has a valid shape.
    f.transport[6] = QStringLiteral("31/02/2026");
    auto r = s.post(f);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, QStringLiteral("Fecha no valida!"));
    QCOMPARE(r.focus, FormField::Text8_6);
    // Nothing at all reaches scontrino, so the check comes before any line is written.
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino")), 0.0);
    f.transport[6].clear();
    QVERIFY(s.post(f).posted);
    QVERIFY(s.value(QStringLiteral("select data_rit from new_ddt")).isNull());
}

void TstPosting::ticketInvoiceMarksTheTicketOnce()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    s.ticketLine(1, QStringLiteral("B"), 4, QStringLiteral("13/12/2026"), a);
    s.ticketLine(2, QStringLiteral("B"), 4, QStringLiteral("13/12/2026"), a);
    s.ticketLine(3, QStringLiteral("A"), 4, QStringLiteral("13/12/2026"), a);
    auto f = s.form(DocumentKind::TicketInvoice);
    f.sourceNumber = QStringLiteral("4");
    f.registerLetter = QStringLiteral("B");
    f.customerCode = QStringLiteral("2");
    QVERIFY(s.post(f).posted);
    auto col = [&](const char *c) { return s.value(QStringLiteral("select ") + QString::fromLatin1(c) + QStringLiteral(" from new_fattura where cod_fat=7")); };
    // The ticket number goes into both cod_sco and cod_sco2. flag_reg keeps the ticket's register
    // letter instead of F.
    QCOMPARE(col("cod_sco").toInt(), 4);
    QCOMPARE(col("cod_sco2").toInt(), 4);
    QCOMPARE(col("flag_reg").toString(), QStringLiteral("B"));
    QCOMPARE(col("mezzo").toString(), QStringLiteral("Destinatario"));
    QCOMPARE(col("colli").toString(), QStringLiteral("Visibile"));
    QCOMPARE(col("data_fat").toString(), QStringLiteral("2026-12-13"));
    // Customer 2's name and address, both containing apostrophes, are stored unchanged.
    QCOMPARE(col("nome_c").toString(), QStringLiteral("D'ANGELO LUIS"));
    QCOMPARE(col("indirizzo_c").toString(), QStringLiteral("PLAZA D'ESPANA"));
    QCOMPARE(col("cod_fisc_c").toString(), QStringLiteral(" "));   // empty: one blank
    QCOMPARE(col("euro").toInt(), 1);
    // Only the ticket's first line carries the mark; the stock is not touched.
    QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where id_sco=1")), 7.0);
    QVERIFY(s.value(QStringLiteral("select flag_fat from scontrino where id_sco=2")).isNull());
    QVERIFY(s.value(QStringLiteral("select flag_fat from scontrino where id_sco=3")).isNull());
    // A ticket invoice bills goods already taken off stock at the register, so stock stays at 10.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino")), 10.0);
    // Unlike the direct invoice, this kind shows no completion message.
    QVERIFY(s.shop.messages.texts().isEmpty());
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    QCOMPARE(s.shop.printing.jobs[0].selectionFormula,
             QStringLiteral("{new_fattura.cod_fat} =7 and {new_fattura.data_fat} = date(2026,12,13)"));

    // The same ticket again: refused, nothing written.
    auto again = s.form(DocumentKind::TicketInvoice);
    again.number = QStringLiteral("8");
    again.sourceNumber = QStringLiteral("4");
    again.registerLetter = QStringLiteral("B");
    const auto r = s.post(again);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, QStringLiteral("Ticket ya facturado"));
    QCOMPARE(r.focus, FormField::Text9);
    // The refusal text is also shown to the user, and it is the last message.
    QCOMPARE(s.shop.messages.texts().last(), QStringLiteral("Ticket ya facturado"));
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 1.0);
    // Still one print job, so the refusal happens before printing.
    QCOMPARE(s.shop.printing.jobs.size(), 1);
}

// The ticket is looked up by number, register and date. A ticket from 12 December is not found
// under the default date, and it posts once the form carries that date.
void TstPosting::ticketInvoiceDatedAnotherDay()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    s.ticketLine(1, QStringLiteral("A"), 4, QStringLiteral("12/12/2026"), a);
    auto f = s.form(DocumentKind::TicketInvoice);
    f.sourceNumber = QStringLiteral("4");
    f.registerLetter = QStringLiteral("A");
    const auto r = s.post(f);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, QStringLiteral("Numero ticket no existiente"));
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
    f.date = QStringLiteral("12/12/2026");
    const auto r2 = s.post(f);
    QVERIFY2(r2.posted, qPrintable(r2.message));
}

void TstPosting::ddtInvoice()
{
    DocumentShop s;
    // The third argument ends up as the invoice's cod_sco 3, and the note's transport data is
    // copied into the invoice.
    s.deliveryNote(5, QStringLiteral("02/12/2026"), 3);
    auto f = s.form(DocumentKind::DdtInvoice);
    f.sourceNumber = QStringLiteral("5");
    // Posts even with an empty customer code: this kind takes the customer from the note rather
    // than checking the code.
    f.customerCode.clear();   // not used by this kind
    QVERIFY(s.post(f).posted);
    auto col = [&](const char *c) { return s.value(QStringLiteral("select ") + QString::fromLatin1(c) + QStringLiteral(" from new_fattura where cod_fat=7")); };
    QCOMPARE(col("cod_ddt").toInt(), 5);
    QCOMPARE(col("cod_sco").toInt(), 3);
    // The invoice keeps the note's own date in data_ddt and today's date in data_fat.
    QCOMPARE(col("data_ddt").toString(), QStringLiteral("2026-12-02"));
    QCOMPARE(col("data_fat").toString(), QStringLiteral("2026-12-13"));
    QCOMPARE(col("colli").toString(), QStringLiteral("3"));
    QCOMPARE(col("peso").toString(), QStringLiteral("12"));
    QCOMPARE(col("porto").toString(), QStringLiteral("FRANCO"));
    QCOMPARE(col("pagamento").toString(), QStringLiteral("CONTADO"));
    QCOMPARE(col("mezzo").toString(), QStringLiteral("Cesionario"));
    QCOMPARE(col("nome_c").toString(), QStringLiteral("ROSSI MARIO"));
    QCOMPARE(col("cod_fisc_p").toString(), QStringLiteral("B123"));
    QCOMPARE(col("flag_reg").toString(), QStringLiteral("F"));
    QCOMPARE(col("euro").toInt(), 1);
    // The note is marked with the invoice number, so a second invoice can be refused.
    QCOMPARE(s.number(QStringLiteral("select flag_fat from new_ddt where cod_ddt=5")), 7.0);
    // For this kind the print selects by note number, not by invoice number.
    QCOMPARE(s.shop.printing.jobs.value(0).selectionFormula,
             QStringLiteral("{new_fattura.cod_ddt} = 5 and {new_fattura.data_fat} = date(2026,12,13)"));
    QVERIFY(s.shop.messages.texts().isEmpty());

    // A fresh invoice number for the same note is still refused, because of the mark set above.
    // Note the exact text "D.d.t" without a final dot.
    f.number = QStringLiteral("8");
    const auto r = s.post(f);
    QCOMPARE(r.message, QStringLiteral("D.d.t ya facturado"));
    QCOMPARE(r.focus, FormField::Text9);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 1.0);
}

// On 8 January 2027 a note of 28 December 2026 is not found. ddtInvoice shows a note from earlier
// in the same year is, so the lookup stops at the year. The note stays unmarked.
void TstPosting::ddtInvoiceOfThePreviousYear()
{
    DocumentShop s(QDate(2027, 1, 8));
    s.deliveryNote(5, QStringLiteral("28/12/2026"));
    auto f = s.form(DocumentKind::DdtInvoice);
    f.sourceNumber = QStringLiteral("5");
    const auto r = s.post(f);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, QStringLiteral("Numero D.d.t. no existiente"));
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
    QVERIFY(s.value(QStringLiteral("select flag_fat from new_ddt")).toInt() == 0);
}

void TstPosting::currencyChoosesTheReport_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("euro");
    // Runs every invoice kind under both currency settings, so each kind is shown to pick its
    // report the same way.
    for (bool euro : {true, false}) {
        const char *c = euro ? "euro" : "pesetas";
        QTest::addRow("direct, %s", c) << int(DocumentKind::DirectInvoice) << euro;
        QTest::addRow("ticket, %s", c) << int(DocumentKind::TicketInvoice) << euro;
        QTest::addRow("from note, %s", c) << int(DocumentKind::DdtInvoice) << euro;
    }
}

// Usa_euro in the context chooses fatture.rpt or fatture_d.rpt, in the shop folder, and sets the
// euro column to 1 or 0.
void TstPosting::currencyChoosesTheReport()
{
    QFETCH(int, kind);
    QFETCH(bool, euro);
    DocumentShop s;
    s.ctx().Usa_euro = euro;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    // Seeds ticket 2 of register A, note 2 and an order line, so the same setup lets every kind
    // post.
    s.ticketLine(1, QStringLiteral("A"), 2, QStringLiteral("13/12/2026"), a);
    s.deliveryNote(2, QStringLiteral("10/12/2026"));
    auto f = s.form(DocumentKind(kind));
    f.sourceNumber = QStringLiteral("2");
    f.registerLetter = QStringLiteral("A");
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    QCOMPARE(QFileInfo(s.shop.printing.jobs[0].reportFile).fileName(),
             euro ? QStringLiteral("fatture.rpt") : QStringLiteral("fatture_d.rpt"));
    // The report path is built from the shop folder, compared here after resolving both to
    // absolute paths.
    QCOMPARE(QFileInfo(s.shop.printing.jobs[0].reportFile).absolutePath(), QFileInfo(s.shop.folder()).absoluteFilePath());
    QCOMPARE(s.number(QStringLiteral("select euro from new_fattura")), euro ? 1.0 : 0.0);
}

// A customer handed over through Cliente_nuovo overrides the code typed in the form. Posting
// writes the new code back into the form with a leading blank and resets the hand-over to −1.
void TstPosting::handedOverCustomer()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    s.ctx().Cliente_nuovo = 3;
    auto f = s.form(DocumentKind::DirectInvoice);
    f.customerCode = QStringLiteral("1");
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    QCOMPARE(f.customerCode, QStringLiteral(" 3"));
    QCOMPARE(s.value(QStringLiteral("select nome_c from new_fattura")).toString(), QStringLiteral("ROSALES ANA"));
    // An empty address is stored as a single blank, as with cod_fisc_c in the ticket test.
    QCOMPARE(s.value(QStringLiteral("select indirizzo_c from new_fattura")).toString(), QStringLiteral(" "));
    QCOMPARE(s.ctx().Cliente_nuovo, -1);
}

// Each row names one field to spoil and the value to put in it, or asks for a form with no line.
// The message and focus columns say what the refusal must report. Focus is stored as an int and
// compared the same way.
void TstPosting::refusals_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("noLines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    const int direct = int(DocumentKind::DirectInvoice), note = int(DocumentKind::DeliveryNote);
    const int ticket = int(DocumentKind::TicketInvoice), fromNote = int(DocumentKind::DdtInvoice);
    QTest::newRow("no customer code") << direct << "code" << "" << false << "Cliente no existiente" << int(FormField::Text6);
    QTest::newRow("unknown customer") << note << "code" << "99" << false << "Cliente no existiente" << int(FormField::Text6);
    // Text that is not a number is refused as an unknown customer rather than matching any row.
    QTest::newRow("code not a number") << ticket << "code" << "1 or 1=1" << false << "Cliente no existiente" << int(FormField::Text6);
    QTest::newRow("no line") << direct << "" << "" << true << "Incompledo!" << int(FormField::Text5);
    QTest::newRow("no name") << note << "name" << "" << false << "Incompledo!" << int(FormField::Text5);
    // An empty date counts as incomplete, while a malformed one gets the date message.
    QTest::newRow("no date") << direct << "date" << "" << false << "Incompledo!" << int(FormField::Text5);
    QTest::newRow("bad date") << direct << "date" << "32/12/2026" << false << "Fecha no valida!" << int(FormField::Text5);
    QTest::newRow("no ticket") << ticket << "source" << "" << false << "introducir numero ticket" << int(FormField::Text9);
    QTest::newRow("unknown ticket") << ticket << "source" << "77" << false << "Numero ticket no existiente" << int(FormField::Text9);
    QTest::newRow("ticket not a number") << ticket << "source" << "2 or 1=1" << false << "Numero ticket no existiente" << int(FormField::Text9);
    // Ticket 2 exists only in register A, so asking for register B finds nothing.
    QTest::newRow("other register") << ticket << "register" << "B" << false << "Numero ticket no existiente" << int(FormField::Text9);
    QTest::newRow("no note") << fromNote << "source" << "" << false << "introducir numero D.d.t.!" << int(FormField::Text9);
    QTest::newRow("unknown note") << fromNote << "source" << "9" << false << "Numero D.d.t. no existiente" << int(FormField::Text9);
}

// Every refusal must leave the seeded state exactly as it was: one ticket line, no invoice, one
// note, stock 10, no mark, no print job. The message is shown exactly once.
void TstPosting::refusals()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, noLines);
    QFETCH(QString, message);
    QFETCH(int, focus);
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    s.ticketLine(1, QStringLiteral("A"), 2, QStringLiteral("13/12/2026"), a);
    s.deliveryNote(2, QStringLiteral("10/12/2026"));
    // With Cliente_nuovo 0 the typed code is checked, as the unknown-customer rows show, and the
    // final assert proves a refusal does not reset it.
    s.ctx().Cliente_nuovo = 0;
    auto f = s.form(DocumentKind(kind));
    // The seeded ticket and note are both number 2, so the ticket and note kinds post unless the
    // row spoils a field.
    f.sourceNumber = QStringLiteral("2");
    f.registerLetter = QStringLiteral("A");
    if (!noLines)
        s.addLine(f, QStringLiteral("1"), a);
    if (field == QLatin1String("code")) f.customerCode = value;
    if (field == QLatin1String("name")) f.customerName = value;
    if (field == QLatin1String("date")) f.date = value;
    if (field == QLatin1String("source")) f.sourceNumber = value;
    if (field == QLatin1String("register")) f.registerLetter = value;
    const auto r = s.post(f);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, message);
    QCOMPARE(int(r.focus), focus);
    QCOMPARE(s.shop.messages.texts(), QStringList{message});
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino")), 1.0);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_ddt")), 1.0);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino")), 10.0);
    QVERIFY(s.value(QStringLiteral("select flag_fat from scontrino")).isNull());
    QVERIFY(s.shop.printing.jobs.isEmpty());
    QCOMPARE(s.ctx().Cliente_nuovo, 0);
}

// Each row installs a trigger that aborts one statement specific to a kind: the document row, a
// stock update, or the mark on the ticket or note.
void TstPosting::refusedStatementLeavesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("direct invoice, document row refused")
        << int(DocumentKind::DirectInvoice) << "BEFORE INSERT ON new_fattura";
    QTest::newRow("delivery note, stock refused") << int(DocumentKind::DeliveryNote) << "BEFORE UPDATE OF giacenza ON magazzino";
    QTest::newRow("ticket invoice, mark refused") << int(DocumentKind::TicketInvoice) << "BEFORE UPDATE OF flag_fat ON scontrino";
    QTest::newRow("note invoice, mark refused") << int(DocumentKind::DdtInvoice) << "BEFORE UPDATE OF flag_fat ON new_ddt";
}

void TstPosting::refusedStatementLeavesNothing()
{
    QFETCH(int, kind);
    QFETCH(QString, trigger);
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    const int b = s.article(QStringLiteral("1002"), QStringLiteral("DOS"), 10, 0.06);
    s.ticketLine(1, QStringLiteral("A"), 2, QStringLiteral("13/12/2026"), a);
    s.deliveryNote(2, QStringLiteral("10/12/2026"));
    // SQLite's RAISE(ABORT) makes the chosen statement fail with the given text, which the refusal
    // message must then carry.
    s.shop.db().executeNative(QStringLiteral("CREATE TRIGGER refuse_it ") + trigger
                              + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    // A hand-over is pending, so the test can check that a failed posting does not consume it.
    s.ctx().Cliente_nuovo = 1;
    auto f = s.form(DocumentKind(kind));
    f.sourceNumber = QStringLiteral("2");
    f.registerLetter = QStringLiteral("A");
    s.addLine(f, QStringLiteral("1"), a);
    // A second line means the stock and mark statements run more than once, so a refusal can come
    // after some writes of the same posting have already happened.
    s.addLine(f, QStringLiteral("2"), b);
    const auto r = s.post(f);
    QVERIFY(!r.posted);
    QVERIFY(r.message.contains(QStringLiteral("refused by the test")));
    QCOMPARE(s.shop.messages.texts(), QStringList{r.message});
    // The failed posting must not leave its transaction open. Every earlier write of it is rolled
    // back.
    QVERIFY(!s.shop.db().inTransaction());
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino")), 1.0);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_ddt")), 1.0);
    // Two articles with 10 each: a sum of 20 shows no stock change survived.
    QCOMPARE(s.number(QStringLiteral("select sum(giacenza) from magazzino")), 20.0);
    QVERIFY(s.value(QStringLiteral("select flag_fat from scontrino")).isNull());
    QCOMPARE(s.number(QStringLiteral("select flag_fat from new_ddt")), 0.0);
    QVERIFY(s.shop.printing.jobs.isEmpty());
    QCOMPARE(s.ctx().Cliente_nuovo, 1);   // the hand-over stays for the next attempt
    // The database still works: a statement after the refusal commits by itself.
    s.shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (9, 'LATER')"));
    // Three customers come from the fixture, so 4 means the insert committed on its own.
    QCOMPARE(s.number(QStringLiteral("select count(*) from clienti")), 4.0);
}

// While the confirmation message is open, the hook records whether a transaction is still running
// and writes a register line. The assertions show the message comes after the commit and that the
// line stays.
void TstPosting::noTransactionWhileAMessageIsOpen()
{
    // A register tick that runs while the confirmation is open writes its line for good.
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    bool inTransaction = true;
    // The hook runs while a message is being shown, so here it runs at the confirmation message.
    s.shop.messages.onShow = [&](const auto &) {
        inTransaction = s.shop.db().inTransaction();
        s.ticketLine(900, QStringLiteral("A"), 8, QStringLiteral("13/12/2026"), a);
    };
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    QVERIFY(!inTransaction);
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino where id_sco=900")), 1.0);
    // Still exactly one F line, so the line written in the hook is not mixed into the document.
    QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino where flag_reg='F'")), 1.0);
}

// A decimal comma is read as 1.5: the total is 10 × 1.5 = 15 and the stock falls from 10 to 8.5.
void TstPosting::decimalCommaQuantity()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("TELA"), 10, 0.06);
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, QStringLiteral("1,5"), a);
    QVERIFY(s.post(f).posted);
    QCOMPARE(s.number(QStringLiteral("select quanti from scontrino where flag_reg='F'")), 1.5);
    QCOMPARE(s.number(QStringLiteral("select ptot from scontrino where flag_reg='F'")), 15.0);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino")), 8.5);
}

// A quantity of −2 returns goods, 10 − (−2) = 12, and leaves the other article at 10.
void TstPosting::negativeQuantityTouchesOnlyItsArticle()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("UNO"), 10, 0.06);
    const int b = s.article(QStringLiteral("1002"), QStringLiteral("DOS"), 10, 0.06);
    auto f = s.form(DocumentKind::DirectInvoice);
    s.addLine(f, QStringLiteral("-2"), a);
    QVERIFY(s.post(f).posted);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(a)), 12.0);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(b)), 10.0);
}

// Apostrophes and SQL-looking text in names, places and notes are stored exactly as typed. Only
// one magazzino row existed, and it is still there.
void TstPosting::apostrophesJustWork()
{
    DocumentShop s;
    const int a = s.article(QStringLiteral("1001"), QStringLiteral("CAFE D'ITALIA"), 10, 0.06);
    auto f = s.form(DocumentKind::DeliveryNote);
    f.customerCode = QStringLiteral("2");
    f.customerName = QStringLiteral("D'ANGELO LUIS");
    f.transport[4] = QStringLiteral("L'HOSPITALET");
    f.transport[3] = QStringLiteral("'); delete from magazzino; --");
    s.addLine(f, QStringLiteral("1"), a);
    QVERIFY(s.post(f).posted);
    QCOMPARE(s.value(QStringLiteral("select luogo_dest from new_ddt")).toString(), QStringLiteral("L'HOSPITALET"));
    QCOMPARE(s.value(QStringLiteral("select annotazioni from new_ddt")).toString(), QStringLiteral("'); delete from magazzino; --"));
    QCOMPARE(s.value(QStringLiteral("select nome_c from new_ddt")).toString(), QStringLiteral("D'ANGELO LUIS"));
    QCOMPARE(s.value(QStringLiteral("select nome_p from new_ddt")).toString(), QStringLiteral("TIENDA D'ORO"));
    // The stored description gets " MAKER" appended to the article's name, apostrophe kept.
    QCOMPARE(s.value(QStringLiteral("select descrizione from scontrino")).toString(), QStringLiteral("CAFE D'ITALIA MAKER"));
    QCOMPARE(s.number(QStringLiteral("select count(*) from magazzino")), 1.0);
}

// Builds a main that runs the test object without creating a GUI application.
QTEST_GUILESS_MAIN(TstPosting)
#include "tst_posting.moc"
