// The store's hot calls on a shop-sized database, each beside the same query written natively
// for the engine (on a server, straight through its client library, without Qt). The database
// comes from tools/generator (scripts/bench makes it), or is a copy of it on a server:
//   MERCALO_BENCH_DB=/path/solvara.mdb bench_store
//   MERCALO_BENCH_DB=postgresql://user@host:port/db bench_store   (mercalo --copy-database)
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/ServerPipeline.h"
#include "store/Solvara.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <libpq-fe.h>
#include <optional>
#include <vector>
#include <memory>

using namespace mercalo;

namespace {

// Opened in main and reset before main returns, so the database closes while the QCoreApplication
// still exists rather than at static destruction.
std::unique_ptr<Database> g_db;
QDate g_today(2026, 12, 13);
// Starts at 1 so the modulo that picks codes never divides by zero; main raises it to the highest
// cod_art.
int g_articles = 1;   // the shop's article count (codes 1..n)

Database &db() { return *g_db; }

// A native query's answer: its rows' values as the engine gives them.
struct NativeRows {
    QVector<QVariantList> rows;
    // Gives a null QVariant for no rows or no columns, so toInt() on an empty answer yields 0.
    QVariant first() const { return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0]; }
};

// On a server: the query with $1, $2, ... straight through libpq (text values, as any client
// would read them), on the same connection.
NativeRows nativeOnServer(const char *sql, const QVariantList &values)
{
    // Reuses the store's own libpq handle, so both sides of a comparison run on the same
    // connection.
    PGconn *conn = pipeline::handleOf(db().connection());
    std::vector<QByteArray> texts;
    std::vector<const char *> params;
    // All texts are stored before any pointer is taken, so params points into the finished
    // vector's elements.
    for (const QVariant &v : values) texts.push_back(v.toString().toUtf8());
    for (const QByteArray &t : texts) params.push_back(t.constData());
    // Null types let the server infer them; null lengths and formats mean text parameters; the
    // final 0 asks for text results.
    PGresult *r = PQexecParams(conn, sql, int(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    NativeRows out;
    // Any other status, including an error, prints the message and returns no rows, so first() is
    // null.
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "bench_store: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        return out;
    }
    const int n = PQntuples(r), m = PQnfields(r);
    for (int i = 0; i < n; ++i) {
        QVariantList row;
        for (int c = 0; c < m; ++c)
            row << (PQgetisnull(r, i, c) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(r, i, c))));
        out.rows << row;
    }
    PQclear(r);
    return out;
}

// The same query on either engine: `serverSql` numbers its values $1, $2, ...
NativeRows nativeQuery(const QString &sqliteSql, const char *serverSql, const QVariantList &values = {});

// Forward-only, since each answer is read once. Values bind by position to the ? placeholders.
QSqlQuery native(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db().connection());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    q.exec();
    return q;
}

NativeRows nativeQuery(const QString &sqliteSql, const char *serverSql, const QVariantList &values)
{
    // The server takes serverSql with $1, $2 placeholders; SQLite takes sqliteSql with ?.
    if (db().isPostgres()) return nativeOnServer(serverSql, values);
    QSqlQuery q = native(sqliteSql, values);
    NativeRows out;
    // The column count is read once from the record and used for every row.
    const int m = q.record().count();
    while (q.next()) {
        QVariantList row;
        for (int c = 0; c < m; ++c) row << q.value(c);
        out.rows << row;
    }
    return out;
}

QString barcodeOf(int code)
{
    // The generator's barcodes: 84 + the article number on 10 digits + the check digit.
    return QString::fromStdString([&] {
        // For code 1 this is 840000000000, twelve digits.
        std::string s = std::to_string(840000000000LL + code - 1);
        int sum = 0;
        // Digits are weighted 1 and 3 alternately: for code 1, 8·1 + 4·3 = 20.
        for (int i = 0; i < 12; ++i) sum += (s[i] - '0') * (i % 2 ? 3 : 1);
        // For code 1, (10 − 0) % 10 gives 0 and "8400000000000". For code 2 the sum is 23, giving
        // check digit 7.
        return s + char('0' + (10 - sum % 10) % 10);
    }());
}

void BM_Prossimo_codice_store(benchmark::State &st)
{
    // The store's next-code helper, against the plain max + 1 query below.
    for (auto _ : st) benchmark::DoNotOptimize(Prossimo_codice(db(), QStringLiteral("scontrino"), QStringLiteral("id_sco")));
}
void BM_Prossimo_codice_native(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(nativeQuery(QStringLiteral("SELECT max(id_sco) + 1 FROM scontrino"),
                                             "SELECT max(id_sco) + 1 FROM scontrino").first().toInt());
}

