#include "store/ServerPipeline.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <vector>

namespace mercalo::pipeline {

namespace {

// A value as the server reads it in text form; nullopt for Null.
std::optional<QByteArray> textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::QString:
        if (v.toString().isNull()) return std::nullopt;   // a null text is Null, as drivers bind it
        return v.toString().toUtf8();
    case QMetaType::Bool:
        return QByteArray(v.toBool() ? "1" : "0");   // read as true/false by a boolean column too
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

DbError refusal(const PGresult *r, PGconn *conn)
{
    QString text = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
    if (text.isEmpty()) text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
    return DbError(text, 0, DbError::isTransientServerState(state));
}

DbError lostConnection(PGconn *conn)
{
    QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (text.isEmpty()) text = QStringLiteral("Sin conexion con el servidor");
    return DbError(text, 0, true);
}

} // namespace

PGconn *handleOf(const QSqlDatabase &connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    // Qt names the type by the structure behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

QString replaceParameters(const QString &sql, const std::function<QString(int)> &parameter)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();   // a doubled quote closes and opens again
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('?')) {
            out += parameter(n++);
            continue;
        }
        out += c;
    }
    return out;
}

QByteArray numberedParameters(const QString &sql)
{
    return replaceParameters(sql, [](int n) { return QLatin1Char('$') + QString::number(n + 1); }).toUtf8();
}

Sent send(PGconn *conn, const QVector<Database::Statement> &given, PreparedOnServer &prepared, bool commits)
{
    if (prepared.conn != conn) {   // another connection (the server was connected again)
        prepared.conn = conn;
        prepared.names.clear();
    }
    if (!conn || PQstatus(conn) != CONNECTION_OK) throw lostConnection(conn);
    if (given.isEmpty() && !commits) return {};
    // Outside a transaction block the statements get one of their own: a lock is only taken
    // inside one.
    const bool own = PQtransactionStatus(conn) == PQTRANS_IDLE;
    QVector<Database::Statement> statements;
    statements.reserve(given.size() + 2);
    if (own) statements.append({QStringLiteral("BEGIN"), {}});
    statements.append(given);
    if (own || commits) statements.append({QStringLiteral("COMMIT"), {}});
    if (PQenterPipelineMode(conn) != 1) throw lostConnection(conn);

    bool sent = true;
    Sent batch;
    batch.own = own || commits;
    batch.results = int(statements.size());
    QList<QString> &preparedNow = batch.preparedNow;   // forgotten again if the batch fails
    for (const Database::Statement &s : statements) {
        std::vector<std::optional<QByteArray>> texts;
        std::vector<const char *> values;
        texts.reserve(s.values.size());
        for (const QVariant &v : s.values) texts.push_back(textOf(v));
        for (const auto &t : texts) values.push_back(t ? t->constData() : nullptr);
        if (values.empty()) {
            sent = PQsendQueryParams(conn, numberedParameters(s.sql).constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        } else {
            auto name = prepared.names.constFind(s.sql);
            if (name == prepared.names.constEnd()) {
                const QByteArray fresh = "mercalo_p" + QByteArray::number(++prepared.made);
                sent = PQsendPrepare(conn, fresh.constData(), numberedParameters(s.sql).constData(), int(values.size()), nullptr);
                name = prepared.names.insert(s.sql, fresh);
                preparedNow << s.sql;
            }
            sent = sent && PQsendQueryPrepared(conn, name->constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
        }
        if (!sent) break;
    }
    if (sent) sent = PQpipelineSync(conn) == 1;
    if (!sent) {
        const DbError error = lostConnection(conn);
        for (const QString &sql : std::as_const(preparedNow)) prepared.names.remove(sql);
        // What was queued is dropped with the connection's state: start clean for the next call.
        while (PGresult *r = PQgetResult(conn)) PQclear(r);
        PQexitPipelineMode(conn);
        throw error;
    }
    return batch;
}

void collect(PGconn *conn, const Sent &batch, PreparedOnServer &prepared)
{
    if (batch.results == 0) return;
    const QList<QString> &preparedNow = batch.preparedNow;
    const bool own = batch.own;
    // One result (and a null after it) per statement and per statement prepared, then the sync's. The statements after a
    // refused one come back "aborted", unrun.
    std::optional<DbError> first;
    int idleReads = 0;
    for (;;) {
        PGresult *r = PQgetResult(conn);
        if (!r) {
            if (PQstatus(conn) != CONNECTION_OK || ++idleReads > 2 * (batch.results + preparedNow.size()) + 2) {
                if (!first) first = lostConnection(conn);
                break;
            }
            continue;
        }
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR && !first) {
            first = refusal(r, conn);
            // A prepared statement the session no longer has: all are prepared again.
            if (qstrcmp(PQresultErrorField(r, PG_DIAG_SQLSTATE), "26000") == 0) {
                prepared.names.clear();
                first = DbError(first->text(), 0, true);
            }
        }
        PQclear(r);
        if (status == PGRES_PIPELINE_SYNC) break;
    }
    PQexitPipelineMode(conn);
    if (first) {
        // A statement prepared in this call may not be there: prepared again under a new name.
        for (const QString &sql : std::as_const(preparedNow)) prepared.names.remove(sql);
        // A transaction of its own that a refusal left open is undone here.
        if (own && PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
        throw *first;
    }
}


void run(PGconn *conn, const QVector<Database::Statement> &statements, PreparedOnServer &prepared)
{
    collect(conn, send(conn, statements, prepared), prepared);
}

} // namespace mercalo::pipeline
