// The report engine's speed on the generator's shop: the price list of every article to PDF
// (target: at most 20 s for 100,000 articles) and the last invoice (target: under 1 s):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_reports
#include "BenchShop.h"
#include "reports/ReportPrinting.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

// Set in main before shop() first runs; ReportShop's constructor opens this path, so the order in
// main matters.
QString g_source;

QString reportSource(const QString &name)
{
    // The report files are found relative to this source file's own directory through __FILE__, so
    // the benchmark needs the source tree's resources/reports folder at run time.
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/reports/") + name);
}

// A shop folder with the report files, on the generator's database (the reports only read it).
struct ReportShop {
    // Holds the copied report files and the output PDF; it is removed when the static ReportShop
    // is destroyed at exit.
    QTemporaryDir dir;
    // A fixed clock, so anything the reports print as today is the same on every run.
    FixedClock clock{QDate(2026, 12, 13)};
    Context ctx;
    int articles = 0;
    int invoice = 0;
    QDate invoiceDate;

    ReportShop()
    {
        // ctx.path() in runReport resolves report names against this folder, where the copies
        // land.
        ctx.shopFolder = dir.path();
        ctx.Base_dati = Database::open(g_source);
        ctx.clock = &clock;
        for (const QString &f : {QStringLiteral("listino_e.rpt"), QStringLiteral("fatture.rpt")})
            QFile::copy(reportSource(f), dir.filePath(f));
        // One query gives both the article count and the latest invoice. If new_fattura has no
        // rows, articles and invoice stay 0 and invoiceDate stays invalid.
        QSqlQuery q = ctx.Base_dati->run(QStringLiteral("SELECT (SELECT count(*) FROM magazzino), cod_fat, data_fat FROM new_fattura "
                                                        "ORDER BY data_fat DESC, cod_fat DESC LIMIT 1"));
        if (q.next()) {
            articles = q.value(0).toInt();
            invoice = q.value(1).toInt();
            invoiceDate = QDate::fromString(q.value(2).toString(), Qt::ISODate);
        }
    }
};

ReportShop &shop()
{
    static ReportShop s;
    return s;
}

// Output goes to one PDF path that each iteration rewrites. On the first failed run the benchmark
// is skipped with the engine's message, and no counters are set.
void runReport(benchmark::State &state, const QString &file, const QString &formula)
{
    ReportShop &s = shop();
    reports::ReportPrinting engine(s.ctx);
    const QString out = s.dir.filePath(QStringLiteral("bench.pdf"));
    engine.setPdfOutput(out);
    PrintJob job;
    job.reportFile = s.ctx.path(file);
    job.selectionFormula = formula;
    for (auto _ : state) {
        if (!engine.run(job)) {
            state.SkipWithError(qPrintable(engine.lastError()));
            return;
        }
    }
    // Counters describe the last run: its page count and the PDF's size in megabytes of 1e6 bytes.
    state.counters["pages"] = engine.lastPageCount();
    state.counters["pdf_MB"] = QFileInfo(out).size() / 1e6;
}

void BM_PriceList(benchmark::State &state)
{
    runReport(state, QStringLiteral("listino_e.rpt"), QString());
    state.counters["articles"] = shop().articles;
}
// A single iteration, since one full price list may take up to the 20 s target.
BENCHMARK(BM_PriceList)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Invoice(benchmark::State &state)
{
    const ReportShop &s = shop();
    // The formula picks the invoice by number and by date, with the date split into year, month
    // and day. Invoice 57 gives "{new_fattura.cod_fat} =57 and {new_fattura.data_fat} =
    // date(Y,M,D)".
    runReport(state, QStringLiteral("fatture.rpt"),
              QStringLiteral("{new_fattura.cod_fat} =%1 and {new_fattura.data_fat} = date(%2,%3,%4)")
                  .arg(s.invoice).arg(s.invoiceDate.year()).arg(s.invoiceDate.month()).arg(s.invoiceDate.day()));
}
BENCHMARK(BM_Invoice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Offscreen is chosen only when no platform is set, so a caller can still pick another one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);   // fonts need the application object
    g_source = bench::sourceDatabase("bench_reports");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    shop();   // the database opened, outside the timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
