// The PC's share of the register link, on a shop of 100,000 articles and a million sale
// lines: one item-request tick (look-up, prices, reply, sale line) and the close of a ticket
// of 20 lines, for both register models; an idle poll tick; the same ticks with the link's trace
// on; the status line's reading of the link. The line is a fake; the database is a real file.
#include "link/Frames.h"
#include "link/LinkStatus.h"
#include "link/LinkTrace.h"
#include "link/RegisterLink.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/TestShop.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;
using namespace mercalo::link;

namespace {

constexpr int kArticles = 100000;
constexpr int kSaleLines = 1000000;

class BenchLine : public SerialLine {
public:
    QByteArray input;
    QByteArray last;
    QByteArray readAll() override { QByteArray r = input; input.clear(); return r; }
    void write(const QByteArray &b) override { last = b; }
    void clearInput() override { input.clear(); }
    bool isOpen() const override { return true; }
};

QString barcodeOf(int i) { return QStringLiteral("%1").arg(8000000000000LL + qint64(i) * 7, 13, 10, QLatin1Char('0')); }

struct Shop : test::TestShop {
    BenchLine line;
    std::unique_ptr<RegisterLink> link;

    Shop()
    {
        Database &db = *ctx.Base_dati;
        db.beginTransaction();
        db.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (0, 0), (1, 21), (2, 10), (3, 4)"));
        // Articles with 13-digit barcodes, a few on offer or discounted.
        db.executeNative(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(kArticles) + QStringLiteral(") "
            "INSERT INTO magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, prezzo_vendita_e, "
            "prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, previsto, integrazione) "
            "SELECT i, printf('%013d', 8000000000000 + i * 7), 'ARTICULO ' || i, 'PRODUCTOR ' || (i % 500), "
            "100 + i % 900, (100 + i % 900) * 1.21, round((100 + i % 900) / 166.386, 2), round((100 + i % 900) * 1.21 / 166.386, 2), "
            "1 + i % 3, (i % 10 = 0), CASE WHEN i % 7 = 0 THEN 5 ELSE 0 END, 50, 60, 10 FROM n"));
        // A million sale lines over the two years before today.
        db.executeNative(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") + QString::number(kSaleLines) + QStringLiteral(") "
            "INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo, prezzo_e, iva, sconto, ptot, ptot_e) "
            "SELECT i, 1 + (i / 20) % 60, date('2026-12-12', '-' || (i / 1400) || ' days'), CASE WHEN i % 2 = 0 THEN 'A' ELSE 'B' END, "
            "1 + (i * 7919) % ") + QString::number(kArticles) + QStringLiteral(", 'ARTICULO', 1 + i % 3, 500, 3.01, 21, 0, 500 * (1 + i % 3), 3.01 * (1 + i % 3) FROM n"));
        db.commit();
        db.executeNative(QStringLiteral("ANALYZE"));
        ctx.Elenco_aliquote = db.openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        link = std::make_unique<RegisterLink>(ctx);
        link->setLine(Cassa::A, &line);
    }
};

Shop &shop()
{
    static Shop s;
    return s;
}

QByteArray item40(char tag, const QString &barcode)
{
    return rk40::frame(tag, "0000000000I" + barcode.toLatin1().leftJustified(15, ' ') + "0001000");
}
QByteArray item80(char tag, const QString &barcode)
{
    return rk80::frame(tag, "B01:" + barcode.left(12).toLatin1() + ":1");
}

void setModel(Shop &s, bool rk40)
{
    s.ctx.Cassa_rk40 = rk40;
    if (rk40) s.link->Avvio_rk40(); else s.link->Avvio_rk80();
}

void itemTick(benchmark::State &state, bool rk40)
{
    Shop &s = shop();
    setModel(s, rk40);
    QRandomGenerator rng(7);
    char tag = '0';
    for (auto _ : state) {
        state.PauseTiming();
        tag = tag >= 'Z' ? '0' : char(tag + 1);
        const QString code = barcodeOf(1 + int(rng.bounded(kArticles)));
        s.line.input = rk40 ? item40(tag, code) : item80(tag, code);
        state.ResumeTiming();
        s.link->tick(Cassa::A);
    }
    // The last request must have found its article (33-character reply, or a staged item reply).
    if (rk40 ? s.line.last.size() != 39 : !s.link->risposta(Cassa::A).startsWith(QStringLiteral("0;#S3:")))
        state.SkipWithError("the article was not found");
}

