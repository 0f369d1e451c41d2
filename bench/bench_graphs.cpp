// The sales graphs on the generator's shop (tools/generator; scripts/bench makes it, `--scale 10`
// the ten-times one):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_graphs
// Targets: the monthly graph (124 sums) and the article graph (51 queries) within 50 ms each,
// the global graph's whole window within 100 ms, at either scale. The graphs only read: the database is opened in place.
#include "reports/graphs/Grafici.h"
#include "reports/graphs/ui/FrGrafo1.h"
#include "reports/graphs/ui/FrGrafo2.h"
#include "reports/graphs/ui/FrGrafo3.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace mercalo;
using namespace mercalo::graphs;

namespace {

std::unique_ptr<Database> g_db;
Context g_ctx;
FixedClock g_clock(QDate(2026, 12, 13));

class SilentMessages : public Messages {
public:
    Answer show(const QString &, Buttons, const QString &) override { return AnswerOk; }
} g_messages;

// Months of the last year of data, in turn, so that one month's pages are not all in cache.
int monthOf(int i) { return 1 + i % 11; }

void BM_monthly_sums(benchmark::State &st)
{
    const bool euro = st.range(0);
    int i = 0, queries = 0;
    for (auto _ : st) benchmark::DoNotOptimize(monthlyGrid(*g_db, monthOf(i++), 2026, euro, &queries));
    st.counters["queries"] = benchmark::Counter(queries, benchmark::Counter::kAvgIterations);
}

// The window's whole drawing: the 124 sums, the chart's series and axes, the hourglass.
void BM_monthly_window_prep_grafo(benchmark::State &st)
{
    FrGrafo1 w(g_ctx);
    auto *cal = w.findChild<QCalendarWidget *>(QStringLiteral("Calendar1"));
    int i = 0;
    for (auto _ : st) {
        const QSignalBlocker quiet(cal);
        cal->setSelectedDate(QDate(2026, monthOf(i++), 10));
        w.prep_grafo();
    }
}

void BM_article_sums(benchmark::State &st)
{
    int i = 0, queries = 0;
    for (auto _ : st) {
        // The generator's names: "FALDA 00499" and the like; a few different articles in turn.
        const QString name = QStringLiteral("%1").arg(1000 + (i++ * 7919) % 90000, 5, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(articleGraph(*g_db, name, QStringLiteral("2026"), false, &queries));
    }
    st.counters["queries"] = benchmark::Counter(queries, benchmark::Counter::kAvgIterations);
}

// A name no article has: the worst case, every name read.
void BM_article_sums_no_such_name(benchmark::State &st)
{
    int queries = 0;
    for (auto _ : st) {
        const ArticleGraph g = articleGraph(*g_db, QStringLiteral("NO EXISTE"), QStringLiteral("2026"), false, &queries);
        if (g.found) st.SkipWithError("an article has that name");
    }
    st.counters["queries"] = benchmark::Counter(queries, benchmark::Counter::kAvgIterations);
}

void BM_article_window_prep_grafo(benchmark::State &st)
{
    FrGrafo3 w(g_ctx);
    auto *name = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *year = w.findChild<QLineEdit *>(QStringLiteral("Text2"));
    year->setText(QStringLiteral("2026"));
    int i = 0;
    for (auto _ : st) {
        name->setText(QStringLiteral("%1").arg(1000 + (i++ * 7919) % 90000, 5, 10, QLatin1Char('0')));
        w.prep_grafo();
    }
}

void BM_global_sums(benchmark::State &st)
{
    const bool euro = st.range(0);
    for (auto _ : st) benchmark::DoNotOptimize(globalTotals(*g_db, euro));
}

void BM_global_window(benchmark::State &st)
{
    for (auto _ : st) {
        FrGrafo2 w(g_ctx);
        benchmark::DoNotOptimize(&w);
    }
}

} // namespace

BENCHMARK(BM_monthly_sums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_monthly_window_prep_grafo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_article_sums)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_article_sums_no_such_name)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_article_window_prep_grafo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_global_sums)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_global_window)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "bench_graphs: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(path));
        return 1;
    }
    g_db = Database::open(path);
    g_ctx.Base_dati = Database::open(path);
    g_ctx.clock = &g_clock;
    g_ctx.messages = &g_messages;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_ctx.Base_dati.reset();
    g_db.reset();
    return 0;
}
