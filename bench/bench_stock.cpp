// Stock on a shop of 100,000 articles: one booking from the stock window (the booking, the
// grid's refresh and the grid back on the article), and the import of a 100,000-line price list.
#include "stock/PriceList.h"
#include "stock/StockBooking.h"
#include "stock/StockGridModel.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/TestShop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

constexpr int kArticles = 100000;

class FixedChooser : public stock::FileChooser {
public:
    QString path;
    QString choosePriceList(const QString &, const QString &) override { return path; }
};

struct Shop : test::TestShop {
    Shop()
    {
        Database &db = *ctx.Base_dati;
        db.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 21), (2, 10), (3, 4)"));
        ctx.Elenco_aliquote = db.openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
    }

    void addArticles(int n)
    {
        Database &db = *ctx.Base_dati;
        db.beginTransaction();
        for (int i = 1; i <= n; ++i)
            db.executeNative(QStringLiteral(
                                 "INSERT INTO magazzino (cod_art, codbar, nome, descrizione, un_misura, prezzo_acquisto, "
                                 "prezzo_acquisto_e, prezzo_vendita, aliquota, giacenza, sottoscorta, previsto, integrazione) "
                                 "VALUES (?, ?, ?, 'PRODUCTOR', 'UN', 1000, 6.01, 1500, ?, 10, 2, 20, 10)"),
                             {i, QStringLiteral("84%1").arg(i, 11, 10, QLatin1Char('0')), QStringLiteral("ARTICULO %1").arg(i),
                              1 + i % 3});
        db.commit();
    }
};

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
           + QLatin1Char(' ') + num(QStringLiteral("4992")) + QLatin1Char(' ') + (i % 2 ? QStringLiteral("21") : QStringLiteral(" 4"));
}

// What the window does for one booking, the grid standing on the article (found by its
// barcode beforehand, untimed): the booking on the grid's row, the grid's refresh, the grid back
// on the same article and that row read again for the screen.
void BM_Booking(benchmark::State &state)
{
    Shop shop;
    shop.addArticles(kArticles);
    stock::StockGridModel model(*shop.ctx.Base_dati);
    model.refresh();
    QRandomGenerator rng(42);
    for (auto _ : state) {
        state.PauseTiming();
        const int code = 1 + int(rng.bounded(kArticles));
        const auto found = model.findCodbar(QStringLiteral("84%1").arg(code, 11, 10, QLatin1Char('0')));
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
    Shop shop;
    for (auto _ : state)
        shop.ctx.Base_dati->executeNative(
            QStringLiteral("INSERT INTO acquisti (cod_art, quanti, prezzo, prezzo_e, data) VALUES (1, 1, 1, 1, '2026-12-13')"));
}
BENCHMARK(BM_OneDurableWrite)->Unit(benchmark::kMillisecond)->Iterations(300);

// The search by barcode: the grid moved onto the article and its row read for the screen.
void BM_Search(benchmark::State &state)
{
    Shop shop;
    shop.addArticles(kArticles);
    stock::StockGridModel model(*shop.ctx.Base_dati);
    model.refresh();
    QRandomGenerator rng(7);
    for (auto _ : state) {
        const int code = 1 + int(rng.bounded(kArticles));
        const auto row = model.findCodbar(QStringLiteral("84%1").arg(code, 11, 10, QLatin1Char('0')));
        benchmark::DoNotOptimize(model.rowValues(row.value_or(0)));
        if (!row || *row != code - 1) state.SkipWithError("the search missed its article");
    }
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(300);

// A page of the grid far from any page at hand (a jump of the scroll bar).
void BM_GridJump(benchmark::State &state)
{
    Shop shop;
    shop.addArticles(kArticles);
    stock::StockGridModel model(*shop.ctx.Base_dati);
    QRandomGenerator rng(9);
    for (auto _ : state) {
        model.refresh();
        const int row = int(rng.bounded(kArticles));
        const QVariantHash values = model.rowValues(row);
        if (values.value(QStringLiteral("cod_art")).toInt() != row + 1) state.SkipWithError("wrong row");
    }
}
BENCHMARK(BM_GridJump)->Unit(benchmark::kMillisecond)->Iterations(300);

// The import of 100,000 lines into a shop that has 100,000 articles already.
void BM_PriceListImport(benchmark::State &state)
{
    const int lines = int(state.range(0));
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
        shop->addArticles(kArticles);
        // With the stock window open once, its row watch is on the table too.
        std::unique_ptr<stock::StockGridModel> grid;
        if (state.range(1)) {
            grid = std::make_unique<stock::StockGridModel>(*shop->ctx.Base_dati);
            grid->refresh();
        }
        FixedChooser chooser;
        chooser.path = path;
        state.ResumeTiming();
        const stock::PriceListOutcome out = stock::Carica_listino(shop->ctx, chooser);
        state.PauseTiming();
        if (out.status != stock::PriceListOutcome::Completed || out.imported != lines)
            state.SkipWithError("the import did not complete");
        grid.reset();
        shop.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
    state.SetLabel(state.range(1) ? "stock window opened before" : "");
}
BENCHMARK(BM_PriceListImport)->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
