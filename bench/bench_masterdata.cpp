// The article register and the VAT rates on a shop of 100,000 articles, driven offscreen
// (the program sets QT_QPA_PLATFORM=offscreen itself): opening the article window up to its
// first row, moves to the next and the last row, a barcode search, and the change of a rate
// that re-prices the ~25,000 articles of that rate.
#include "masterdata/Listino.h"
#include "masterdata/ui/FrmAliquote.h"
#include "masterdata/ui/FrmArticoli.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/TestShop.h"
#include "uikit/DataControl.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <benchmark/benchmark.h>

using namespace mercalo;
using masterdata::FrmAliquote;
using masterdata::FrmArticoli;

namespace {

constexpr int kArticles = 100000;
constexpr int kRates = 4;

struct Shop : test::TestShop {
    Shop()
    {
        messages.defaultAnswer = Messages::AnswerYes;
        Database &db = *ctx.Base_dati;
        db.beginTransaction();
        db.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 4), (2, 7), (3, 16), (4, 21)"));
        db.executeNative(QStringLiteral("INSERT INTO fornitori (cod_for, nome) VALUES (1, 'PROVEEDOR UNO')"));
        for (int i = 1; i <= kArticles; ++i)
            db.executeNative(QStringLiteral(
                                 "INSERT INTO magazzino (cod_art, codbar, nome, descrizione, un_misura, prezzo_acquisto, "
                                 "prezzo_acquisto_e, prezzo_vendita_iva, prezzo_vendita_iva_e, prezzo_vendita, prezzo_vendita_e, "
                                 "aliquota, sconto, offerta, reparto, giacenza, sottoscorta, previsto, integrazione, cod_for) "
                                 "VALUES (?, ?, ?, 'PRODUCTOR', 'UN', 1000, 6.01, 1160, 6.97, 1000, 6.01, ?, 0, 0, 1, 10, 2, 20, 10, ?)"),
                             {i, QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("ARTICULO %1").arg(i),
                              i % kRates + 1, i % 2});
        db.commit();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

void BM_OpenArticleWindow(benchmark::State &state)
{
    Shop &s = shop();
    for (auto _ : state) {
        auto *w = new FrmArticoli(s.ctx);
        w->show();
        w->activated();
        benchmark::DoNotOptimize(w->field(1)->text());
        state.PauseTiming();
        if (w->field(1)->text() != QLatin1String("ARTICULO 1")) state.SkipWithError("first row not shown");
        delete w;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenArticleWindow)->Unit(benchmark::kMillisecond);

void BM_MoveNext(benchmark::State &state)
{
    Shop &s = shop();
    FrmArticoli w(s.ctx);
    w.show();
    w.activated();
    for (auto _ : state) w.dataControl()->moveNext();
    if (w.field(1)->text() == QLatin1String("ARTICULO 1")) state.SkipWithError("no move");
}
BENCHMARK(BM_MoveNext)->Unit(benchmark::kMillisecond);

void BM_MoveLastAndFirst(benchmark::State &state)
{
    Shop &s = shop();
    FrmArticoli w(s.ctx);
    w.show();
    w.activated();
    bool last = false;
    for (auto _ : state) {
        last = !last;
        if (last) w.dataControl()->moveLast();
        else w.dataControl()->moveFirst();
    }
}
BENCHMARK(BM_MoveLastAndFirst)->Unit(benchmark::kMillisecond);

void BM_BarcodeSearch(benchmark::State &state)
{
    Shop &s = shop();
    FrmArticoli w(s.ctx);
    w.show();
    w.activated();
    auto *text2 = w.findChild<QLineEdit *>(QStringLiteral("Text2"));
    int i = 0;
    for (auto _ : state) {
        const int code = (i++ * 7919) % kArticles + 1;   // rows all over the table
        text2->setText(QStringLiteral("8%1").arg(code, 12, 10, QLatin1Char('0')));
        w.searchBarcode();
        state.PauseTiming();
        if (w.field(0)->text().trimmed() != QString::number(code)) state.SkipWithError("wrong row");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarcodeSearch)->Unit(benchmark::kMillisecond);

// The change of a rate through the window: the update of the rate and the re-pricing of its
// ~25,000 articles.
void BM_ChangeRate(benchmark::State &state)
{
    Shop &s = shop();
    FrmAliquote w(s.ctx);
    auto *list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    auto *text2 = w.findChild<QLineEdit *>(QStringLiteral("Text2"));
    list->setCurrentRow(2);
    bool seven = false;
    for (auto _ : state) {
        seven = !seven;
        text2->setText(seven ? QStringLiteral("7") : QStringLiteral("16"));
        w.changeRate();
    }
    state.counters["articles"] = double(s.ctx.Base_dati->firstField(QStringLiteral("select count(*) from magazzino where aliquota=3")).toInt());
}
BENCHMARK(BM_ChangeRate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    shop();   // the 100,000 articles, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
