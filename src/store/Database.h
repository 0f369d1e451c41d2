#pragma once
// Base_dati: the one connection to the shop's database: its solvara.mdb (an SQLite file of
// ours) or, for a shop with several PCs, a PostgreSQL database given by its address
// postgresql://[user[:password]@]host[:port]/dbname. The password is never shown, logged or
// kept: texts name the address without it (and ~/.pgpass serves it through the driver).
#include "store/DbError.h"
#include "store/Dialect.h"
#include "store/Recordset.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace mercalo {

namespace pipeline { struct PreparedOnServer; struct Sent; }
class ServerWatch;

class Database {
public:
    // Progress of a long piece of work: `done` of `total` steps.
    using Progress = std::function<void(int done, int total)>;

    // Opens an existing database of ours. Throws DbError with a clear text for a missing
    // file or a file that is not ours (the file is left untouched). A file of an older
    // version gets what it lacks (the running totals, built once from its rows: `progress`
    // follows that); a file that cannot be written then is used as it is.
    // A PostgreSQL address opens that database, which must hold a shop of ours (made by create);
    // one of an older version is brought up to this one first, in one transaction.
    static std::unique_ptr<Database> open(const QString &path, const Progress &progress = {});
    // Creates a new database with the schema and the configuration row. Refuses to
    // overwrite an existing file, or to write into a PostgreSQL database that holds any table.
    // Throws DbError.
    static void create(const QString &path);
    // The same creation left uncommitted: the new database, open inside the transaction that made
    // its schema (and its configuration row when `withConfiguration`), for a caller that fills it
    // before anyone sees it. commit() keeps it all; rollback() takes it all back (a new file is
    // then left empty: the caller removes it). Throws DbError as create() does.
    static std::unique_ptr<Database> createUncommitted(const QString &path, bool withConfiguration);

    // True for a postgresql:// (or postgres://) address, false for a file path.
    static bool isServerAddress(const QString &location);
    // The address as texts may show it: without its password.
    static QString displayLocation(const QString &location);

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
    // On a server: whether it answers now (within a second, or within the bound in force). A
    // connection that was lost (the server restarted, the network came back) is opened again:
    // the attempt goes on beside the calls, each call looking at it for a moment only, so that a
    // server that does not answer never holds the window or the registers up; after a failed
    // attempt the next waits a few seconds. Inside a transaction nothing is tried: a transaction
    // lost with its connection is the caller's to repeat. A file always answers.
    bool serverReachable();
    // False while the file lacks what this version adds (it could not take it at the start).
    bool isSchemaCurrent() const { return m_schemaCurrent; }
    // Less free space than this on the shop's disk counts as a full disk at the start.
    static constexpr qint64 kDiskFullBytes = 1024 * 1024;

    // While it lives, this connection's calls are bounded by `deadline` (a register's tick: the
    // register gets its answer before it stops waiting for one, or none at all). On a server, the
    // server itself gives up a statement or a lock wait past kBoundStatementMs / kBoundLockMs
    // (refused, transient: the write can be kept for later), and a server that does not answer at
    // all (frozen, or cut off by the network) has the connection cut at the deadline: the call
    // fails with DbError::isDeadline(), and what was sent may yet be done there. A call made once
    // the deadline has passed fails so at once, and one made inside a transaction cuts the
    // connection (the server then undoes the transaction). On a file, a wait for another
    // program's write lock ends shortly before the deadline. Bounds nest: the nearer deadline holds.
    class Bound {
    public:
        Bound(Database &db, QDeadlineTimer deadline);
        ~Bound();
        Bound(const Bound &) = delete;
        Bound &operator=(const Bound &) = delete;

