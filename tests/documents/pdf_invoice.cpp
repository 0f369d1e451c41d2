// A posted invoice and delivery note printed by the report engine to PDF and read back as text.
#include "Fixture.h"
#include "link/RegisterLink.h"
#include "reports/ReportPrinting.h"
#include "store/Solvara.h"

#include <QDir>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

// Posts documents through DocumentPosting while the context prints through the real report engine
// to a PDF. Each test then reads the PDF back as text with pdftotext and looks for names, amounts
// and rows of the VAT summary. Each test skips itself when pdftotext is not on the PATH.
class PdfInvoice : public QObject {
    Q_OBJECT
private slots:
    void invoiceLinesAndTotals();
    void typedInvoiceTwoRates();
    void ticketInvoiceTotalsWhatTheRegisterCharged_data();
    void ticketInvoiceTotalsWhatTheRegisterCharged();
    void deliveryNote();

private:
    // The shop printing to a PDF of its folder through the real report engine.
    struct PdfShop {
        // Declared before `engine`, so the shop's context exists when the engine is constructed
        // from it.
        DocumentShop s;
        reports::ReportPrinting engine{s.ctx()};
        QString pdf;
        PdfShop()
        {
            // The .rpt report files are copied into the shop's folder before anything is printed.
            copyReports(s.shop.folder());
            pdf = QDir(s.shop.folder()).filePath(QStringLiteral("invoice.pdf"));
            engine.setPdfOutput(pdf);
            // Postings print through this engine from now on. The context holds a raw pointer to a
            // member, so the PdfShop must stay alive until the posting is done.
            s.ctx().printing = &engine;
        }
    };
    static void copyReports(const QString &folder)
    {
        const QDir src(QStringLiteral(MERCALO_REPORTS_DIR));
        // Only *.rpt files are copied. QFile::copy leaves a file that already exists in the target
        // alone.
        for (const QString &f : src.entryList({QStringLiteral("*.rpt")}))
            QFile::copy(src.filePath(f), QDir(folder).filePath(f));
    }
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        // -layout keeps each printed row on one line, so a rate's base, rate, VAT and total can be
        // matched in order by one pattern. "-" sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // If the tool runs longer than 60 s, the text is empty and the checks that follow fail
        // instead of hanging.
        if (!p.waitForFinished(60000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// Sets up the engine by hand, the same way PdfShop does, and bills customer 3, who has no
// discount.
void PdfInvoice::invoiceLinesAndTotals()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    DocumentShop s;
    copyReports(s.shop.folder());
    reports::ReportPrinting engine(s.ctx());
    const QString pdf = QDir(s.shop.folder()).filePath(QStringLiteral("invoice.pdf"));
    engine.setPdfOutput(pdf);
    s.ctx().printing = &engine;
    s.ctx().Usa_euro = true;
    // CAMISA is on offer, so it prints with "3X2". Three of them at 0.60 come to 1.20, and two
    // FALDA at 6.01 come to 12.02.
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60, true);
    const int falda = s.article(QStringLiteral("8002"), QStringLiteral("FALDA"), 1000, 6.01);
    auto f = s.form(DocumentKind::DirectInvoice);
    f.customerCode = QStringLiteral("3");
    f.customerName = QStringLiteral("ROSALES ANA");
    // Payment entry; CONTADO must appear on the printed invoice.
    f.transport[10] = QStringLiteral("CONTADO");
    s.addLine(f, QStringLiteral("3"), camisa);
    s.addLine(f, QStringLiteral("2"), falda);
    const auto r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));
    QVERIFY2(QFileInfo::exists(pdf), qPrintable(engine.lastError()));
    const QString text = pdfText(pdf);
    // The whole text is logged so a failed check can be read against what was printed.
    qInfo().noquote() << text;
    QVERIFY(text.contains(QStringLiteral("ROSALES ANA")));
    QVERIFY(text.contains(QStringLiteral("TIENDA D'ORO")));
    QVERIFY(text.contains(QStringLiteral("CONTADO")));
    QVERIFY(text.contains(QStringLiteral("13/12/2026")));
    QVERIFY(text.contains(QStringLiteral("CAMISA MAKER 3X2")));
    QVERIFY(text.contains(QStringLiteral("FALDA MAKER")));
    QVERIFY(text.contains(QStringLiteral("1,20")));    // 3 x 0,40
    QVERIFY(text.contains(QStringLiteral("12,02")));   // 2 x 6,01
    // 1.20 + 12.02 = 13.22; 16 % of that is 2.1152, printed 2,12; 13.22 + 2.12 = 15.34.
    QVERIFY(text.contains(QStringLiteral("13,22")));   // net total
    QVERIFY(text.contains(QStringLiteral("2,12")));    // 16 % VAT
    QVERIFY(text.contains(QStringLiteral("15,34")));   // invoice total
    // The list lines come in the order they were typed (the last typed got the lowest id).
    QVERIFY(text.indexOf(QStringLiteral("CAMISA")) < text.indexOf(QStringLiteral("FALDA")));
}

