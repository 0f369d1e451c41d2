// The program's start on the generator's shop (100,000 articles and 5,000,000 sale lines, or ten
// times that with scripts/bench --scale 10): the start-up routine (the database opened, today's
// next ticket number of each register, the snapshot of VAT rates, the register ports read) and
// the main window's reading of the configuration and euro settings. It only reads the shop:
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_startup
// Target: within 1 s.
#include "BenchShop.h"
#include "shell/Startup.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

QString g_source;

void BM_Startup(benchmark::State &state)
{
    FixedClock clock(QDate(2026, 12, 13));
    test::RecordingMessages messages;
    for (auto _ : state) {
        Context ctx;
        ctx.shopFolder = QFileInfo(g_source).absolutePath();
        ctx.clock = &clock;
        ctx.messages = &messages;
        bool setupShown = false;
        shell::startupRoutine(ctx, [&] { setupShown = true; });
        shell::readEuroSettings(ctx);
        state.PauseTiming();
        const bool ok = !setupShown && ctx.Prossimo_ticket_a > 1 && ctx.Elenco_aliquote && !ctx.Elenco_aliquote->eof();
        shell::mainUnload(ctx);
        if (!ok) {
            state.SkipWithError("the start did not read today's tickets and the rates");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_source = bench::sourceDatabase("bench_startup");
    if (QFileInfo(g_source).fileName() != QLatin1String("solvara.mdb")) {
        std::fprintf(stderr, "bench_startup: the start opens the shop folder's solvara.mdb; %s is not one\n", qPrintable(g_source));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
