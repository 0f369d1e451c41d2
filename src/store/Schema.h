#pragma once
// The tables of solvara.mdb, their columns and how each column is kept.
#include "store/Dialect.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace mercalo::schema {

enum class ColumnKind { Integer, Number, Text, Date, Boolean };

// The kind of a column by its name (names mean the same in every table). Unknown names are Text.
ColumnKind kindOf(const QString &column);

// All statements that create an empty database of ours (tables, indexes, triggers).
QStringList createStatements();
// The same database on PostgreSQL: the same tables, columns, indexes, running totals and
// configuration-less start, with the triggers as PL/pgSQL functions. Every table there has a
// key column `rowid` (an identity, last in the table) that stands for SQLite's row id: the
// tables of the shop have no key of their own, and the result sets address rows by it.
// Text columns are citext with the "C" collation (A-Z folded, as SQLite's NOCASE), dates ISO
// text as on SQLite, booleans 0/1.
QStringList postgresCreateStatements();
// The table that marks a PostgreSQL database as ours, with its schema version.
inline constexpr const char *postgresMarkTable = "mercalo_schema";
// What brings a file of an older schema version up to this one (added columns with their
// triggers, then the new version number). Empty when the file is current.
QStringList upgradeStatements(int fromVersion);
// The configuration row of a new shop.
QString configurationRowStatement();

// What brings a PostgreSQL database of an older schema version up to this one, the new
// version number in the mark table included. Empty when it is current, and for a version no
// server database ever had (the server's schema began at 4).
QStringList postgresUpgradeStatements(int fromVersion);

// Marks a database file as ours (PRAGMA application_id).
constexpr int applicationId = 0x4D52434C; // "MRCL"
// 4: running totals of sales and loads, the euro re-computation's progress row.
// 5: the price-list import's progress row; running totals that were kept under a day-first
//    date ('13/12/2026', before the row's date was stored as ISO) merged into the ISO ones.
constexpr int schemaVersion = 5;

// The running totals of sales (scontrino) and stock loads (acquisti) that the graphs read:
// all time (totali_generali), per day (totali_giorno, keyed by the row's data as stored) and
// per article and period (totali_articolo_mese). Triggers keep them in the transaction of
// every insert, update and delete, whoever writes. Each amount is a pair: the sum and the
// rounding error collected so far (column_resto); the total is their sum. The all-time row
// exists once the totals have been filled from the rows (a new file: at once; an older one:
// when it is first opened).
QStringList runningTotalsStatements();
// The period of totali_articolo_mese for a date expression: days 01 to 28 of a month go to
// the month's first day, any other value (29th to 31st, a text that is no date) stands for
// itself, so a range of days compares on periods exactly as on the dates themselves.
QString monthPeriod(const QString &dateExpression, dialect::Target target = dialect::Target::Sqlite);

// The progress row of the euro re-computation.
QStringList euroPassStatements();

// The progress row of a price-list import: how many of the file's lines are in, and the
// fingerprint of those lines. The row exists exactly while an import is unfinished.
QStringList priceListImportStatements(dialect::Target target = dialect::Target::Sqlite);

// Filling the running totals of an existing file, in slices so that progress can be shown.
// Bounds split the rows: by date for the days, by article code for the articles.
using Bounds = QVariantList;
struct TotalsBuildStep {
    QString sql;
    QVariantList values;
};
QList<TotalsBuildStep> runningTotalsBuild(const Bounds &salesYears, const Bounds &loadYears,
                                          const Bounds &salesArticles, const Bounds &loadArticles);

QStringList tableNames();

} // namespace mercalo::schema
