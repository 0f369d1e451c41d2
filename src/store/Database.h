#pragma once
// Base_dati: the one connection to the shop's solvara.mdb (an SQLite file of ours).
#include "store/DbError.h"
#include "store/Recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

namespace mercalo {

class Database {
public:
    // Opens an existing database of ours. Throws DbError with a clear text for a missing
    // file or a file that is not ours (the file is left untouched).
    static std::unique_ptr<Database> open(const QString &path);
    // Creates a new database with the schema and the configuration row. Refuses to
    // overwrite an existing file. Throws DbError.
    static void create(const QString &path);

    // Why a database that opened cannot take writes: a read-only file or folder (it is then
    // opened read-only), or a full disk. The program starts all the same and keeps the sales.
    enum class WriteProblem { None, ReadOnlyFile, ReadOnlyFolder, DiskFull };
    static WriteProblem writeProblemOf(const QString &path);
    WriteProblem writeProblem() const { return m_writeProblem; }
    // The message the start shows for it ("no se puede escribir", "disco lleno"); empty: none.
    QString writeProblemText() const;
    // Reopened for writing once a read-only file or folder can be written again; true when it was.
    bool reopenIfWritable();
    bool isReadOnlyOpen() const { return m_readOnlyOpen; }
    // False while the file lacks what this version adds (it could not take it at the start).
    bool isSchemaCurrent() const { return m_schemaCurrent; }
    // Less free space than this on the shop's disk counts as a full disk at the start.
    static constexpr qint64 kDiskFullBytes = 1024 * 1024;

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs a data-changing statement written in the program's dialect. Throws DbError.
    void execute(const QString &statement);
    // Runs a statement written for SQLite itself, with bound values (store-internal work,
    // benchmarks' native twins). Throws DbError.
    void executeNative(const QString &sql, const QVariantList &values = {});

    // Opens a result set on a statement in the dialect or on a table name.
    std::unique_ptr<Recordset> openRecordset(const QString &source, RecordsetType type = dbOpenDynaset);
    // The first field of the first row of a statement (an aggregate), Null when no row.
    QVariant firstField(const QString &statement);

    // Brings a file of an older version of the program up to this one (done at opening; again
    // before writing into a file that could not take it then). Throws DbError.
    void upgradeSchema();

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    QSqlDatabase connection() const { return QSqlDatabase::database(m_connectionName, false); }
    QString path() const { return m_path; }
    bool isOpen() const;
    void close();

    // Prepares and runs a query on this connection; throws DbError on failure.
    QSqlQuery run(const QString &sqliteSql, const QVariantList &values = {}, bool forwardOnly = true);

private:
    Database(const QString &path, const QString &connectionName);
    QString m_path;
    QString m_connectionName;
    bool m_inTransaction = false;
    WriteProblem m_writeProblem = WriteProblem::None;
    bool m_readOnlyOpen = false;
    bool m_schemaCurrent = true;
};

} // namespace mercalo
