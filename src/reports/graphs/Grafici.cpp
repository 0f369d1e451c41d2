#include "reports/graphs/Grafici.h"

#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QRegularExpression>

namespace mercalo::graphs {

void GraphGrid::reset(int rowCount)
{
    rows = rowCount;
    cells = QVector<std::array<double, 3>>(rowCount, {0.0, 0.0, 0.0});
    while (rowLabels.size() < rowCount) rowLabels << QString();
    while (rowLabels.size() > rowCount) rowLabels.removeLast();
}

double sumOrZero(Database &db, const QString &statement, int *queries)
{
    if (queries) ++*queries;
    try {
        return Regional::toNumber(Null_a_default(db.firstField(statement), 1));
    } catch (const DbError &) {
        return 0;   // every step ignores its own error: the cell stays 0
    }
}

namespace {

// The code of the first article, in the table's order, whose name matches the pattern.
// Where names match at all, one is usually among the first articles: those are read first.
// Past them, the name index (only names and row ids: half the cost of reading every article,
// 55 against 110 ms at a million) finds some match, or says there is none; the first match in
// the table's order is then at that row or before it.
QVariant firstArticleCodeNamed(Database &db, const QString &pattern)
{
    const QString matches = QStringLiteral(" nome like ") + dialect::quoted(pattern);
    const QString anywhere = QStringLiteral("select cod_art from magazzino where") + matches;
    if (db.isPostgres()) return db.firstField(anywhere);
    const QString earlyEnd = QString::number(db.firstField(QStringLiteral("select min(rowid) from magazzino")).toLongLong() + 100000);
    const QVariant early = db.firstField(QStringLiteral("select cod_art from magazzino where rowid <= ") + earlyEnd
                                         + QStringLiteral(" and") + matches);
    if (!early.isNull()) return early;
    QVariant some;
    try {
        some = db.firstField(QStringLiteral("select rowid from magazzino indexed by magazzino_nome where") + matches);
    } catch (const DbError &) {
        return db.firstField(anywhere);   // a file without the name index
    }
    if (some.isNull()) return {};
    return db.firstField(QStringLiteral("select cod_art from magazzino where rowid > ") + earlyEnd
                         + QStringLiteral(" and rowid <= ") + QString::number(some.toLongLong()) + QStringLiteral(" and") + matches);
}

// Where the sums come from: the running totals the database keeps (read in constant time),
// or, in an older file that could not be brought up to date, the rows themselves.
struct Sources {
    QString salesDay, purchasesDay;            // ... + "d/m/y')"
    QString salesAll, purchasesAll;
    QString salesRange, purchasesRange;        // ... + "first') and <date>"
    QString dateColumn;
};

Sources sourcesFor(Database &db, bool euro)
{
    Sources s;
    if (db.hasRunningTotals()) {
        const QString v = euro ? QStringLiteral("(vendite_e + vendite_e_resto)") : QStringLiteral("(vendite + vendite_resto)");
        const QString a = euro ? QStringLiteral("(acquisti_e + acquisti_e_resto)") : QStringLiteral("(acquisti + acquisti_resto)");
        s.salesDay = QStringLiteral("select ") + v + QStringLiteral(" from totali_giorno where data=datevalue('");
        s.purchasesDay = QStringLiteral("select ") + a + QStringLiteral(" from totali_giorno where data=datevalue('");
        s.salesAll = QStringLiteral("select ") + v + QStringLiteral(" from totali_generali ");
        s.purchasesAll = QStringLiteral("select ") + a + QStringLiteral(" from totali_generali ");
        s.salesRange = QStringLiteral("select sum") + v + QStringLiteral(" from totali_articolo_mese where periodo>=datevalue('");
        s.purchasesRange = QStringLiteral("select sum") + a + QStringLiteral(" from totali_articolo_mese where periodo>=datevalue('");
        s.dateColumn = QStringLiteral("periodo");
        return s;
    }
    const QString v = euro ? QStringLiteral("ptot_e") : QStringLiteral("ptot");
    const QString a = euro ? QStringLiteral("prezzo_e") : QStringLiteral("prezzo");
    s.salesDay = QStringLiteral("select sum(") + v + QStringLiteral(") from scontrino where data=datevalue('");
    s.purchasesDay = QStringLiteral("select sum(") + a + QStringLiteral(") from acquisti where data=datevalue('");
    s.salesAll = QStringLiteral("select sum(") + v + QStringLiteral(") from scontrino ");
    s.purchasesAll = QStringLiteral("select sum(") + a + QStringLiteral(") from acquisti ");
    s.salesRange = QStringLiteral("select sum(") + v + QStringLiteral(") from scontrino where data>=datevalue('");
    s.purchasesRange = QStringLiteral("select sum(") + a + QStringLiteral(") from acquisti where data>=datevalue('");
    s.dateColumn = QStringLiteral("data");
    return s;
}

// datevalue('d/m/y'): the numbers' plain text, without leading zeros.
QString dayText(int d, int m, int y)
{
    return QString::number(d) + QLatin1Char('/') + QString::number(m) + QLatin1Char('/') + QString::number(y);
}

} // namespace

GraphGrid monthlyGrid(Database &db, int month, int year, bool euro, int *queries)
{
    GraphGrid g;
    g.reset(31);
    for (int d = 1; d <= 31; ++d) g.rowLabels[d - 1] = QString::number(d);
    const Sources src = sourcesFor(db, euro);
    const QString &sales = src.salesDay;
    const QString &purchases = src.purchasesDay;
    const QString close = QStringLiteral("')");
    for (int d = 1; d <= 31; ++d)
        g.setValue(d, Ventas, sumOrZero(db, sales + dayText(d, month, year) + close, queries));
    for (int d = 1; d <= 31; ++d)
        g.setValue(d, Adquisiciones, sumOrZero(db, purchases + dayText(d, month, year) + close, queries));
    for (int d = 1; d <= 31; ++d) {
        const double v = sumOrZero(db, sales + dayText(d, month, year) + close, queries);
        const double a = sumOrZero(db, purchases + dayText(d, month, year) + close, queries);
        g.setValue(d, Ganancias, v - a);
    }
    return g;
}

Totals globalTotals(Database &db, bool euro, int *queries)
{
    Totals t;
    const Sources src = sourcesFor(db, euro);
    t.ventas = sumOrZero(db, src.salesAll, queries);
    t.adquisiciones = sumOrZero(db, src.purchasesAll, queries);
    return t;
}

QStringList monthLabels()
{
    return {QStringLiteral("GEN"), QStringLiteral("FEB"), QStringLiteral("MAR"), QStringLiteral("APR"),
            QStringLiteral("MAG"), QStringLiteral("GIU"), QStringLiteral("LUG"), QStringLiteral("AGO"),
            QStringLiteral("SET"), QStringLiteral("OTT"), QStringLiteral("NOV"), QStringLiteral("DIC")};
}

int lastDayOfMonth(int month)
{
    switch (month) {
    case 2: return 28;
    case 4: case 6: case 9: case 11: return 30;
    default: return 31;
    }
}

ArticleGraph articleGraph(Database &db, const QString &name, const QString &yearText, bool euro, int *queries)
{
    ArticleGraph r;
    r.grid.rowLabels = monthLabels();
    r.grid.reset(12);

    // The name goes in as a quoted pattern: typed wildcards stay wildcards, an apostrophe is a letter.
    if (queries) ++*queries;
    try {
        const QVariant code = firstArticleCodeNamed(db, QLatin1Char('*') + name + QLatin1Char('*'));
        if (!code.isNull()) {
            r.code = Regional::toNumber(code);
            r.found = true;
        }
    } catch (const DbError &) {
    }

    // The year goes into the statements: only a plain number of up to four digits is one.
    const QString y = yearText.trimmed();
    static const QRegularExpression yearForm(QStringLiteral("^[0-9]{1,4}$"));
    const bool yearOk = yearForm.match(y).hasMatch();

    const QString code = Regional::numberText(r.code);
    auto run = [&](const QString &statement) -> double {
        if (!r.found || !yearOk) {
            // The statement would fail (no code) or is refused (not a year): the cell stays 0.
            if (queries) ++*queries;
            return 0;
        }
        return sumOrZero(db, statement, queries);
    };
    const Sources src = sourcesFor(db, euro);
    const QString &sales = src.salesRange;
    const QString &purchases = src.purchasesRange;
    const QString upTo = QStringLiteral("') and ") + src.dateColumn + QStringLiteral("<=datevalue('");
    auto monthly = [&](const QString &head, int m) {
        const QString mm = QString::number(m);
        return head + QStringLiteral("01/") + mm + QLatin1Char('/') + y + upTo
               + QString::number(lastDayOfMonth(m)) + QLatin1Char('/') + mm + QLatin1Char('/') + y
               + QStringLiteral("') and  cod_art=") + code;
    };
    for (int m = 1; m <= 12; ++m) r.grid.setValue(m, Ventas, run(monthly(sales, m)));
    for (int m = 1; m <= 12; ++m) r.grid.setValue(m, Adquisiciones, run(monthly(purchases, m)));
    for (int m = 1; m <= 12; ++m) {
        const double v = run(monthly(sales, m));
        const double a = run(monthly(purchases, m));
        r.grid.setValue(m, Ganancias, v - a);
    }
    auto yearly = [&](const QString &head) {
        return head + QStringLiteral("01/01/") + y + upTo + QStringLiteral("31/12/") + y
               + QStringLiteral("') and  cod_art=") + code;
    };
    r.year.ventas = run(yearly(sales));
    r.year.adquisiciones = run(yearly(purchases));
    return r;
}

QString amountText(double value)
{
    return Regional::formatMask(value, QStringLiteral("###,###,###,###,##0.00"));
}

} // namespace mercalo::graphs
