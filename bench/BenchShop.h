#pragma once
// The generator's shop for the benchmarks (tools/generator; scripts/bench makes it, `--scale 10`
// the ten-times one), named by MERCALO_BENCH_DB. Benchmarks that write work on a throw-away
// shop holding a copy of the tables they need; the generator's file is only read.
#include "store/Database.h"
#include "support/TestShop.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace mercalo::bench {

// The generator's file; the program stops with a clear line when there is none.
inline QString sourceDatabase(const char *benchName)
{
    const QString path = qEnvironmentVariable("MERCALO_BENCH_DB", QStringLiteral("/tmp/mercalo-bench-shop/solvara.mdb"));
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "%s: %s not found; make it with scripts/bench or tools/generator, or set MERCALO_BENCH_DB\n",
                     benchName, qPrintable(path));
        std::exit(1);
    }
    return path;
}

// The generator's barcodes: 84 + the article number less one on 10 digits + the check digit.
inline QString barcodeOf(int code)
{
    const QString s = QString::number(840000000000LL + code - 1);
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (s[i].unicode() - '0') * (i % 2 ? 3 : 1);
    return s + QChar(u'0' + (10 - sum % 10) % 10);
}

// A throw-away shop (fresh file, recording services) holding a copy of the named tables of the
// generator's shop, rows and all, copied before any timing.
class CopiedShop : public test::TestShop {
public:
    CopiedShop(const QString &source, const QStringList &tables)
    {
        Database &d = db();
        d.executeNative(QStringLiteral("ATTACH DATABASE ? AS shop"), {source});
        d.beginTransaction();
        for (const QString &t : tables) {
            d.executeNative(QStringLiteral("DELETE FROM main.%1").arg(t));
            d.executeNative(QStringLiteral("INSERT INTO main.%1 SELECT * FROM shop.%1").arg(t));
        }
        d.commit();
        d.executeNative(QStringLiteral("DETACH DATABASE shop"));
        d.executeNative(QStringLiteral("ANALYZE"));
    }

    int count(const QString &table)
    {
        QSqlQuery q = db().run(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : 0;
    }
};

} // namespace mercalo::bench
