// The registers' ticks while a price list of 1,000,000 lines goes in through the menu's import, on
// a shop's file of its own (no generator's shop needed): a register's timer ticks every 300 ms
// and each tick is a real item request, answered and recorded. The import stops between its
// batches to let the events run; the longest gap between two ticks is what a register waits, at
// worst, on top of its tick (it gives up after two seconds). The same import without the stops,
// as it ran before, shows the gap the import alone makes.
//   bench_import_ticks
// Target: the longest gap between two ticks within 500 ms.
#include "link/Frames.h"
#include "link/RegisterLink.h"
#include "stock/PriceList.h"
#include "store/Context.h"
#include "store/Database.h"
#include "support/TestShop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>

using namespace mercalo;

namespace {

constexpr int kLines = 1000000;
const QString kBarcode = QStringLiteral("8001234567890");

class BenchLine : public link::SerialLine {
public:
    QByteArray input;
    QByteArray last;
    QByteArray readAll() override { QByteArray r = input; input.clear(); return r; }
    void write(const QByteArray &b) override { last = b; }
    void clearInput() override { input.clear(); }
    bool isOpen() const override { return true; }
};

class FixedChooser : public stock::FileChooser {
public:
    QString path;
    QString choosePriceList(const QString &, const QString &) override { return path; }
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
           + QLatin1Char(' ') + num(QStringLiteral("4992")) + QLatin1Char(' ') + (i % 2 ? QStringLiteral("21") : QStringLiteral("10"));
}

const QString &priceListFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = QDir(dir.path()).filePath(QStringLiteral("LISTINO.TXT"));
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly)) qFatal("bench_import_ticks: cannot write %s", qPrintable(p));
        for (int i = 1; i <= kLines; ++i) f.write((priceListLine(i) + QStringLiteral("\r\n")).toLatin1());
        return p;
    }();
    return path;
}

int count(Database &db, const QString &sql)
{
    QSqlQuery q = db.run(sql);
    return q.next() ? q.value(0).toInt() : -1;
}

// state.range(0): 1 the import stops between its batches for the events (as the menu runs it),
// 0 it does not.
void BM_TickGapsDuringImport(benchmark::State &state)
{
    const bool pauses = state.range(0) != 0;
    const QString &file = priceListFile();
    qint64 longest = 0;
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        shop.openRates();
        shop.addArticle(kBarcode, QStringLiteral("PAN"), 1.21, 1.21);
        shop.ctx.Cassa_rk40 = true;
        BenchLine line;
        link::RegisterLink link(shop.ctx);
        link.setLine(link::Cassa::A, &line);
        link.Avvio_rk40();
        FixedChooser chooser;
        chooser.path = file;

        QElapsedTimer clock;
        qint64 last = -1;
        int answered = 0;
        ticks = 0;
        longest = 0;
        char tag = '0';
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(300);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            if (last >= 0) longest = std::max(longest, now - last);
            last = now;
            tag = tag >= 'Z' ? '0' : char(tag + 1);
            line.input = link::rk40::frame(tag, "0000000000I" + kBarcode.toLatin1().leftJustified(15, ' ') + "0001000");
            line.last.clear();
            link.tick(link::Cassa::A);
            if (line.last.size() == 39) ++answered;   // the article's reply
            ++ticks;
        });
        state.ResumeTiming();

        clock.start();
        timer.start();
        stock::ImportPause pause;
        if (pauses) pause = [](bool) { QCoreApplication::processEvents(); };
        const stock::PriceListOutcome out = stock::Carica_listino(shop.ctx, chooser, pause);
        // The time from the last tick to the end of the import is a gap too.
        longest = std::max(longest, clock.elapsed() - std::max<qint64>(last, 0));
        timer.stop();

        state.PauseTiming();
        if (out.status != stock::PriceListOutcome::Completed || out.imported != kLines) {
            state.SkipWithError(qPrintable(QStringLiteral("the import did not complete: line %1, %2").arg(out.failedLine).arg(out.reason)));
            break;
        }
        // Every tick answered its register and recorded its line, no more and no less.
        const int lines = count(shop.db(), QStringLiteral("SELECT count(*) FROM scontrino"));
        if (answered != ticks || lines != ticks) {
            state.SkipWithError(qPrintable(QStringLiteral("%1 ticks, %2 answered, %3 lines").arg(ticks).arg(answered).arg(lines)));
            break;
        }
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = double(longest);
    state.counters["ticks"] = ticks;
    state.SetLabel(pauses ? "import stops between batches" : "import without stops");
}
BENCHMARK(BM_TickGapsDuringImport)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