void closeTick(benchmark::State &state, bool rk40)
{
    Shop &s = shop();
    setModel(s, rk40);
    QRandomGenerator rng(11);
    char tag = '0';
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) {
            tag = tag >= 'Z' ? '0' : char(tag + 1);
            const QString code = barcodeOf(1 + int(rng.bounded(kArticles)));
            s.line.input = rk40 ? item40(tag, code) : item80(tag, code);
            s.link->tick(Cassa::A);
        }
        tag = tag >= 'Z' ? '0' : char(tag + 1);
        s.line.input = rk40 ? rk40::frame(tag, "0000000000S000CT") : rk80::frame(tag, "B17");
        const double before = s.ctx.Prossimo_ticket_a;
        state.ResumeTiming();
        s.link->tick(Cassa::A);
        state.PauseTiming();
        if (s.ctx.Prossimo_ticket_a != before + 1) {
            state.SkipWithError("the ticket was not closed");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_ItemTick_RK40(benchmark::State &state) { itemTick(state, true); }
void BM_ItemTick_RK80(benchmark::State &state) { itemTick(state, false); }
void BM_Close20_RK40(benchmark::State &state) { closeTick(state, true); }
void BM_Close20_RK80(benchmark::State &state) { closeTick(state, false); }

// The same item tick with the engine's commit not waiting for the disk: shows how much of the
// tick is the durable commit of the sale line. The program itself keeps synchronous=FULL.
void BM_ItemTick_RK40_NoSync(benchmark::State &state)
{
    shop().ctx.Base_dati->executeNative(QStringLiteral("PRAGMA synchronous = OFF"));
    itemTick(state, true);
    shop().ctx.Base_dati->executeNative(QStringLiteral("PRAGMA synchronous = FULL"));
}

// The cheapest tick, an idle poll answered "*P" without touching the database: what the link's
// own bookkeeping (last frame, items of the day) adds to a tick shows best here.
void BM_PollTick_RK40(benchmark::State &state)
{
    Shop &s = shop();
    setModel(s, true);
    char tag = '0';
    for (auto _ : state) {
        tag = tag >= 'Z' ? '0' : char(tag + 1);
        s.line.input = rk40::frame(tag, "0000000000P");
        s.link->tick(Cassa::A);
    }
    if (s.line.last.size() != 8) state.SkipWithError("the poll was not answered");
}

// The same ticks with the trace on: every frame read and written goes to a file.
struct Traced {
    QTemporaryDir dir;
    LinkTrace trace;
    std::unique_ptr<TracedLine> line;
    Traced()
    {
        trace.open(dir.filePath(QStringLiteral("dialogo.txt")));
        line = std::make_unique<TracedLine>(shop().line, trace, Cassa::A);
        shop().link->setLine(Cassa::A, line.get());
    }
    ~Traced() { shop().link->setLine(Cassa::A, &shop().line); }
};

void BM_PollTick_RK40_Traced(benchmark::State &state)
{
    Traced t;
    BM_PollTick_RK40(state);
    if (!t.trace.isOn()) state.SkipWithError("the trace went off");
}

void BM_ItemTick_RK40_Traced(benchmark::State &state)
{
    Traced t;
    itemTick(state, true);
    if (!t.trace.isOn()) state.SkipWithError("the trace went off");
}

// The status line's refresh, once a second and outside every tick: both registers' state and
// text read from the link.
void BM_StatusOfBothRegisters(benchmark::State &state)
{
    Shop &s = shop();
    qsizetype size = 0;
    for (auto _ : state) {
        for (Cassa c : {Cassa::A, Cassa::B}) {
            RegisterStatus st;
            st.device = QStringLiteral("/dev/ttyUSB0");
            st.model = QStringLiteral("RK40");
            const qint64 since = s.link->msSinceFrame(c);
            st.state = since >= 0 && since < onlineWindowMs ? LineState::Online : LineState::Silent;
            st.itemsToday = s.link->itemsToday(c);
            size += statusText(c, st).size();
        }
    }
    benchmark::DoNotOptimize(size);
}

} // namespace

BENCHMARK(BM_PollTick_RK40)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PollTick_RK40_Traced)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemTick_RK40_Traced)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_StatusOfBothRegisters)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemTick_RK40)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemTick_RK80)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Close20_RK40)->Unit(benchmark::kMicrosecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_Close20_RK80)->Unit(benchmark::kMicrosecond)->Iterations(30)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemTick_RK40_NoSync)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
