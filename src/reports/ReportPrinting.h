#pragma once
// The report engine: prints a report file of the shop folder with a selection formula, to the
// system's default printer or, on a system without a printer, to a PDF in the shop folder's
// stampe/ folder.
#include "store/Context.h"

#include <QString>

namespace mercalo::reports {

class ReportPrinting : public Printing {
public:
    explicit ReportPrinting(Context &ctx);

    // Destination 1 only. A missing or unreadable file, an unreadable formula or an engine
    // error prints nothing and gives false; so does a document formula that selects no document.
    // A report file that is there but malformed also tells the user (Messages) which file and
    // which line.
    bool run(const PrintJob &job) override;

    // Every print goes to this PDF file instead of the printer (tests, benchmarks). Empty:
    // back to the printer.
    void setPdfOutput(const QString &path) { m_forcedPdf = path; }
    // Always write PDFs into stampe/, even where a printer exists.
    void setPreferPdf(bool on) { m_preferPdf = on; }

    // What the last successful run produced: the PDF written (empty when it went to a
    // printer) and its page count.
    QString lastOutputFile() const { return m_lastFile; }
    // The printer the last successful run went to (empty when it wrote a PDF).
    QString lastPrinter() const { return m_lastPrinter; }
    int lastPageCount() const { return m_lastPages; }
    // Why the last run printed nothing (for the maintainer; never shown to the user).
    QString lastError() const { return m_lastError; }

private:
    QString pdfPathFor(const QString &reportFile) const;

    Context &m_ctx;
    QString m_forcedPdf;
    bool m_preferPdf = false;
    QString m_lastFile;
    QString m_lastPrinter;
    int m_lastPages = 0;
    QString m_lastError;
};

} // namespace mercalo::reports