void BM_Prossimo_del_giorno_store(benchmark::State &st)
{
    // The store helper receives the extra condition as raw text beginning with " and". The native
    // twin binds the day as ISO text instead.
    for (auto _ : st)
        benchmark::DoNotOptimize(Prossimo_del_giorno(db(), g_today, QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                                     QStringLiteral("data"), QStringLiteral(" and flag_reg='A'")));
}
void BM_Prossimo_del_giorno_native(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(nativeQuery(QStringLiteral("SELECT max(cod_sco) + 1 FROM scontrino WHERE data = ? AND flag_reg = 'A'"),
                                             "SELECT max(cod_sco) + 1 FROM scontrino WHERE data = $1 AND flag_reg = 'A'",
                                             {g_today.toString(QStringLiteral("yyyy-MM-dd"))})
                                     .first().toInt());
}

void BM_barcode_lookup_store(benchmark::State &st)
{
    int i = 0;
    for (auto _ : st) {
        // Codes step by 7919 modulo the article count: with 100,000 articles, i = 0 gives 1 and i
        // = 1 gives 7920, spread over the table.
        const QString code = barcodeOf(1 + (i++ * 7919) % g_articles);
        // The store opens a snapshot on a prefix pattern and then finds the first exact match
        // inside it. A miss marks the benchmark as failed but keeps iterating.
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
        QVariantList row;
        bool found = false;
        if (db().isPostgres()) {
            // The barcode column compares without regard to case there: the plain equality.
            const NativeRows rows = nativeOnServer("SELECT * FROM magazzino WHERE codbar = $1 ORDER BY rowid LIMIT 1", {code});
            found = !rows.rows.isEmpty();
            if (found) row = rows.rows[0];
        } else {
            // On SQLite every prefix match is read. Only the first row whose fourth column equals
            // the code, ignoring case, is kept, copying its first 22 columns.
            QSqlQuery q = native(QStringLiteral("SELECT * FROM magazzino WHERE codbar LIKE ?"), {code + QLatin1Char('%')});
            while (q.next()) {
                if (q.value(3).toString().compare(code, Qt::CaseInsensitive) == 0 && !found) {
                    found = true;
                    for (int c = 0; c < 22; ++c) row << q.value(c);
                }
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
    for (auto _ : st)
        benchmark::DoNotOptimize(nativeQuery(QStringLiteral("SELECT sum(ptot) FROM scontrino WHERE data = ?"),
                                             "SELECT sum(ptot) FROM scontrino WHERE data = $1",
                                             {g_today.addDays(-40).toString(QStringLiteral("yyyy-MM-dd"))})
                                     .first());
}

// The same day's sum as the graphs now read it: the running total of the day.
void BM_day_total_store(benchmark::State &st)
{
    // One row of the per-day totals table instead of summing sale lines.
    for (auto _ : st)
        benchmark::DoNotOptimize(db().firstField(QStringLiteral("select vendite + vendite_resto from totali_giorno where data=datevalue('")
                                                 + Regional::formatDate(g_today.addDays(-40)) + QStringLiteral("')")));
}

void BM_day_total_native(benchmark::State &st)
{
    for (auto _ : st)
        benchmark::DoNotOptimize(nativeQuery(QStringLiteral("SELECT vendite + vendite_resto FROM totali_giorno WHERE data = ?"),
                                             "SELECT vendite + vendite_resto FROM totali_giorno WHERE data = $1",
                                             {g_today.addDays(-40).toString(QStringLiteral("yyyy-MM-dd"))})
                                     .first());
}

void BM_article_month_sum_store(benchmark::State &st)
{
    // Both ends are inclusive, because the queries use >= and <=.
    const QDate from(2026, 11, 1), to(2026, 11, 30);
    int i = 0;
    for (auto _ : st) {
        const int code = 1 + (i++ * 7919) % g_articles;
        // The article code is written in the regional number form through Regional::numberText.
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
        // The dates bind as ISO strings and the code as an int.
        benchmark::DoNotOptimize(nativeQuery(QStringLiteral("SELECT sum(ptot) FROM scontrino WHERE data >= ? AND data <= ? AND cod_art = ?"),
                                             "SELECT sum(ptot) FROM scontrino WHERE data >= $1 AND data <= $2 AND cod_art = $3",
                                             {from, to, code})
                                     .first());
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
BENCHMARK(BM_day_total_native)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_article_month_sum_store)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_article_month_sum_native)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Without MERCALO_BENCH_DB the default file path is used.
    const QString path = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/bigshop/solvara.mdb"));
    // Server addresses skip the file check; only a local path must exist.
    if (!Database::isServerAddress(path) && !QFileInfo::exists(path)) {
        std::fprintf(stderr, "bench_store: %s not found; make it with scripts/bench or tools/generator\n", qPrintable(path));
        return 1;
    }
    g_db = Database::open(path);
    // Codes are taken as 1..max(cod_art). With an empty table or a null max, the count stays at
    // least 1.
    if (QSqlQuery q = g_db->run(QStringLiteral("SELECT max(cod_art) FROM magazzino")); q.next()) g_articles = qMax(1, q.value(0).toInt());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the database before app is destroyed.
    g_db.reset();
    return 0;
}
