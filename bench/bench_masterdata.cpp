// The registers of articles, customers and suppliers, and the VAT rates, on the generator's shop
// (100,000 articles, or 1,000,000 with scripts/bench --scale 10), driven offscreen (the program
// sets QT_QPA_PLATFORM=offscreen itself):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_masterdata
// Opening the article window up to its first row, moves to the next and the last row, a barcode
// search, a search by part of the name through the search window, opening the customer and
// supplier windows, and the change of a rate that re-prices a third of the articles. The rate
// change writes, so all of it runs on a copy of the tables in a throw-away shop.
// Targets: the article window open within 300 ms, a barcode search within 50 ms.
#include "BenchShop.h"
#include "masterdata/Ricerche.h"
#include "masterdata/ui/FrmAliquote.h"
#include "masterdata/ui/FrmArticoli.h"
#include "masterdata/ui/FrmClienti.h"
#include "masterdata/ui/FrmFornitori.h"
#include "store/Context.h"
#include "store/Database.h"
#include "uikit/DataControl.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

using namespace mercalo;
using namespace mercalo::masterdata;

namespace {

QString g_source;

struct Shop : bench::CopiedShop {
    int articles = 0;
    // The name on a register window's first row: its table's first row.
    QString firstOf(const QString &table)
    {
        QSqlQuery q = db().run(QStringLiteral("SELECT nome FROM %1 ORDER BY rowid LIMIT 1").arg(table));
        return q.next() ? q.value(0).toString() : QString();
    }
    QString firstName;
    Shop() : CopiedShop(g_source, {QStringLiteral("aliquote"), QStringLiteral("fornitori"), QStringLiteral("clienti"),
                                   QStringLiteral("magazzino")})
    {
        messages.defaultAnswer = Messages::AnswerYes;
        articles = count(QStringLiteral("magazzino"));
        firstName = firstOf(QStringLiteral("magazzino"));
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

template <class Window>
void openWindow(benchmark::State &state, int firstColumn, const QString &expected)
{
    Shop &s = shop();
    for (auto _ : state) {
        auto *w = new Window(s.ctx);
        w->show();
        w->activated();
        benchmark::DoNotOptimize(w->field(firstColumn)->text());
        state.PauseTiming();
        const bool shown = w->field(firstColumn)->text() == expected;
        delete w;
        if (!shown) {
            state.SkipWithError("first row not shown");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_OpenArticleWindow(benchmark::State &state) { openWindow<FrmArticoli>(state, 1, shop().firstName); }
BENCHMARK(BM_OpenArticleWindow)->Unit(benchmark::kMillisecond);

void BM_OpenCustomerWindow(benchmark::State &state)
{
    openWindow<FrmClienti>(state, 1, shop().firstOf(QStringLiteral("clienti")));
}
BENCHMARK(BM_OpenCustomerWindow)->Unit(benchmark::kMillisecond);

void BM_OpenSupplierWindow(benchmark::State &state)
{
    openWindow<FrmFornitori>(state, 0, shop().firstOf(QStringLiteral("fornitori")));
}
BENCHMARK(BM_OpenSupplierWindow)->Unit(benchmark::kMillisecond);

void BM_MoveNext(benchmark::State &state)
{
    Shop &s = shop();
    FrmArticoli w(s.ctx);
    w.show();
    w.activated();
    for (auto _ : state) w.dataControl()->moveNext();
    if (w.field(1)->text() == s.firstName) state.SkipWithError("no move");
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
        const int code = int((i++ * 7919LL) % s.articles) + 1;   // rows all over the table
        text2->setText(bench::barcodeOf(code));
        w.searchBarcode();
        state.PauseTiming();
        if (w.field(0)->text().trimmed() != QString::number(code)) {
            state.SkipWithError("wrong row");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BarcodeSearch)->Unit(benchmark::kMillisecond);

// "Buscas" by part of an article's name: the statement handed over and the article window opened
// on it up to its first row. The generator's names end in five digits of the article's number,
// so five digits pick out one article in 100,000 anywhere in the table.
void BM_SearchByName(benchmark::State &state)
{
    Shop &s = shop();
    int i = 0;
    for (auto _ : state) {
        const int code = int((i++ * 7919LL) % s.articles) + 1;
        ArticleSearch search;
        search.nome = QString::number((code - 1) % 100000).rightJustified(5, QLatin1Char('0'));
        s.ctx.Sql_articoli = articleStatement(search).statement;
        auto *w = new FrmArticoli(s.ctx);
        w->show();
        w->activated();
        benchmark::DoNotOptimize(w->field(1)->text());
        state.PauseTiming();
        const bool found = w->field(1)->text().contains(search.nome);
        delete w;
        s.ctx.Sql_articoli.clear();
        if (!found) {
            state.SkipWithError("nothing found");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SearchByName)->Unit(benchmark::kMillisecond);

// The change of a rate through the window: the update of the rate and the re-pricing of its
// articles (a third of the table).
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
    state.counters["articles"] = double(s.db().firstField(QStringLiteral("select count(*) from magazzino where aliquota=3")).toInt());
}
BENCHMARK(BM_ChangeRate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    QApplication app(argc, argv);
    g_source = bench::sourceDatabase("bench_masterdata");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    shop();   // the copy of the shop's tables, before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
