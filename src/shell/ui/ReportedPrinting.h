#pragma once
// The report engine, telling the main window's status line where each printout went: the PDF
// written into stampe/ or the printer's name.
#include "reports/ReportPrinting.h"

#include <functional>

namespace mercalo::shell {

class ReportedPrinting : public Printing {
public:
    explicit ReportedPrinting(reports::ReportPrinting &engine) : m_engine(engine) {}
    std::function<void(const QString &pdfFile, const QString &printer)> printed;

    bool run(const PrintJob &job) override
    {
        const bool ok = m_engine.run(job);
        if (ok && printed) printed(m_engine.lastOutputFile(), m_engine.lastPrinter());
        return ok;
    }

private:
    reports::ReportPrinting &m_engine;
};

} // namespace mercalo::shell