    private:
        Database &m_db;
        QDeadlineTimer m_outer;
    };
    // The deadline in force: Forever outside every bound.
    QDeadlineTimer deadline() const { return m_deadline; }
    static constexpr int kBoundStatementMs = 700;
    static constexpr int kBoundLockMs = 500;
    // The wait for another PC's lock outside a bound (as long as SQLite waits for its file's).
    static constexpr int kLockWaitMs = 3000;

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs a data-changing statement written in the program's dialect. Throws DbError.
    void execute(const QString &statement);
    // Runs a statement written for SQLite itself, with bound values (store-internal work,
    // benchmarks' native twins). Throws DbError.
    void executeNative(const QString &sql, const QVariantList &values = {});

    // A second, read-only connection to the same file that sees it as it stands now, for as
    // long as it lives, whatever is written meanwhile (a read transaction held open): result
    // sets opened on it read that moment's rows by the indexes, without copying a table.
    // While it lives the write-ahead log cannot start over, so it is for a window's lifetime,
    // not for the program's. Throws DbError.
    std::unique_ptr<Database> openReadView() const;

    // Opens a result set on a statement in the dialect or on a table name.
    std::unique_ptr<Recordset> openRecordset(const QString &source, RecordsetType type = dbOpenDynaset);
    // The first field of the first row of a statement (an aggregate), Null when no row.
    QVariant firstField(const QString &statement);

    // Brings a file of an older version of the program up to this one (done at opening; again
    // before writing into a file that could not take it then). Throws DbError.
    void upgradeSchema();

    // Begins a write transaction (on SQLite it takes the file's write lock at once).
    void beginTransaction();
    // Rows numbered by max + 1 (a sale line's id_sco, a ticket's cod_sco, an invoice's cod_fat)
    // get their number inside the transaction that writes them, after this call: until that
    // transaction ends no other connection, on this PC or another, writes the tables, so two
    // postings at the same moment get n and n + 1. A lock rather than a unique key and a retry:
    // the numbers are max + 1 over a day or a year, which no unique key of the tables expresses,
    // and a retry would have to undo the whole posting. Call it first in the transaction, before
    // any write to these tables, always in the order scontrino, new_ddt, new_fattura (so two
    // writers never wait for each other). Throws DbError (outside a transaction too).
    void lockForNumbering(const QStringList &tables);
    // A statement of the engine's own SQL with the values bound to its `?`.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    // Runs statements in order as one piece of work: inside the caller's transaction, or in one
    // of their own that keeps them all or none. `numberingTables` are locked first, as
    // lockForNumbering does, for statements that number rows by max + 1 themselves. On a server
    // the locks and the statements travel in one round trip (a sale line or a ticket's stock is a
    // few short statements, each cheaper than a round trip). Throws DbError: the engine's text of
    // the first statement refused; what ran of them is undone with the transaction.
    void runAll(const QVector<Statement> &statements, const QStringList &numberingTables = {});
    // The same outside a transaction, without waiting for a server's answer: it returns once the
    // statements are on their way (from then on the server runs them whatever happens to this
    // program). `settled` gets the refusal, or null, when the answer is read: before this
    // connection does anything else (any call that uses it reads it first), or at settle(). On a
    // file it is runAll, and `settled` is called before it returns. Throws DbError only when the
    // statements could not be sent.
    using Settled = std::function<void(const DbError *refusal)>;
    void sendAll(const QVector<Statement> &statements, const QStringList &numberingTables, Settled settled);
    // Runs the statements and commits the transaction at hand (begun by beginTransaction), on a
    // server without waiting for the answer, as sendAll does: the transaction has ended for this
    // program when it returns, and a refusal (passed to `settled`) undoes all of it.
    void commitSent(const QVector<Statement> &statements, Settled settled);
    // Reads the answer to what sendAll sent, waiting for it; nothing when all is answered.
    void settle() const;
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // True when the file keeps the running totals of sales and loads (the schema's
    // totali_* tables, filled); false only for an older file whose totals could not be filled
    // yet (it could not be written when it was opened).
    bool hasRunningTotals() const { return m_runningTotals; }
    // Builds the running totals anew from scontrino and acquisti, in one transaction.
    // Throws DbError (nothing changed then).
    void rebuildRunningTotals(const Progress &progress = {});

