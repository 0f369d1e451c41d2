// The store's hot calls on a shop-sized database, each beside the same query written natively
// for SQLite. The database comes from tools/generator (scripts/bench makes it):
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_store
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace mercalo;

namespace {

std::unique_ptr<Database> g_db;
QDate g_today(2026, 12, 13);
int g_articles = 1;   // the shop's article count (codes 1..n)

Database &db() { return *g_db; }

QSqlQuery native(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db().connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    q.exec();
    return q;
}

QString barcodeOf(int code)
{
    // The generator's barcodes: 84 + the article number on 10 digits + the check digit.
    return QString::fromStdString([&] {
        std::string s = std::to_string(840000000000LL + code - 1);
        int sum = 0;
        for (int i = 0; i < 12; ++i) sum += (s[i] - '0') * (i % 2 ? 3 : 1);
        return s + char('0' + (10 - sum % 10) % 10);
    }());
}

void BM_Prossimo_codice_store(benchmark::State &st)
{
    for (auto _ : st) benchmark::DoNotOptimize(Prossimo_codice(db(), QStringLiteral("scontrino"), QStringLiteral("id_sco")));
}
void BM_Prossimo_codice_native(benchmark::State &st)
{
    for (auto _ : st) {
        QSqlQuery q = native(QStringLiteral("SELECT max(id_sco) + 1 FROM scontrino"));
        q.next();
        benchmark::DoNotOptimize(q.value(0).toInt());
    }
}

void BM_Prossimo_del_giorno_store(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(Prossimo_del_giorno(db(), g_today, QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                                     QStringLiteral("data"), QStringLiteral(" and flag_reg='A'")));
}
void BM_Prossimo_del_giorno_native(benchmark::State &st)
{
    for (auto _ : st) {
        QSqlQuery q = native(QStringLiteral("SELECT max(cod_sco) + 1 FROM scontrino WHERE data = ? AND flag_reg = 'A'"),
                             {g_today.toString(QStringLiteral("yyyy-MM-dd"))});
        q.next();
        benchmark::DoNotOptimize(q.value(0).toInt());
    }
}

void BM_barcode_lookup_store(benchmark::State &st)
{
    int i = 0;
    for (auto _ : st) {
        const QString code = barcodeOf(1 + (i++ * 7919) % g_articles);
        auto rs = db().openRecordset(QStringLiteral("select * from magazzino where codbar like '") + code + QStringLiteral("*'"),
                                     dbOpenSnapshot);
        rs->findFirst(QStringLiteral("codbar like '") + code + QLatin1Char('\''));
        if (rs->noMatch()) st.SkipWithError("barcode not found");
        benchmark::DoNotOptimize(rs->field(QStringLiteral("prezzo_vendita_iva")));
    }
}
void BM_barcode_lookup_native(benchmark::State &st)
{
    int i = 0;
    for (auto _ : st) {
        const QString code = barcodeOf(1 + (i++ * 7919) % g_articles);
        QSqlQuery q = native(QStringLiteral("SELECT * FROM magazzino WHERE codbar LIKE ?"), {code + QLatin1Char('%')});
        QVariantList row;
        bool found = false;
        while (q.next()) {
            if (q.value(3).toString().compare(code, Qt::CaseInsensitive) == 0 && !found) {
                found = true;
                for (int c = 0; c < 22; ++c) row << q.value(c);
            }
        }
        if (!found) st.SkipWithError("barcode not found");
        benchmark::DoNotOptimize(row);
    }
}

void BM_day_sum_store(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(db().firstField(QStringLiteral("select sum(ptot) from scontrino where data=datevalue('")
                                                 + Regional::formatDate(g_today.addDays(-40)) + QStringLiteral("')")));
}
void BM_day_sum_native(benchmark::State &st)
{
    for (auto _ : st) {
        QSqlQuery q = native(QStringLiteral("SELECT sum(ptot) FROM scontrino WHERE data = ?"),
                             {g_today.addDays(-40).toString(QStringLiteral("yyyy-MM-dd"))});
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}

// The same day's sum as the graphs now read it: the running total of the day.
void BM_day_total_store(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(db().firstField(QStringLiteral("select vendite + vendite_resto from totali_giorno where data=datevalue('")
                                                 + Regional::formatDate(g_today.addDays(-40)) + QStringLiteral("')")));
}

void BM_article_month_sum_store(benchmark::State &st)
{
    const QDate from(2026, 11, 1), to(2026, 11, 30);
    int i = 0;
    for (auto _ : st) {
        const int code = 1 + (i++ * 7919) % g_articles;
        benchmark::DoNotOptimize(db().firstField(
            QStringLiteral("select sum(ptot) from scontrino where data>=datevalue('") + Regional::formatDate(from)
            + QStringLiteral("') and data<=datevalue('") + Regional::formatDate(to) + QStringLiteral("') and  cod_art=")
            + Regional::numberText(code)));
    }
}
void BM_article_month_sum_native(benchmark::State &st)
{
    const QString from = QStringLiteral("2026-11-01"), to = QStringLiteral("2026-11-30");
    int i = 0;
    for (auto _ : st) {
        const int code = 1 + (i++ * 7919) % g_articles;
        QSqlQuery q = native(QStringLiteral("SELECT sum(ptot) FROM scontrino WHERE data >= ? AND data <= ? AND cod_art = ?"),
                             {from, to, code});
        q.next();
        benchmark::DoNotOptimize(q.value(0));
    }
}

} // namespace

BENCHMARK(BM_Prossimo_codice_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prossimo_codice_native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prossimo_del_giorno_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prossimo_del_giorno_native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_barcode_lookup_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_barcode_lookup_native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_day_sum_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_day_sum_native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_day_total_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_article_month_sum_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_article_month_sum_native)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString path = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "bench_store: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(path));
        return 1;
    }
    g_db = Database::open(path);
    if (QSqlQuery q = g_db->run(QStringLiteral("SELECT max(cod_art) FROM magazzino")); q.next()) g_articles = qMax(1, q.value(0).toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_db.reset();
    return 0;
}
