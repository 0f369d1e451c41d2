#pragma once
// A whole shop copied from one database to another: a folder's solvara.mdb or a PostgreSQL
// address, either way round (file to file too). The target is new: a folder without a database,
// or an empty database on a server. It gets the schema and every table's rows, column by column,
// in their order and with their row ids, and the running totals as they stand; all of it in one
// transaction, which is committed only once the target's row counts and sums match the
// source's. A failure, a refusal or a mismatch leaves the target as it was.
#include <QString>
#include <QtGlobal>
#include <functional>

namespace mercalo::shopcopy {

enum class Stage { Copying, Checking };
// How far the copy is: rows copied of all rows, then tables checked of all tables.
using Progress = std::function<void(Stage stage, qint64 done, qint64 total)>;

struct Summary {
    int tables = 0;   // tables copied
    qint64 rows = 0;  // rows copied
    int sums = 0;     // sums compared besides the row counts
};

// The database a location on the command line names: an address as it stands, an existing
// file as it stands (a copy of solvara.mdb, say), anything else a folder whose solvara.mdb it is.
QString databaseOf(const QString &location);

// Copies the shop at `from` into `to` (both as databaseOf() gives them). Throws DbError with a
// text that names the place (never a password), the table when one failed, and says the target
// was left as it was.
Summary copyShop(const QString &from, const QString &to, const Progress &progress = {});

} // namespace mercalo::shopcopy
