// Sales documents on the generator's shop (tools/generator; scripts/bench makes it, `--scale 10`
// the ten-times one), driven offscreen (the program sets QT_QPA_PLATFORM=offscreen itself):
// opening the entry window, adding a line by barcode and by name, and posting a direct invoice of
// ten lines.
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_documents
// Targets at 1,000,000 articles: the window opens within 300 ms, a line is added within 5 ms.
// The posting writes, so every benchmark runs on one copy of the shop's file, made beside it
// (the same disk) and removed when the run ends. MERCALO_BENCH_IN_PLACE=1 works on the named
// file itself instead: for a throw-away copy that several runs share (the ten-times file is
// 12 GB).
#include "documents/DocumentLine.h"
#include "documents/DocumentPosting.h"
#include "documents/ui/FatMan.h"
#include "store/Context.h"
#include "store/Database.h"
#include "store/Solvara.h"
#include "support/RecordingServices.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace mercalo;
using namespace mercalo::documents;

namespace {

QString g_source;
int g_articles = 0;

// The generator's barcodes: 84 + the article number on 10 digits + the check digit.
QString barcodeOf(int code)
{
    const QString s = QString::number(840000000000LL + code - 1);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (s[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return s + QChar(u'0' + (10 - sum % 10) % 10);
}

struct Shop {
    std::unique_ptr<QTemporaryDir> dir;
    Context ctx;
    FixedClock clock{QDate(2026, 12, 13)};
    test::RecordingMessages messages;

    Shop()
    {
        QString file = g_source;
        if (qEnvironmentVariable("MERCALO_BENCH_IN_PLACE") != QLatin1String("1")) {
            dir = std::make_unique<QTemporaryDir>(QFileInfo(g_source).absolutePath() + QStringLiteral("/bench-documents-XXXXXX"));
            file = dir->filePath(QStringLiteral("solvara.mdb"));
            if (!QFile::copy(g_source, file)) qFatal("bench_documents: cannot copy %s", qPrintable(g_source));
            if (QFileInfo::exists(g_source + QStringLiteral("-wal")))
                QFile::copy(g_source + QStringLiteral("-wal"), file + QStringLiteral("-wal"));
        }
        ctx.Base_dati = Database::open(file);
        ctx.clock = &clock;
        ctx.messages = &messages;
        ctx.shopFolder = QFileInfo(file).absolutePath();
        ctx.Usa_euro = true;
        QSqlQuery q = ctx.Base_dati->run(QStringLiteral("SELECT max(cod_art) FROM magazzino"));
        g_articles = q.next() ? q.value(0).toInt() : 0;
        ctx.Elenco_aliquote = ctx.Base_dati->openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
    }
    ~Shop()
    {
        ctx.Elenco_aliquote.reset();
        ctx.Base_dati.reset();
    }

    QString nameOf(int code)
    {
        QSqlQuery q = ctx.Base_dati->run(QStringLiteral("SELECT nome FROM magazzino WHERE cod_art = ?"), {code});
        return q.next() ? q.value(0).toString() : QString();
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
        benchmark::DoNotOptimize(w.articles());
    }
}

// A window ready for typed lines; lines are added with random articles of the whole file.
struct EntryWindow {
    FatMan w;
    QLineEdit *barcode, *name;
    QListWidget *list;
    explicit EntryWindow(Shop &s) : w(s.ctx)
    {
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.chooseKind(DocumentKind::DirectInvoice);
        barcode = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
        name = w.findChild<QLineEdit *>(QStringLiteral("Text3"));
        list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    }
};

void BM_AddLineByBarcode(benchmark::State &state)
{
    Shop &s = shop();
    EntryWindow e(s);
    QRandomGenerator rng(7);
    for (auto _ : state) {
        state.PauseTiming();
        const QString code = barcodeOf(1 + int(rng.bounded(quint32(g_articles))));
        state.ResumeTiming();
        e.barcode->setText(code);
        e.w.addLine();
    }
    if (e.list->count() != int(state.iterations()) || !s.messages.shown.isEmpty())
        state.SkipWithError("a line was not added");
}

// Enter in the name box with an article's whole name: the look-up by name, then the line.
void BM_AddLineByName(benchmark::State &state)
{
    Shop &s = shop();
    EntryWindow e(s);
    QRandomGenerator rng(9);
    for (auto _ : state) {
        state.PauseTiming();
        const QString nome = s.nameOf(1 + int(rng.bounded(quint32(g_articles))));
        e.name->setText(nome);
        state.ResumeTiming();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e.name, &enter);
    }
    if (e.list->count() != int(state.iterations()) || !s.messages.shown.isEmpty())
        state.SkipWithError("a line was not added");
}

// Names typed with the user's wildcard: a word that starts a sixteenth of the generator's
// names (the first of them is added), and a pattern with a leading wildcard that matches nothing
// (the whole table is read; "Articulo no existiente").
void namePattern(benchmark::State &state, const QString &pattern, bool found)
{
    Shop &s = shop();
    EntryWindow e(s);
    s.messages.clear();
    for (auto _ : state) {
        e.name->setText(pattern);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(e.name, &enter);
    }
    if (e.list->count() != (found ? int(state.iterations()) : 0) || s.messages.shown.size() != (found ? 0 : int(state.iterations())))
        state.SkipWithError("not what the pattern should give");
    s.messages.clear();
}
void BM_AddLineByNamePrefix(benchmark::State &state) { namePattern(state, QStringLiteral("CAMISA*"), true); }
void BM_NameNotFound_LeadingWildcard(benchmark::State &state) { namePattern(state, QStringLiteral("*ZZZ"), false); }

void BM_PostDirectInvoiceOfTenLines(benchmark::State &state)
{
    Shop &s = shop();
    FatMan w(s.ctx);   // the posting reads the articles as the window holds them
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QRandomGenerator rng(11);
    int number = Prossimo_dell_anno(*s.ctx.Base_dati, s.clock.today(), QStringLiteral("new_fattura"), QStringLiteral("cod_fat"),
                                    QStringLiteral("data_fat"));
    for (auto _ : state) {
        state.PauseTiming();
        DocumentForm f;
        f.kind = DocumentKind::DirectInvoice;
        f.number = QString::number(number++);
        f.date = QStringLiteral("13/12/2026");
        f.customerName = QStringLiteral("CLIENTE");
        f.customerCode = QStringLiteral("1");
        for (int i = 0; i < 11; ++i)
            f.transport << QString();
        f.transportBy = QStringLiteral("Cesionario");
        for (int i = 0; i < 10; ++i)
            f.lines.append({documentLineText(QStringLiteral("3"), QStringLiteral("ARTICULO"), 1160, 6.97),
                            1 + int(rng.bounded(quint32(g_articles)))});
        s.messages.clear();
        state.ResumeTiming();
        DocumentPosting posting(s.ctx, *w.articles());
        if (!posting.post(f).posted) {
            state.SkipWithError("the invoice was refused");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_OpenEntryWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLineByBarcode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLineByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLineByNamePrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameNotFound_LeadingWildcard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostDirectInvoiceOfTenLines)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_source = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    if (!QFileInfo::exists(g_source)) {
        std::fprintf(stderr, "bench_documents: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(g_source));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