void PdfInvoice::typedInvoiceTwoRates()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    PdfShop p;
    DocumentShop &s = p.s;
    // Worked amounts: 2 × 10.00 = 20.00 at 16 % gives 3.20 and 23.20. 5.55 at 7 % gives 0.3885,
    // printed 0,39, and 5.94. 23.20 + 5.94 = 29.14.
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 1664, 10.00);
    // Rate code 2 is the fixture's 7 % rate.
    const int libro = s.article(QStringLiteral("8002"), QStringLiteral("LIBRO"), 923, 5.55, false, QStringLiteral("Null"), 10, 20, 2);
    auto f = s.form(DocumentKind::DirectInvoice);
    f.customerCode = QStringLiteral("3");   // no discount of her own
    f.customerName = QStringLiteral("ROSALES ANA");
    s.addLine(f, QStringLiteral("2"), camisa);
    s.addLine(f, QStringLiteral("1"), libro);
    const auto r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));
    const QString text = pdfText(p.pdf);
    qInfo().noquote() << text;
    // Net amounts with the VAT of each rate added: 20,00 at 16 % and 5,55 at 7 %.
    static const QRegularExpression rate16(QStringLiteral("20,00\\s+16\\s+3,20\\s+23,20"));
    // Static, so each pattern is compiled once. \s+ allows any column spacing between the numbers.
    static const QRegularExpression rate7(QStringLiteral("5,55\\s+7\\s+0,39\\s+5,94"));
    QVERIFY(text.contains(rate16));
    QVERIFY(text.contains(rate7));
    QVERIFY(text.contains(QStringLiteral("29,14")));
    // The prices were given net of VAT, so the note about VAT included must be absent.
    QVERIFY(!text.contains(QStringLiteral("IVA incluido")));
}

void PdfInvoice::ticketInvoiceTotalsWhatTheRegisterCharged_data()
{
    // Euro check: at 10 %, gross 1.90 splits into 1.73 + 0.17. At 21 %, 2.16 + 3.50 = 5.66 splits
    // into 4.68 + 0.98. Pesetas: 316 splits into 287 + 29, and 360 + 582 = 942 splits into 779 +
    // 163.
    QTest::addColumn<bool>("euro");
    QTest::addColumn<QStringList>("summary");   // per rate: base, rate, VAT, base + VAT; then the total
    // The total is the sum of the gross amounts per rate: 1.90 + 5.66 = 7.56, or 316 + 942 = 1.258
    // in pesetas with a dot for thousands.
    QTest::addColumn<QString>("total");
    // 2 x 1,20 at 10 % off (2,16), 3 x 0,95 on three-for-two (1,90), 1 x 3,50: the register charged 7,56.
    QTest::newRow("euro") << true
                          << QStringList{QStringLiteral("1,73\\s+10\\s+0,17\\s+1,90"), QStringLiteral("4,68\\s+21\\s+0,98\\s+5,66")}
                          << QStringLiteral("7,56");
    // 2 x 200 at 10 % off (360), 3 x 158 on three-for-two (316), 1 x 582: the register charged 1.258.
    QTest::newRow("pesetas") << false
                             << QStringList{QStringLiteral("287\\s+10\\s+29\\s+316"), QStringLiteral("779\\s+21\\s+163\\s+942")}
                             << QStringLiteral("1.258");
}

