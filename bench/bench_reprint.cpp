// The reprint window's search on the generator's shop (3,000 invoices and 1,500 delivery notes,
// or ten times that with scripts/bench --scale 10), driven offscreen: a year's invoices, and the
// invoices of a customer's name, up to the grid filled. It only reads the shop:
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_reprint
#include "BenchShop.h"
#include "documents/ui/FrStampaFat.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

QString g_source;

struct Shop {
    FixedClock clock{QDate(2026, 12, 13)};
    test::RecordingMessages messages;
    Context ctx;
    Shop()
    {
        ctx.Base_dati = Database::open(g_source);
        ctx.clock = &clock;
        ctx.messages = &messages;
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

void searchFor(benchmark::State &state, const QString &name, const QString &year)
{
    Shop &s = shop();
    documents::FrStampaFat w(s.ctx);
    w.show();
    w.findChild<QLineEdit *>(QStringLiteral("Text1(0)"))->setText(name);
    w.findChild<QLineEdit *>(QStringLiteral("Text1(1)"))->setText(year);
    auto *grid = w.findChild<QTableWidget *>(QStringLiteral("DBGrid1"));
    for (auto _ : state) {
        w.search();
        benchmark::DoNotOptimize(grid->rowCount());
    }
    if (grid->rowCount() == 0) state.SkipWithError("nothing found");
    state.counters["rows"] = grid->rowCount();
}

void BM_InvoicesOfAYear(benchmark::State &state) { searchFor(state, QString(), QStringLiteral("2026")); }
BENCHMARK(BM_InvoicesOfAYear)->Unit(benchmark::kMillisecond);

// The generator's customers are "CLIENTE n": a number picks out one customer's invoices.
void BM_InvoicesOfACustomer(benchmark::State &state) { searchFor(state, QStringLiteral("CLIENTE 1234"), QString()); }
BENCHMARK(BM_InvoicesOfACustomer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    g_source = bench::sourceDatabase("bench_reprint");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    shop();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
