// Sales documents on a shop of 100,000 articles, driven offscreen (the program sets
// QT_QPA_PLATFORM=offscreen itself): opening the entry window with its article snapshot, adding
// a line by the barcode of the last article, and posting a direct invoice of ten lines.
#include "documents/DocumentLine.h"
#include "documents/DocumentPosting.h"
#include "documents/ui/FatMan.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <benchmark/benchmark.h>

using namespace mercalo;
using namespace mercalo::documents;

namespace {

constexpr int kArticles = 100000;

struct Shop : test::TestShop {
    Shop()
    {
        messages.defaultAnswer = Messages::AnswerYes;
        Database &db = *ctx.Base_dati;
        db.beginTransaction();
        db.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 4), (2, 7), (3, 16), (4, 21)"));
        db.executeNative(QStringLiteral("INSERT INTO clienti (cod_cli, nome, sconto) VALUES (1, 'ROSSI MARIO', 5)"));
        for (int i = 1; i <= kArticles; ++i)
            db.executeNative(QStringLiteral(
                                 "INSERT INTO magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita_iva, prezzo_vendita_iva_e, "
                                 "prezzo_vendita, prezzo_vendita_e, aliquota, sconto, offerta, giacenza, previsto, integrazione) "
                                 "VALUES (?, ?, ?, 'PRODUCTOR', 1160, 6.97, 1000, 6.01, ?, 0, ?, 1000000, 20, 0)"),
                             {i, QStringLiteral("8%1").arg(i, 12, 10, QLatin1Char('0')), QStringLiteral("ARTICULO %1").arg(i),
                              i % 4 + 1, i % 3 == 0 ? 1 : 0});
        db.commit();
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

void BM_OpenEntryWindow(benchmark::State &state)
{
    Shop &s = shop();
    for (auto _ : state) {
        FatMan w(s.ctx);
        benchmark::DoNotOptimize(w.articles()->recordCount());
    }
}
BENCHMARK(BM_OpenEntryWindow)->Unit(benchmark::kMillisecond);

void BM_AddLineByBarcode(benchmark::State &state)
{
    Shop &s = shop();
    FatMan w(s.ctx);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.chooseKind(DocumentKind::DirectInvoice);
    auto *barcode = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    const QString last = QStringLiteral("8%1").arg(kArticles, 12, 10, QLatin1Char('0'));
    for (auto _ : state) {
        barcode->setText(last);
        w.addLine();
    }
    if (list->count() != int(state.iterations()))
        state.SkipWithError("a line was not added");
}
BENCHMARK(BM_AddLineByBarcode)->Unit(benchmark::kMillisecond);

void BM_PostDirectInvoiceOfTenLines(benchmark::State &state)
{
    Shop &s = shop();
    auto articles = s.ctx.Base_dati->openRecordset(QStringLiteral("select * from magazzino"), dbOpenSnapshot);
    int number = 1;
    for (auto _ : state) {
        DocumentForm f;
        f.kind = DocumentKind::DirectInvoice;
        f.number = QString::number(number++);
        f.date = QStringLiteral("13/12/2026");
        f.customerName = QStringLiteral("ROSSI MARIO");
        f.customerCode = QStringLiteral("1");
        for (int i = 0; i < 11; ++i)
            f.transport << QString();
        f.transportBy = QStringLiteral("Cesionario");
        for (int i = 0; i < 10; ++i)
            f.lines.append({documentLineText(QStringLiteral("3"), QStringLiteral("ARTICULO"), 1160, 6.97), kArticles - i * 9973});
        DocumentPosting posting(s.ctx, *articles);
        if (!posting.post(f).posted)
            state.SkipWithError("the invoice was refused");
    }
}
BENCHMARK(BM_PostDirectInvoiceOfTenLines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
