/*
 * Inserts rows into one table through a single prepared INSERT with one ? per column. The
 * constructor picks one of two paths. When the Qt driver exposes an SQLite handle, the statement
 * is prepared on it directly and insert() binds each value by type, steps and resets it. Otherwise
 * a QSqlQuery is prepared, and insert() binds and runs it, under a savepoint on PostgreSQL inside
 * a transaction. Failures throw DbError.
 */
#include "store/BulkInsert.h"

#include "store/Database.h"
#include "store/DbError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace mercalo {

// Set up for one of two paths: handle and statement for SQLite (the handle is borrowed from the
// Database's connection), or query and db for any other engine.
struct BulkInsert::Engine {
    sqlite3 *handle = nullptr;
    sqlite3_stmt *statement = nullptr;
    std::unique_ptr<QSqlQuery> query;   // another engine
    Database *db = nullptr;

    ~Engine()
    {
        // Only the statement belongs to this object; the connection it was prepared on stays open.
        if (statement) sqlite3_finalize(statement);
    }

    [[noreturn]] void fail(int code) const
    {
        throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), code);
    }
    // Text and extended code are captured before the reset, which could replace them. Resetting
    // and clearing the bindings leaves the statement ready, so the caller can skip a refused row
    // and go on with the next.
    [[noreturn]] void failAndReset()
    {
        const DbError error(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        throw error;
    }
};

BulkInsert::BulkInsert(Database &db, const QString &table, const QStringList &columns) : m_engine(std::make_unique<Engine>())
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    // Table and column names go into the SQL text as given; only the values are bound.
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlDatabase connection = db.connection();
    if (!connection.isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    const QVariant handle = connection.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        m_engine->handle = *static_cast<sqlite3 *const *>(handle.constData());
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(m_engine->handle, text.constData(), int(text.size()), &m_engine->statement, nullptr);
        if (rc != SQLITE_OK) m_engine->fail(rc);
        return;
    }
    m_engine->db = &db;
    m_engine->query = std::make_unique<QSqlQuery>(connection);
    if (!m_engine->query->prepare(sql))
        throw DbError(m_engine->query->lastError().text());
}

BulkInsert::~BulkInsert() = default;

void BulkInsert::insert(const QVariantList &values)
{
    if (m_engine->query) {
        // A refused row spoils the whole transaction on PostgreSQL: inside one, each row is
        // inserted under a savepoint, so that a refusal takes back that row alone, as on SQLite.
        Database &db = *m_engine->db;
        const bool guarded = db.isPostgres() && db.inTransaction();
        if (guarded) db.executeNative(QStringLiteral("SAVEPOINT bulk_insert_row"));
        for (int i = 0; i < values.size(); ++i) m_engine->query->bindValue(i, values[i]);
        if (!m_engine->query->exec()) {
            const DbError refused(m_engine->query->lastError().text());
            if (guarded) db.executeNative(QStringLiteral("ROLLBACK TO SAVEPOINT bulk_insert_row"));
            throw refused;
        }
        if (guarded) db.executeNative(QStringLiteral("RELEASE SAVEPOINT bulk_insert_row"));
        return;
    }
    sqlite3_stmt *s = m_engine->statement;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values[i];
        // SQLite numbers its parameters from 1.
        const int at = i + 1;
        int rc;
        // Null binds NULL, doubles bind as REAL, and the integer types and bools as 64-bit
        // integers (true is 1). Anything else binds as its QString text in UTF-16 with a length in
        // bytes. SQLITE_TRANSIENT makes SQLite take its own copy, since text ends with the case.
        if (v.isNull()) {
            rc = sqlite3_bind_null(s, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s, at, v.toDouble());
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
                rc = sqlite3_bind_int64(s, at, v.toLongLong());
                break;
            default: {
                const QString text = v.toString();
                rc = sqlite3_bind_text16(s, at, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) m_engine->failAndReset();
    }
    // A constraint refusal or any other result besides DONE throws after reset.
    if (sqlite3_step(s) != SQLITE_DONE) m_engine->failAndReset();
    // Clearing the bindings makes a shorter next row leave the unset parameters NULL instead of
    // keeping this row's values.
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

} // namespace mercalo