void PdfInvoice::ticketInvoiceTotalsWhatTheRegisterCharged()
{
    QFETCH(bool, euro);
    QFETCH(QStringList, summary);
    QFETCH(QString, total);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    PdfShop p;
    DocumentShop &s = p.s;
    // Rates 3 (21 %) and 4 (10 %) are added to the fixture's two, and are inserted before
    // openRates is called.
    s.shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 21)"));
    s.shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (4, 10)"));
    s.shop.openRates();
    // The same sale is checked once in euro and once in pesetas.
    s.ctx().Usa_euro = euro;
    // Net prices as the article window keeps them: the gross price without its VAT, to the cent.
    auto article = [&](int code, const QString &codbar, double pvi, double pvie, int aliquota, bool offerta, double sconto) {
        // Any rate code other than 3 is taken as 10 %, which fits the three articles below.
        const double rate = aliquota == 3 ? 21 : 10;
        // The net price is the gross price with its VAT taken out, rounded half away from zero to
        // the cent. For example, 200 at 21 % gives 165.289…, stored as 165.29.
        s.shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                   "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, previsto, integrazione) "
                                   "values (%1, '%2', 'ART%1', 'MAKER', %3, %4, %5, %6, %7, %8, %9, 10, 0, 0)")
                        .arg(code).arg(codbar)
                        .arg(Regional::numberText(Regional::roundHalfAway(Scorporo_iva(pvi, rate), 2)))
                        .arg(Regional::numberText(pvi))
                        .arg(Regional::numberText(Regional::roundHalfAway(Scorporo_iva(pvie, rate), 2)))
                        .arg(Regional::numberText(pvie))
                        .arg(aliquota)
                        .arg(offerta ? QStringLiteral("true") : QStringLiteral("false"))
                        .arg(Regional::numberText(sconto)));
    };
    // Article 1 carries a 10 % discount, article 2 is on offer, and article 3 has neither.
    article(1, QStringLiteral("8001"), 200, 1.20, 3, false, 10);
    article(2, QStringLiteral("8002"), 158, 0.95, 4, true, 0);
    article(3, QStringLiteral("8003"), 582, 3.50, 3, false, 0);

    // The sale goes through the register link as at the till: ticket 1 of register A.
    link::RegisterLink link(s.ctx());
    // Each call records a sale line on register A, as at the till. The test requires a non-empty
    // return for each.
    QVERIFY(!link.Articolo_rk40(link::Cassa::A, QStringLiteral("8001"), 2).isEmpty());
    QVERIFY(!link.Articolo_rk40(link::Cassa::A, QStringLiteral("8002"), 3).isEmpty());
    QVERIFY(!link.Articolo_rk40(link::Cassa::A, QStringLiteral("8003"), 1).isEmpty());

    auto f = s.form(DocumentKind::TicketInvoice);
    // Ticket 1 of register A is the source the invoice is built from.
    f.sourceNumber = QStringLiteral("1");
    f.registerLetter = QStringLiteral("A");
    const auto r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));
    QVERIFY2(QFileInfo::exists(p.pdf), qPrintable(p.engine.lastError()));
    const QString text = pdfText(p.pdf);
    qInfo().noquote() << text;
    // The failing pattern is given as the message, so a wrong rate row is named in the output.
    for (const QString &row : summary)
        QVERIFY2(text.contains(QRegularExpression(row)), qPrintable(row));
    // The invoice's total: what the customer paid at the till.
    QVERIFY(text.contains(total));
    // The ticket's prices include VAT, so the invoice carries the note.
    QVERIFY(text.contains(QStringLiteral("Precios con IVA incluido")));
}

// A delivery note with a named carrier, printed to note.pdf. Customer and payment come from the
// fixture's form.
void PdfInvoice::deliveryNote()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext is not installed");
    DocumentShop s;
    copyReports(s.shop.folder());
    reports::ReportPrinting engine(s.ctx());
    const QString pdf = QDir(s.shop.folder()).filePath(QStringLiteral("note.pdf"));
    engine.setPdfOutput(pdf);
    s.ctx().printing = &engine;
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60);
    auto f = s.form(DocumentKind::DeliveryNote);
    // Transportador is chosen instead of the form's Cesionario, so the carrier's name in
    // transport[9] is printed. transport[4] holds a destination with a quote in it.
    f.transportBy = QStringLiteral("Transportador");
    f.transport[9] = QStringLiteral("TRANSPORTES PEREZ");
    f.transport[4] = QStringLiteral("L'HOSPITALET");
    s.addLine(f, QStringLiteral("4"), camisa);
    // Only the posted flag is checked here; the result's message is not shown.
    QVERIFY(s.post(f).posted);
    QVERIFY2(QFileInfo::exists(pdf), qPrintable(engine.lastError()));
    const QString text = pdfText(pdf);
    qInfo().noquote() << text;
    QVERIFY(text.contains(QStringLiteral("DOCUMENTO DE TRANSPORTE")));
    QVERIFY(text.contains(QStringLiteral("ROSSI MARIO")));
    QVERIFY(text.contains(QStringLiteral("L'HOSPITALET")));
    QVERIFY(text.contains(QStringLiteral("TRANSPORTES PEREZ")));
    QVERIFY(text.contains(QStringLiteral("CAMISA MAKER")));
}

// QTEST_MAIN gives a full application object, which the report engine is run under.
QTEST_MAIN(PdfInvoice)
#include "pdf_invoice.moc"
