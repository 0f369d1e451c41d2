// Stock on the generator's shop (100,000 articles, or 1,000,000 with scripts/bench --scale 10):
// one booking from the stock window (the booking, the grid's refresh and the grid back on the
// article), a search by barcode, a jump of the grid, and the import of a price list of as many
// lines as the shop has articles. All of it writes, so it runs on a copy of the articles in a
// throw-away shop:
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_stock
// Target: the import of 1,000,000 lines within 15 s.
#include "BenchShop.h"
#include "stock/PriceList.h"
#include "stock/StockBooking.h"
#include "stock/StockGridModel.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

QString g_source;
int g_articles = 0;

class FixedChooser : public stock::FileChooser {
public:
    QString path;
    QString choosePriceList(const QString &, const QString &) override { return path; }
};

// A throw-away shop with the generator's articles and rates.
struct Shop : bench::CopiedShop {
    Shop() : CopiedShop(g_source, {QStringLiteral("aliquote"), QStringLiteral("magazzino")})
    {
        g_articles = count(QStringLiteral("magazzino"));
        openRates();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

QString priceListLine(int i)
{
    auto pad = [](const QString &s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); };
    auto num = [](const QString &s) { return s.rightJustified(10, QLatin1Char(' '), true); };
    return pad(QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0')), 20) + QLatin1Char(' ') + pad(QStringLiteral("UNIDAD"), 10)
           + QLatin1Char(' ') + pad(QStringLiteral("ART %1").arg(i), 20) + QLatin1Char(' ')
           + pad(QStringLiteral("PRODUCTOR D'ORO %1").arg(i % 97), 50) + QLatin1Char(' ') + pad(QStringLiteral("XL"), 5)
           + QLatin1Char(' ') + pad(QStringLiteral("ROJO"), 15) + QLatin1Char(' ') + num(QStringLiteral("24.79"))
           + QLatin1Char(' ') + num(QStringLiteral("12.02")) + QLatin1Char(' ') + num(QStringLiteral("30.00"))
           + QLatin1Char(' ') + num(QStringLiteral("4125")) + QLatin1Char(' ') + num(QStringLiteral("2000"))
           + QLatin1Char(' ') + num(QStringLiteral("4992")) + QLatin1Char(' ') + (i % 2 ? QStringLiteral("16") : QStringLiteral(" 4"));
}

// What the window does for one booking, the grid standing on the article (found by its
// barcode beforehand, untimed): the booking on the grid's row, the grid's refresh, the grid back
// on the same article and that row read again for the screen.
void BM_Booking(benchmark::State &state)
{
    Shop &shop = ::shop();
    stock::StockGridModel model(*shop.ctx.Base_dati);
    model.refresh();
    QRandomGenerator rng(42);
    for (auto _ : state) {
        state.PauseTiming();
        const int code = 1 + int(rng.bounded(g_articles));
        const auto found = model.findCodbar(bench::barcodeOf(code));
        const int row = found.value_or(0);
        benchmark::DoNotOptimize(model.rowValues(row));
        state.ResumeTiming();
        const qint64 rowid = model.rowidAt(row);
        const stock::BookingResult r = stock::bookStock(shop.ctx, model.rowValues(row), QStringLiteral("-3"));
        model.refresh();
        const auto again = model.rowOf(rowid);
        benchmark::DoNotOptimize(model.rowValues(again.value_or(0)));
        if (!found || !r.stockUpdated || !r.purchaseWritten || !again || *again != row)
            state.SkipWithError("the booking did not land on its article");
    }
}
BENCHMARK(BM_Booking)->Unit(benchmark::kMillisecond)->Iterations(300);

// The floor under any booking on this machine: one durable write (one acquisti row, committed
// with the store's synchronous setting), nothing else.
void BM_OneDurableWrite(benchmark::State &state)
{
    Shop &shop = ::shop();
    for (auto _ : state)
        shop.ctx.Base_dati->executeNative(
            QStringLiteral("INSERT INTO acquisti (cod_art, quanti, prezzo, prezzo_e, data) VALUES (1, 1, 1, 1, '2026-12-13')"));
}
BENCHMARK(BM_OneDurableWrite)->Unit(benchmark::kMillisecond)->Iterations(300);

// The search by barcode: the grid moved onto the article and its row read for the screen.
void BM_Search(benchmark::State &state)
{
    Shop &shop = ::shop();
    stock::StockGridModel model(*shop.ctx.Base_dati);
    model.refresh();
    QRandomGenerator rng(7);
    for (auto _ : state) {
        const int code = 1 + int(rng.bounded(g_articles));
        const auto row = model.findCodbar(bench::barcodeOf(code));
        benchmark::DoNotOptimize(model.rowValues(row.value_or(0)));
        if (!row || *row != code - 1) state.SkipWithError("the search missed its article");
    }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(300);

// The grid's first reading, as the window opens: the keys of every row and the first page.
void BM_GridFirstRead(benchmark::State &state)
{
    Shop &shop = ::shop();
    for (auto _ : state) {
        stock::StockGridModel model(*shop.ctx.Base_dati);
        model.refresh();
        benchmark::DoNotOptimize(model.rowValues(0));
        if (model.rowCount() != g_articles) state.SkipWithError("not every row");
    }
}
BENCHMARK(BM_GridFirstRead)->Unit(benchmark::kMillisecond);

// A page of the grid far from any page at hand (a jump of the scroll bar).
void BM_GridJump(benchmark::State &state)
{
    Shop &shop = ::shop();
    stock::StockGridModel model(*shop.ctx.Base_dati);
    QRandomGenerator rng(9);
    for (auto _ : state) {
        model.refresh();
        const int row = int(rng.bounded(g_articles));
        const QVariantHash values = model.rowValues(row);
        if (values.value(QStringLiteral("cod_art")).toInt() != row + 1) state.SkipWithError("wrong row");
    }
}
BENCHMARK(BM_GridJump)->Unit(benchmark::kMillisecond)->Iterations(300);

// The import of as many lines as the shop has articles (new articles, all of them) into a copy
// of the shop made afresh for each run.
void BM_PriceListImport(benchmark::State &state)
{
    const int lines = g_articles;
    QTemporaryDir files;
    const QString path = QDir(files.path()).filePath(QStringLiteral("LISTINO.TXT"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        for (int i = 1; i <= lines; ++i) f.write((priceListLine(i) + QStringLiteral("\r\n")).toLatin1());
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto shop = std::make_unique<Shop>();
        // With the stock window open once, its row watch is on the table too.
        std::unique_ptr<stock::StockGridModel> grid;
        if (state.range(0)) {
            grid = std::make_unique<stock::StockGridModel>(*shop->ctx.Base_dati);
            grid->refresh();
        }
        FixedChooser chooser;
        chooser.path = path;
        state.ResumeTiming();
        const stock::PriceListOutcome out = stock::Carica_listino(shop->ctx, chooser);
        state.PauseTiming();
        if (out.status != stock::PriceListOutcome::Completed || out.imported != lines) {
            state.SkipWithError(qPrintable(QStringLiteral("the import did not complete: line %1, %2").arg(out.failedLine).arg(out.reason)));
            break;
        }
        grid.reset();
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.SetLabel(state.range(0) ? "stock window opened before" : "");
}
BENCHMARK(BM_PriceListImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_source = bench::sourceDatabase("bench_stock");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    shop();   // the copy of the articles, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
