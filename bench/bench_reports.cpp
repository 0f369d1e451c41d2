// The report engine's speed: the price list of 100,000 articles to PDF (target: at most 20 s)
// and one invoice (target: under 1 s).
#include "reports/ReportPrinting.h"
#include "store/Context.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace mercalo;

namespace {

QString reportSource(const QString &name)
{
    return QFileInfo(QStringLiteral(__FILE__)).dir().absoluteFilePath(QStringLiteral("../resources/reports/") + name);
}

// A shop folder with the report files, 100,000 articles and one invoice of ten lines.
struct BenchShop {
    QTemporaryDir dir;
    FixedClock clock;
    Context ctx;

    BenchShop()
    {
        const QString db = dir.filePath(QStringLiteral("solvara.mdb"));
        Database::create(db);
        ctx.shopFolder = dir.path();
        ctx.Base_dati = Database::open(db);
        ctx.clock = &clock;
        for (const QString &f : {QStringLiteral("listino_e.rpt"), QStringLiteral("fatture.rpt")})
            QFile::copy(reportSource(f), dir.filePath(f));

        Database &d = *ctx.Base_dati;
        d.executeNative(QStringLiteral("UPDATE generale SET nome = 'FERRETERIA SOL', indirizzo = 'Calle Mayor 12', "
                                       "citta = '28001 Madrid', cod_fisc = 'B12345678' WHERE cod_gen = 1"));
        d.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 21), (2, 7)"));
        d.beginTransaction();
        for (int i = 1; i <= 100000; ++i) {
            const double pv = 1 + (i % 997) * 0.37;
            d.executeNative(QStringLiteral("INSERT INTO magazzino (cod_art, codbar, nome, descrizione, un_misura, aliquota, "
                                           "prezzo_vendita_e, prezzo_vendita_iva_e, giacenza) VALUES (?, ?, ?, ?, 'UD', ?, ?, ?, ?)"),
                            {i, QStringLiteral("84%1").arg(i, 11, 10, QLatin1Char('0')),
                             QStringLiteral("ARTICULO %1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("PRODUCTOR %1").arg(i % 50),
                             1 + i % 2, pv, pv * (i % 2 ? 1.21 : 1.07), i % 30});
        }
        for (int i = 1; i <= 10; ++i)
            d.executeNative(QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, "
                                           "prezzo, prezzo_e, iva, sconto, ptot, ptot_e, flag_fat) "
                                           "VALUES (?, 7, '2026-12-13', 'A', ?, ?, 2, 100, 0.60, 21, 0, 200, 1.20, 5)"),
                            {i, i, QStringLiteral("ARTICULO %1").arg(i)});
        d.executeNative(QStringLiteral("INSERT INTO new_fattura (cod_fat, cod_sco, cod_sco2, data_fat, flag_reg, euro, nome_p, nome_c) "
                                       "VALUES (5, 7, 7, '2026-12-13', 'A', 1, 'FERRETERIA SOL', 'ROSA PEREZ')"));
        d.commit();
    }
};

BenchShop &shop()
{
    static BenchShop s;
    return s;
}

void runReport(benchmark::State &state, const QString &file, const QString &formula)
{
    BenchShop &s = shop();
    reports::ReportPrinting engine(s.ctx);
    const QString out = s.dir.filePath(QStringLiteral("bench.pdf"));
    engine.setPdfOutput(out);
    PrintJob job;
    job.reportFile = s.ctx.path(file);
    job.selectionFormula = formula;
    for (auto _ : state) {
        if (!engine.run(job)) {
            state.SkipWithError(qPrintable(engine.lastError()));
            return;
        }
    }
    state.counters["pages"] = engine.lastPageCount();
    state.counters["pdf_MB"] = QFileInfo(out).size() / 1e6;
}

void BM_PriceList100k(benchmark::State &state)
{
    shop();   // the articles are made once, outside the timing
    runReport(state, QStringLiteral("listino_e.rpt"), QString());
}
BENCHMARK(BM_PriceList100k)->Unit(benchmark::kSecond)->Iterations(2);

void BM_Invoice(benchmark::State &state)
{
    shop();
    runReport(state, QStringLiteral("fatture.rpt"),
              QStringLiteral("{new_fattura.cod_fat} =5 and {new_fattura.data_fat} = date(2026,12,13)"));
}
BENCHMARK(BM_Invoice)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);   // fonts need the application object
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
