// The euro re-computation of every article's two euro sale prices on the articles of the
// generator's shop (100,000, or 1,000,000 with scripts/bench --scale 10):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_settings
// Target: within 5 s, with the window kept responsive: the counters give the pauses in which
// events ran and the longest stretch without one. The pass writes, so it runs on a copy of
// the articles in a fresh database of its own; the shop's file is only read.
#include "settings/Euro.h"
#include "store/Database.h"
#include "store/Dialect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace mercalo;
using namespace mercalo::settings;

namespace {

QString g_source;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<Database> g_db;

void copyArticles()
{
    g_dir = std::make_unique<QTemporaryDir>();
    const QString path = g_dir->filePath(QStringLiteral("solvara.mdb"));
    Database::create(path);
    g_db = Database::open(path);
    g_db->executeNative(QStringLiteral("ATTACH DATABASE ? AS shop"), {g_source});
    g_db->executeNative(QStringLiteral("INSERT INTO main.magazzino SELECT * FROM shop.magazzino"));
    g_db->executeNative(QStringLiteral("DETACH DATABASE shop"));
}

void BM_euro_recompute(benchmark::State &st)
{
    // The rate goes back and forth between two values, so every pass changes every price.
    const double rates[2] = {166.39, 166.00};
    YieldPolicy policy;
    policy.rows = int(st.range(0));
    policy.ms = int(st.range(1));
    int i = 0;
    double pauses = 0, longest = 0, rows = 0;
    for (auto _ : st) {
        QElapsedTimer gap;
        gap.start();
        int n = 0;
        rows += Ricalcola_euro(*g_db, rates[i % 2], rates[(i + 1) % 2], {}, [&](int) {
            longest = std::max(longest, double(gap.elapsed()));
            QCoreApplication::processEvents();
            gap.restart();
            ++n;
        }, policy);
        pauses += n;
        ++i;
    }
    st.counters["rows"] = benchmark::Counter(rows, benchmark::Counter::kAvgIterations);
    st.counters["pauses"] = benchmark::Counter(pauses, benchmark::Counter::kAvgIterations);
    st.counters["longest_ms_without_events"] = longest;
}

} // namespace

// Arguments: rows and milliseconds between two pauses; the first pair is the window's own.
BENCHMARK(BM_euro_recompute)->Args({YieldPolicy{}.rows, YieldPolicy{}.ms})->Args({5000, 50})->Args({10000000, 100000})->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_source = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    if (!QFileInfo::exists(g_source)) {
        std::fprintf(stderr, "bench_settings: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(g_source));
        return 1;
    }
    copyArticles();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
