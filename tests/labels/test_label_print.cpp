// A label sheet from the label window through the report engine into a PDF: the page carries
// the label text, and the printed barcode still reads as the number.
#include "labels/ui/fr_barcode.h"
#include "reports/ReportPrinting.h"
#include "support/TestShop.h"
#include "ZbarDecode.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace mercalo;

namespace {

// Returns the tool's standard output decoded as UTF-8, or an empty string when it fails to finish
// within 60 seconds or exits non-zero; an empty result then makes the counts checked below come
// out as zero instead of hanging the test.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestLabelPrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Each of the three command-line tools is looked up on PATH; if any one is missing, every
        // test in the class is skipped rather than failed.
        for (const char *tool : {"pdftotext", "pdftoppm", "zbarimg"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
                QSKIP("poppler-utils or zbar-tools missing");
    }

    void sheetOfThreeLabels()
    {
        test::TestShop shop;
        // The report layout is copied into the shop's own directory, the place ctx.path names for
        // it.
        QVERIFY(QFile::copy(QStringLiteral(MERCALO_REPORTS_DIR "/barcode.rpt"), shop.ctx.path(QStringLiteral("barcode.rpt"))));
        reports::ReportPrinting printing(shop.ctx);
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("labels.pdf"));
        // The engine writes to this PDF in the temporary directory, and ctx.printing must point at
        // the engine before the window prints.
        printing.setPdfOutput(pdf);
        shop.ctx.printing = &printing;
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("CAFE D'ORO"), 1499, 9.01);
        // The window takes the article to label from this barcode, so it must equal the one added
        // just above.
        shop.ctx.Barcode_etichetta = QStringLiteral("8001234567890");
        shop.ctx.Usa_euro = true;

        labels::fr_barcode w(shop.ctx);
        w.show();
        w.activateWindow();
        // The window must be active before its field is filled; a failed wait stops the test here.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The field named Text2 is set to 3, and the checks below expect three labels on a single
        // page.
        w.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QStringLiteral("3"));
        w.generate();
        // generate runs before print, and the PDF is inspected only after both.
        w.print();

        QCOMPARE(printing.lastError(), QString());
        QCOMPARE(printing.lastOutputFile(), pdf);
        QCOMPARE(printing.lastPageCount(), 1);
        // With "-" as output, pdftotext prints the page text to stdout; each label carries the
        // name and the euro price with a decimal comma, so each text appears three times.
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QCOMPARE(text.count(QStringLiteral("CAFE D'ORO")), 3);
        QCOMPARE(text.count(QStringLiteral("E 9,01")), 3);

        // The first label, rendered at 300 dpi, scans as the number.
        const QString png = QDir(out.path()).filePath(QStringLiteral("label"));
        // Renders an 810 by 240 pixel crop from the top-left corner at 300 dpi; with -singlefile
        // pdftoppm adds ".png" to the given stem, which is why that suffix is added when the image
        // is read back.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                         QStringLiteral("-singlefile"), QStringLiteral("-x"), QStringLiteral("0"),
                                         QStringLiteral("-y"), QStringLiteral("0"), QStringLiteral("-W"),
                                         QStringLiteral("810"), QStringLiteral("-H"), QStringLiteral("240"), pdf, png});
        const auto decoded = test::zbarDecode(QImage(png + QStringLiteral(".png")), 1);
        QVERIFY(decoded.has_value());
        QCOMPARE(*decoded, QStringLiteral("8001234567890"));
    }
};

QTEST_MAIN(TestLabelPrint)
#include "test_label_print.moc"