    // The connection, free for a statement: what sendAll sent is answered first, and outside a
    // bound a server session has its usual time limits again.
    QSqlDatabase connection() const;
    // The file's path, or the server address without its password.
    QString path() const { return m_path; }
    // The engine's SQL, which the dialect is translated to.
    dialect::Target target() const { return m_target; }
    bool isPostgres() const { return m_target == dialect::Target::Postgres; }
    // A statement of the program's dialect in this engine's SQL.
    QString translate(const QString &statement) const { return dialect::translate(statement, m_target); }
    bool isOpen() const;
    void close();

    // The first column of every row of a query, as whole numbers: the keys of a table's rows.
    // A million keys come in tens of milliseconds (straight from the engine on SQLite, without
    // Qt's per-row conversions). Throws DbError.
    QVector<qint64> readKeys(const QString &sql, const QVariantList &values = {});

    // Prepares and runs a query on this connection; throws DbError on failure.
    QSqlQuery run(const QString &sqliteSql, const QVariantList &values = {}, bool forwardOnly = true);

    // While it lives, commits on this connection do not wait for the disk: a power cut can take
    // the last of them back (whole, never half), and the next synced commit syncs them too.
    // Only for a run of writes that goes on from where it stood after a stop (the euro pass);
    // every other commit, a register's sale line first, is synced before it is answered.
    class UnsyncedCommits {
    public:
        explicit UnsyncedCommits(Database &db);   // throws DbError
        ~UnsyncedCommits();
        UnsyncedCommits(const UnsyncedCommits &) = delete;
        UnsyncedCommits &operator=(const UnsyncedCommits &) = delete;

    private:
        Database &m_db;
    };

private:
    Database(const QString &path, const QString &connectionName, dialect::Target target = dialect::Target::Sqlite);
    static std::unique_ptr<Database> openServer(const QString &address);
    static std::unique_ptr<Database> createServerUncommitted(const QString &address, bool withConfiguration);
    // Runs a statement with bound values on a statement prepared once for its text.
    void runPrepared(const QString &sql, const QVariantList &values);
    void runAllOnFile(const QVector<Statement> &statements);
    static constexpr int kPreparedKept = 32;
    QHash<QString, QSqlQuery> m_prepared;
    std::unique_ptr<pipeline::PreparedOnServer> m_preparedOnServer;   // runAll's, on a server
    mutable std::unique_ptr<pipeline::Sent> m_sent;   // sendAll's, not yet answered
    mutable Settled m_settled;
    void buildRunningTotals(const Progress &progress);
    QString m_path;
    dialect::Target m_target = dialect::Target::Sqlite;
    QString m_connectionName;
    bool m_inTransaction = false;
    WriteProblem m_writeProblem = WriteProblem::None;
    bool m_readOnlyOpen = false;
    QElapsedTimer m_sinceFailedReconnect;   // since the last attempt to connect again, when it failed
    struct Reconnection;
    std::unique_ptr<Reconnection> m_reconnection;   // an attempt to connect again, under way
    QString m_serverAddress;   // the server's network address as last connected (no name to look up again)
    bool reconnect();
    void noteServerAddress();
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    mutable std::unique_ptr<ServerWatch> m_watch;
    // Which time limits the server session has: its usual ones, or a bound's.
    enum class Limits { Usual, Bounded };
    mutable Limits m_limits = Limits::Usual;
    void matchLimits(bool bounded) const;
    // Runs a call on the server under the bound in force (see Bound).
    template <typename Call>
    decltype(auto) onServer(Call &&call) const;
    void setFileWaitBound(bool on);
    static int waitWithinBound(void *database, int count);
    bool m_schemaCurrent = true;
    bool m_runningTotals = false;
};

} // namespace mercalo
