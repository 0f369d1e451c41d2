// A posted invoice and delivery note printed by the report engine to PDF and read back as text.
#include "Fixture.h"
#include "reports/ReportPrinting.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

class PdfInvoice : public QObject {
    Q_OBJECT
private slots:
    void invoiceLinesAndTotals();
    void deliveryNote();

private:
    static void copyReports(const QString &folder)
    {
        const QDir src(QStringLiteral(MERCALO_REPORTS_DIR));
        for (const QString &f : src.entryList({QStringLiteral("*.rpt")}))
            QFile::copy(src.filePath(f), QDir(folder).filePath(f));
    }
    static QString pdfText(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        if (!p.waitForFinished(60000))
            return {};
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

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
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.60, true);
    const int falda = s.article(QStringLiteral("8002"), QStringLiteral("FALDA"), 1000, 6.01);
    auto f = s.form(DocumentKind::DirectInvoice);
    f.customerCode = QStringLiteral("3");
    f.customerName = QStringLiteral("ROSALES ANA");
    f.transport[10] = QStringLiteral("CONTADO");
    s.addLine(f, QStringLiteral("3"), camisa);
    s.addLine(f, QStringLiteral("2"), falda);
    const auto r = s.post(f);
    QVERIFY2(r.posted, qPrintable(r.message));
    QVERIFY2(QFileInfo::exists(pdf), qPrintable(engine.lastError()));
    const QString text = pdfText(pdf);
    qInfo().noquote() << text;
    QVERIFY(text.contains(QStringLiteral("ROSALES ANA")));
    QVERIFY(text.contains(QStringLiteral("TIENDA D'ORO")));
    QVERIFY(text.contains(QStringLiteral("CONTADO")));
    QVERIFY(text.contains(QStringLiteral("13/12/2026")));
    QVERIFY(text.contains(QStringLiteral("CAMISA MAKER 3X2")));
    QVERIFY(text.contains(QStringLiteral("FALDA MAKER")));
    QVERIFY(text.contains(QStringLiteral("1,20")));    // 3 x 0,40
    QVERIFY(text.contains(QStringLiteral("12,02")));   // 2 x 6,01
    QVERIFY(text.contains(QStringLiteral("13,22")));   // net total
    QVERIFY(text.contains(QStringLiteral("2,12")));    // 16 % VAT
    QVERIFY(text.contains(QStringLiteral("15,34")));   // invoice total
    // The list lines come in the order they were typed (the last typed got the lowest id).
    QVERIFY(text.indexOf(QStringLiteral("CAMISA")) < text.indexOf(QStringLiteral("FALDA")));
}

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
    f.transportBy = QStringLiteral("Transportador");
    f.transport[9] = QStringLiteral("TRANSPORTES PEREZ");
    f.transport[4] = QStringLiteral("L'HOSPITALET");
    s.addLine(f, QStringLiteral("4"), camisa);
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

QTEST_MAIN(PdfInvoice)
#include "pdf_invoice.moc"
