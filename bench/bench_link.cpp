// The PC's share of the register link on the generator's shop (tools/generator; scripts/bench
// makes it, `--scale 10` the ten-times one): one item-request tick (look-up, prices, reply, sale
// line with its running totals) and the close of a ticket of 20 lines, for both register
// models; an idle poll tick, the same with the link's trace on, and the status line's reading of
// the link. The line is a fake; the database is a copy of the shop's file (the ticks write):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_link
// or, on a scratch copy of the shop on a PostgreSQL server, MERCALO_BENCH_DB=postgresql://...
// Targets: an item tick within 1 ms, the close of 20 lines within 5 ms.
#include "link/Frames.h"
#include "link/LinkStatus.h"
#include "link/LinkTrace.h"
#include "link/RegisterLink.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/RecordingServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mercalo;
using namespace mercalo::link;

namespace {

QString g_source;
int kArticles = 0;

class BenchLine : public SerialLine {
public:
    QByteArray input;
    QByteArray last;
    QByteArray readAll() override { QByteArray r = input; input.clear(); return r; }
    void write(const QByteArray &b) override { last = b; }
    void clearInput() override { input.clear(); }
    bool isOpen() const override { return true; }
};

// The generator's barcodes: 84 + the article number on 10 digits + the check digit.
QString barcodeOf(int code)
{
    const QString s = QString::number(840000000000LL + code - 1);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (s[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return s + QChar(u'0' + (10 - sum % 10) % 10);
}

bool onServer() { return Database::isServerAddress(g_source); }

struct Shop {
    // The copy lives beside the shop's file (the same disk), and goes when the run ends. A shop
    // on a PostgreSQL server is written as it is: give it a scratch copy of the generator's shop
    // (mercalo --copy-database solvara-folder postgresql://...).
    QTemporaryDir dir{(onServer() ? QDir::tempPath() : QFileInfo(g_source).absolutePath()) + QStringLiteral("/bench-link-XXXXXX")};
    Context ctx;
    FixedClock clock{QDate(2026, 12, 13)};
    test::RecordingMessages messages;
    BenchLine line;
    std::unique_ptr<RegisterLink> link;

    Shop()
    {
        if (onServer()) {
            ctx.Base_dati = Database::open(g_source);
        } else {
            const QString copy = dir.filePath(QStringLiteral("solvara.mdb"));
            if (!QFile::copy(g_source, copy)) qFatal("bench_link: cannot copy %s", qPrintable(g_source));
            if (QFileInfo::exists(g_source + QStringLiteral("-wal"))) QFile::copy(g_source + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
            ctx.Base_dati = Database::open(copy);
        }
        ctx.clock = &clock;
        ctx.messages = &messages;
        ctx.shopFolder = dir.path();
        QSqlQuery q = ctx.Base_dati->run(QStringLiteral("SELECT max(cod_art) FROM magazzino"));
        kArticles = q.next() ? q.value(0).toInt() : 0;
        ctx.Elenco_aliquote = ctx.Base_dati->openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        link = std::make_unique<RegisterLink>(ctx);
        link->setLine(Cassa::A, &line);
    }
    ~Shop()
    {
        link.reset();
        ctx.Elenco_aliquote.reset();
        ctx.Base_dati.reset();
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

qint64 saleLines(Shop &s)
{
    QSqlQuery q = s.ctx.Base_dati->run(QStringLiteral("SELECT max(rowid) FROM scontrino"));
    return q.next() ? q.value(0).toLongLong() : -1;
}

// `untilKept`: the time until the sale line is on the database's disk, the answer to its write
// included (on a server the tick answers the register before that answer comes).
void itemTick(benchmark::State &state, bool rk40, bool untilKept = false)
{
    Shop &s = shop();
    setModel(s, rk40);
    QRandomGenerator rng(7);
    char tag = '0';
    const qint64 linesBefore = saleLines(s);
    for (auto _ : state) {
        state.PauseTiming();
        tag = tag >= 'Z' ? '0' : char(tag + 1);
        const QString code = barcodeOf(1 + int(rng.bounded(quint32(kArticles))));
        s.line.input = rk40 ? item40(tag, code) : item80(tag, code);
        // A register asks every few hundred milliseconds: the last line sent is long answered.
        s.ctx.Base_dati->settle();
        state.ResumeTiming();
        s.link->tick(Cassa::A);
        if (untilKept) s.ctx.Base_dati->settle();
    }
    // The last request must have found its article (33-character reply, or a staged item reply).
    if (rk40 ? s.line.last.size() != 39 : !s.link->risposta(Cassa::A).startsWith(QStringLiteral("0;#S3:")))
        state.SkipWithError("the article was not found");
    // Every tick recorded its sale line (each takes the next row id).
    else if (saleLines(s) - linesBefore != qint64(state.iterations()))
        state.SkipWithError("a sale line was not recorded");
}

void closeTick(benchmark::State &state, bool rk40)
{
    Shop &s = shop();
    setModel(s, rk40);
    QRandomGenerator rng(11);
    char tag = '0';
    // The lines the item ticks left open are closed first, untimed: each timed close takes off
    // its own 20 lines only.
    s.line.input = rk40 ? rk40::frame(tag, "0000000000S000CT") : rk80::frame(tag, "B17");
    s.link->tick(Cassa::A);
    s.ctx.Base_dati->settle();
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 20; ++i) {
            tag = tag >= 'Z' ? '0' : char(tag + 1);
            const QString code = barcodeOf(1 + int(rng.bounded(quint32(kArticles))));
            s.line.input = rk40 ? item40(tag, code) : item80(tag, code);
            s.link->tick(Cassa::A);
        }
        tag = tag >= 'Z' ? '0' : char(tag + 1);
        s.line.input = rk40 ? rk40::frame(tag, "0000000000S000CT") : rk80::frame(tag, "B17");
        const double before = s.ctx.Prossimo_ticket_a;
        s.ctx.Base_dati->settle();
        state.ResumeTiming();
        s.link->tick(Cassa::A);
        state.PauseTiming();
        // A close moves the ticket number on (past today's tickets already in the file, the
        // first time).
        if (s.ctx.Prossimo_ticket_a <= before) {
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
    Database::UnsyncedCommits unsynced(*shop().ctx.Base_dati);
    itemTick(state, true);
}

void BM_ItemTick_RK40_UntilKept(benchmark::State &state) { itemTick(state, true, true); }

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

// The status line's refresh, once a second and outside every tick: both registers' state (an
// RK80's, the costlier: its poll period) and text read from the link.
void BM_StatusOfBothRegisters(benchmark::State &state)
{
    Shop &s = shop();
    LinkActivity activity[2];
    for (LinkActivity &a : activity)
        for (qint64 ms = 0; ms < 10000; ms += 300) {
            a.frameIn(ms);
            a.answerOut();
        }
    qsizetype size = 0;
    for (auto _ : state) {
        for (Cassa c : {Cassa::A, Cassa::B}) {
            RegisterStatus st;
            st.device = QStringLiteral("/dev/ttyUSB0");
            st.model = QStringLiteral("RK80");
            st.state = activity[c == Cassa::A ? 0 : 1].state(false, 10500);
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
BENCHMARK(BM_ItemTick_RK40_UntilKept)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_ItemTick_RK40_NoSync)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    g_source = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    if (!onServer() && !QFileInfo::exists(g_source)) {
        std::fprintf(stderr, "bench_link: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(g_source));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
