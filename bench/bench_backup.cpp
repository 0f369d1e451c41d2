// "Copia de seguridad..." on the shop-sized database of the generator (100,000 articles,
// 5,000,000 sale lines): the whole copy in the steps the main window makes between two events,
// each sized to about BackupRun's budget. Reports the longest step, the number of steps and the
// size copied; the time per iteration is the whole copy.
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_backup      (scripts/bench sets it)
#include "store/Backup.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

constexpr int stepBudgetMs = 10;   // as the main window's copy (BackupRun::stepBudgetMs)

void BM_CopyOnDemand(benchmark::State &state)
{
    const QString path = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/mercalo-bench-shop/solvara.mdb"));
    if (!QFileInfo::exists(path)) {
        state.SkipWithError("no shop database: run scripts/bench, or set MERCALO_BENCH_DB");
        return;
    }
    auto db = Database::open(path);
    QTemporaryDir out(QStringLiteral("/tmp/mercalo-copia-XXXXXX"));
    double longestMs = 0, steps = 0, bytes = 0;
    int n = 0;
    for (auto _ : state) {
        const QString target = out.filePath(QStringLiteral("copia-%1.mdb").arg(n++));
        backup::OnlineCopy copy(*db, target);
        QElapsedTimer t;
        backup::OnlineCopy::Step s = backup::OnlineCopy::Step::More;
        while (s == backup::OnlineCopy::Step::More) {
            t.start();
            s = copy.stepWithin(stepBudgetMs);
            longestMs = std::max(longestMs, t.nsecsElapsed() / 1e6);
            ++steps;
        }
        if (s != backup::OnlineCopy::Step::Done || !copy.finish()) {
            state.SkipWithError(qPrintable(QStringLiteral("the copy failed: ") + copy.error()));
            break;
        }
        state.PauseTiming();
        bytes = double(QFileInfo(target).size());
        QFile::remove(target);
        state.ResumeTiming();
    }
    state.counters["longest_step_ms"] = longestMs;
    state.counters["steps"] = benchmark::Counter(steps, benchmark::Counter::kAvgIterations);
    state.counters["MB"] = bytes / 1e6;
    db->close();
}

} // namespace

BENCHMARK(BM_CopyOnDemand)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
