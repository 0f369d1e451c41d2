#pragma once
// Several statements sent to a PostgreSQL server in one round trip (libpq's pipeline mode), on
// the connection Qt's driver opened. Qt's driver reads every result whole before it returns, so
// between two of its calls the connection is free for this.
#include "store/Database.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <QSqlDatabase>

typedef struct pg_conn PGconn;

namespace mercalo::pipeline {

// The connection's libpq handle; null for a connection that is not to a server.
PGconn *handleOf(const QSqlDatabase &connection);

// A statement with each `?` outside quotes and quoted names replaced by parameter(n), n = 0, 1, ...
QString replaceParameters(const QString &sql, const std::function<QString(int)> &parameter);
// A statement's `?` as the server's $1, $2, ...
QByteArray numberedParameters(const QString &sql);

// The statements with values that were prepared on a connection, by name: the server parses and
// plans such a statement once (a row insert costs more to plan than to run).
struct PreparedOnServer {
    PGconn *conn = nullptr;          // the connection they were prepared on
    QHash<QString, QByteArray> names;
    int made = 0;                    // names are never used twice, even after a failure
};

// Statements sent whose answers are still to be read.
struct Sent {
    int results = 0;          // results to read before the sync's
    QList<QString> preparedNow;
    bool own = false;         // a refusal leaves a transaction to roll back
};

// Runs the statements in order. Outside a transaction block they get one of their own, committed
// after the last, rolled back at the first refusal; inside one they join it (a refusal then
// spoils it: the caller rolls back). Throws DbError with the first refusal's text (transient for a
// lost connection, a lock waited for too long, ...).
void run(PGconn *conn, const QVector<Database::Statement> &statements, PreparedOnServer &prepared);
// The same in two halves: send() returns once the statements are on their way (the server runs
// them whatever happens to this program after that); collect() waits for their answers and
// throws as run() does. Nothing else may use the connection in between.
// `commits`: the statements end the transaction at hand with a COMMIT of their own.
Sent send(PGconn *conn, const QVector<Database::Statement> &statements, PreparedOnServer &prepared, bool commits = false);
void collect(PGconn *conn, const Sent &sent, PreparedOnServer &prepared);

} // namespace mercalo::pipeline
