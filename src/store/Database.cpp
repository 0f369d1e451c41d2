#include "store/Database.h"

#include "store/Dialect.h"
#include "store/Schema.h"
#include "store/ServerPipeline.h"
#include "store/ServerWatch.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>
#include <QUrlQuery>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

namespace mercalo {

namespace {

QAtomicInt connectionCounter;

QString engineText(const QSqlError &e)
{
    QString t = e.databaseText();
    if (t.isEmpty()) t = e.text();
    return t.trimmed();
}

// SHARE ROW EXCLUSIVE conflicts with itself and with every insert, update and delete on the
// table, not with reads: the other PC's numbering writer waits until this transaction ends,
// then reads the max with this one's rows in it.
QString numberingLock(const QString &table) { return QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table); }

// Null as the drivers take a bound value: a QVariant holding a null text, date or bytes too.
bool isNullValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull()) return true;
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString().isNull();
    case QMetaType::QByteArray: return v.toByteArray().isNull();
    case QMetaType::QDate: return v.toDate().isNull();
    case QMetaType::QDateTime: return v.toDateTime().isNull();
    case QMetaType::QTime: return v.toTime().isNull();
    default: return false;
    }
}

// A statement's `?` replaced by its values as the server's driver writes them (quoted, escaped);
// a `?` inside quotes stays.
QString withLiterals(const QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    return pipeline::replaceParameters(sql, [&](int n) {
        if (n >= values.size()) return QStringLiteral("?");
        const QVariant &v = values[n];
        QSqlField field(QString(), v.metaType());
        if (isNullValue(v)) field.clear(); else field.setValue(v);
        return db.driver()->formatValue(field);
    });
}

bool serverTransient(const QSqlError &e) { return DbError::isTransientServerState(e.nativeErrorCode()); }

// The engine's refusal as the store reports it. SQLite's error numbers tell what can be tried
// again; PostgreSQL's codes are SQLSTATE texts.
DbError engineError(const QSqlError &e, bool postgres)
{
    if (postgres) return DbError(engineText(e), 0, serverTransient(e));
    return DbError(engineText(e), e.nativeErrorCode().toInt());
}

QString newConnectionName() { return QStringLiteral("mercalo_%1").arg(connectionCounter.fetchAndAddRelaxed(1)); }

constexpr const char *kSyncedCommits = "FULL";

// What every connection to a server is set to when it opens.
void applyServerSettings(QSqlDatabase &db)
{
    // The dialect's texts: backslashes in a text are plain characters, as on SQLite.
    QSqlQuery(db).exec(QStringLiteral("SET standard_conforming_strings = on"));
    // A lock held by another PC is waited for as long as SQLite waits for its file's (the busy
    // timeout), then the statement is refused as one that may be tried again. A register's tick
    // waits far less (Database::Bound).
    QSqlQuery(db).exec(QStringLiteral("SET lock_timeout = %1").arg(Database::kLockWaitMs));
}

// The connection's own guard against a server that stops answering, for every call of the
// program: the kernel gives the connection up when what was sent stays unacknowledged for two
// seconds, or when an idle server stays silent to a few probes (about ten seconds). A register's
// tick is bounded more tightly still (Database::Bound). An address may set them otherwise.
const QStringList serverConnectionGuards{
    QStringLiteral("keepalives=1"), QStringLiteral("keepalives_idle=5"), QStringLiteral("keepalives_interval=2"),
    QStringLiteral("keepalives_count=3"), QStringLiteral("tcp_user_timeout=2000")};

const QString noAnswerInTime = QStringLiteral("El servidor de la base de datos no ha contestado a tiempo.");

// "key='value'" for a libpq connection string.
QByteArray connectionPair(const QString &key, const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return (key + QStringLiteral("='") + v + QStringLiteral("' ")).toUtf8();
}

void applyPragmas(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    // Every committed sale line is on disk before the register gets its answer.
    q.exec(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(kSyncedCommits)));
    q.exec(QStringLiteral("PRAGMA case_sensitive_like = OFF"));
    q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
}

// A file of an older version of the program gets what this version adds, all in one
// transaction. Returns the engine's text when the file refused it (the file is as it was).
QString upgradeConnection(QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return engineText(q.lastError());
    const QStringList statements = schema::upgradeStatements(q.value(0).toInt());
    q.finish();
    if (statements.isEmpty())
        return QString();
    if (!db.transaction())
        return engineText(db.lastError());
    for (const QString &s : statements) {
        if (!q.exec(s)) {
            // A column the file already has (added by hand or by a version in between) is fine.
            if (s.startsWith(QLatin1String("ALTER TABLE")) && engineText(q.lastError()).contains(QLatin1String("duplicate column")))
                continue;
            const QString error = engineText(q.lastError());
            q.finish();
            db.rollback();
            return error;
        }
    }
    if (!db.commit()) {
        const QString error = engineText(db.lastError());
        db.rollback();
        return error;
    }
    return QString();
}

// A server database of an older version gets what this version adds, in one transaction. The
// mark row is locked first: of several PCs starting at once, one brings the database up to date
// and the others find it done. Returns the engine's text when it was refused (nothing changed).
QString upgradeServer(QSqlDatabase &db)
{
    if (!db.transaction())
        return engineText(db.lastError());
    QSqlQuery q(db);
    auto fail = [&] {
        const QString error = engineText(q.lastError());
        q.finish();
        db.rollback();
        return error;
    };
    // The other PCs' running programs may hold the totals' rows for a moment.
    if (!q.exec(QStringLiteral("SET LOCAL lock_timeout = '60s'"))) return fail();
    if (!q.exec(QStringLiteral("SELECT versione FROM %1 FOR UPDATE").arg(QLatin1String(schema::postgresMarkTable))) || !q.next())
        return fail();
    const QStringList statements = schema::postgresUpgradeStatements(q.value(0).toInt());
    for (const QString &s : statements)
        if (!q.exec(s)) return fail();
    q.finish();
    if (!db.commit()) {
        const QString error = engineText(db.lastError());
        db.rollback();
        return error;
    }
    return QString();
}

bool schemaNeedsUpgrade(QSqlDatabase &db)
{
    QSqlQuery q(db);
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() && !schema::upgradeStatements(q.value(0).toInt()).isEmpty();
}

// A file or folder that cannot be written is opened read-only and unchanging: no log, no
// shared-memory file, nothing written next to it.
void configure(QSqlDatabase &db, const QString &path, bool readOnly)
{
    if (readOnly) {
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?immutable=1"));
    } else {
        db.setConnectOptions(QString());
        db.setDatabaseName(path);
    }
}

} // namespace

Database::WriteProblem Database::writeProblemOf(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // access() answers for the user the program runs as, and also for a read-only mount.
    if (::access(folder.constData(), W_OK) != 0) return WriteProblem::ReadOnlyFolder;
    if (::access(file.constData(), W_OK) != 0) return WriteProblem::ReadOnlyFile;
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < kDiskFullBytes)
        return WriteProblem::DiskFull;
    return WriteProblem::None;
}

QString Database::writeProblemText() const
{
    const QString keep = QStringLiteral("\nLas cajas siguen atendidas: las ventas se guardan aparte y se registran en cuanto "
                                        "se pueda escribir.");
    switch (m_writeProblem) {
    case WriteProblem::ReadOnlyFile:
        return QStringLiteral("No se puede escribir en la base de datos %1: el archivo es de solo lectura.").arg(m_path) + keep;
    case WriteProblem::ReadOnlyFolder:
        return QStringLiteral("No se puede escribir en la carpeta %1: es de solo lectura.").arg(QFileInfo(m_path).absolutePath())
               + keep;
    case WriteProblem::DiskFull:
        return QStringLiteral("Disco lleno: no queda espacio para la base de datos %1.").arg(m_path) + keep;
    case WriteProblem::None:
        break;
    }
    return QString();
}

bool Database::reopenIfWritable()
{
    if (!m_readOnlyOpen) return false;
    const WriteProblem now = writeProblemOf(m_path);
    if (now != WriteProblem::None) return false;
    m_prepared.clear();
    QSqlDatabase db = connection();
    db.close();
    configure(db, m_path, false);
    if (!db.open()) {
        configure(db, m_path, true);
        db.open();
        return false;
    }
    applyPragmas(db);
    m_readOnlyOpen = false;
    m_writeProblem = now;
    return true;
}

// An attempt to connect to the server again, made without waiting: libpq's own asynchronous
// connection, looked at for a moment by each call. Only once it has reached the server, which
// answered and let it in, is the program's connection opened again.
struct Database::Reconnection {
    PGconn *conn = nullptr;
    PostgresPollingStatusType last = PGRES_POLLING_WRITING;
    QElapsedTimer age;

    enum Outcome { UnderWay, Connected, Failed };

    explicit Reconnection(const QByteArray &conninfo) : conn(PQconnectStart(conninfo.constData())) { age.start(); }
    ~Reconnection()
    {
        if (conn) PQfinish(conn);
    }

    Outcome advance(int waitMs)
    {
        if (!conn || PQstatus(conn) == CONNECTION_BAD) return Failed;
        const QDeadlineTimer until(waitMs, Qt::PreciseTimer);
        for (;;) {
            pollfd p{PQsocket(conn), short(last == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
            if (p.fd < 0) return Failed;
            const int ready = ::poll(&p, 1, int(std::max<qint64>(0, until.remainingTime())));
            if (ready == 0) return UnderWay;
            if (ready < 0) {
                if (errno == EINTR) continue;
                return Failed;
            }
            last = PQconnectPoll(conn);
            if (last == PGRES_POLLING_OK) return Connected;
            if (last == PGRES_POLLING_FAILED) return Failed;
        }
    }
};

namespace {

// How long a call looks at an attempt under way, and when an attempt that never ends is given up
// and made again.
constexpr int kReconnectLookMs = 100;
constexpr qint64 kReconnectGiveUpMs = 5000;
constexpr qint64 kRetryAfterFailureMs = 5000;
// Outside a bound, how long the server has to answer the question whether it answers.
constexpr int kReachableWithinMs = 1000;
// On a file, how long before the deadline a wait for the write lock ends (time to keep the write
// and answer).
constexpr qint64 kFileWaitMarginMs = 100;

} // namespace

QSqlDatabase Database::connection() const
{
    if (m_sent) settle();
    if (m_limits != Limits::Usual && m_deadline.isForever()) {
        try {
            matchLimits(false);
        } catch (const DbError &) {
            // A connection that refuses even this is gone: a new one has the usual limits.
        }
    }
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::matchLimits(bool bounded) const
{
    const Limits want = bounded ? Limits::Bounded : Limits::Usual;
    if (m_limits == want || !isPostgres()) return;
    PGconn *conn = pipeline::handleOf(QSqlDatabase::database(m_connectionName, false));
    // Inside a transaction a setting would go with its rollback: set between transactions only.
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE) return;
    const QByteArray sql = bounded ? QByteArray("SET statement_timeout = ") + QByteArray::number(kBoundStatementMs)
                                         + "; SET lock_timeout = " + QByteArray::number(kBoundLockMs)
                                   : QByteArray("SET statement_timeout TO DEFAULT; SET lock_timeout = ") + QByteArray::number(kLockWaitMs);
    PGresult *r = PQexec(conn, sql.constData());
    const bool done = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!done) {
        QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        if (text.isEmpty()) text = QStringLiteral("Sin conexion con el servidor");
        throw DbError(text, 0, true);
    }
    m_limits = want;
}

template <typename Call>
decltype(auto) Database::onServer(Call &&call) const
{
    if (!isPostgres()) return call();
    PGconn *conn = pipeline::handleOf(QSqlDatabase::database(m_connectionName, false));
    const bool bounded = !m_deadline.isForever();
    const bool live = conn && PQstatus(conn) == CONNECTION_OK && PQsocket(conn) >= 0;
    if (bounded && m_deadline.hasExpired()) {
        // Too late to ask; a transaction left open would keep its locks on a live server: the
        // connection is cut, and the server undoes it.
        if (live && PQtransactionStatus(conn) != PQTRANS_IDLE) ::shutdown(PQsocket(conn), SHUT_RDWR);
        throw DbError::deadline(noAnswerInTime);
    }
    struct Watching {
        ServerWatch *watch = nullptr;
        bool cut = false;
        bool end()
        {
            if (watch) cut = watch->disarm();
            watch = nullptr;
            return cut;
        }
        ~Watching() { end(); }
    } watching;
    if (bounded && live) {
        if (!m_watch) m_watch = std::make_unique<ServerWatch>();
        m_watch->arm(PQsocket(conn), m_deadline);
        watching.watch = m_watch.get();
    }
    try {
        matchLimits(bounded);
        return call();
    } catch (const DbError &) {
        if (watching.end()) throw DbError::deadline(noAnswerInTime);
        throw;
    }
}

Database::Bound::Bound(Database &db, QDeadlineTimer deadline) : m_db(db), m_outer(db.m_deadline)
{
    if (!m_outer.isForever() && (deadline.isForever() || m_outer.deadlineNSecs() < deadline.deadlineNSecs()))
        deadline = m_outer;
    db.m_deadline = deadline;
    if (m_outer.isForever() && !deadline.isForever()) db.setFileWaitBound(true);
}

Database::Bound::~Bound()
{
    const bool wasBound = !m_db.m_deadline.isForever();
    m_db.m_deadline = m_outer;
    if (m_outer.isForever() && wasBound) m_db.setFileWaitBound(false);
}

int Database::waitWithinBound(void *database, int count)
{
    const auto *db = static_cast<const Database *>(database);
    if (db->m_deadline.remainingTime() <= kFileWaitMarginMs) return 0;   // refused as busy: kept for later
    std::this_thread::sleep_for(std::chrono::milliseconds(count < 10 ? 1 : 5));
    return 1;
}

void Database::setFileWaitBound(bool on)
{
    if (isPostgres() || !QSqlDatabase::contains(m_connectionName)) return;
    const QVariant handle = QSqlDatabase::database(m_connectionName, false).driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    if (!h) return;
    if (on) sqlite3_busy_handler(h, &Database::waitWithinBound, this);
    else sqlite3_busy_timeout(h, kLockWaitMs);
}

bool Database::serverReachable()
{
    settle();   // what was sent is answered (or found lost) before the connection is tried
    if (!isPostgres()) return true;
    if (m_inTransaction) return true;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!m_reconnection && db.isOpen()) {
        std::optional<Bound> own;
        if (m_deadline.isForever()) own.emplace(*this, QDeadlineTimer(kReachableWithinMs, Qt::PreciseTimer));
        try {
            if (onServer([&] { return QSqlQuery(db).exec(QStringLiteral("SELECT 1")); })) return true;
        } catch (const DbError &) {
        }
    }
    return reconnect();
}

bool Database::reconnect()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!m_reconnection) {
        if (m_sinceFailedReconnect.isValid() && m_sinceFailedReconnect.elapsed() < kRetryAfterFailureMs) return false;
        // The same server, database, user and options as the connection that was lost.
        QByteArray conninfo;
        if (!db.hostName().isEmpty()) conninfo += connectionPair(QStringLiteral("host"), db.hostName());
        if (!m_serverAddress.isEmpty()) conninfo += connectionPair(QStringLiteral("hostaddr"), m_serverAddress);
        if (db.port() > 0) conninfo += connectionPair(QStringLiteral("port"), QString::number(db.port()));
        conninfo += connectionPair(QStringLiteral("dbname"), db.databaseName());
        if (!db.userName().isEmpty()) conninfo += connectionPair(QStringLiteral("user"), db.userName());
        if (!db.password().isEmpty()) conninfo += connectionPair(QStringLiteral("password"), db.password());
        for (const QString &option : db.connectOptions().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const qsizetype eq = option.indexOf(QLatin1Char('='));
            if (eq <= 0) continue;
            const QString key = option.left(eq).trimmed();
            if (key != QLatin1String("connect_timeout")) conninfo += connectionPair(key, option.mid(eq + 1).trimmed());
        }
        m_reconnection = std::make_unique<Reconnection>(conninfo);
    }
    const Reconnection::Outcome outcome = m_reconnection->advance(kReconnectLookMs);
    if (outcome == Reconnection::UnderWay && m_reconnection->age.elapsed() < kReconnectGiveUpMs) return false;
    m_reconnection.reset();
    if (outcome != Reconnection::Connected) {
        m_sinceFailedReconnect.start();
        return false;
    }
    // The server answered just now: the program's own connection is opened again.
    // The statements prepared on the lost connection go with it.
    m_prepared.clear();
    m_preparedOnServer.reset();   // a new session has none of them
    db.close();
    // A server out of reach on the network is given two seconds, not the start's ten.
    QString options = db.connectOptions();
    options.replace(QRegularExpression(QStringLiteral("connect_timeout=[0-9]+")), QStringLiteral("connect_timeout=2"));
    db.setConnectOptions(options);
    if (!db.open()) {
        m_sinceFailedReconnect.start();
        return false;
    }
    m_sinceFailedReconnect.invalidate();
    m_limits = Limits::Usual;
    applyServerSettings(db);
    noteServerAddress();
    return true;
}

void Database::noteServerAddress()
{
    PGconn *conn = pipeline::handleOf(QSqlDatabase::database(m_connectionName, false));
    const char *address = conn ? PQhostaddr(conn) : nullptr;
    if (address && *address) m_serverAddress = QString::fromLatin1(address);
}

Database::Database(const QString &path, const QString &connectionName, dialect::Target target)
    : m_path(path), m_connectionName(connectionName), m_target(target)
{
}

bool Database::isServerAddress(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Database::displayLocation(const QString &location)
{
    if (!isServerAddress(location)) return location;
    const QUrl url(location, QUrl::TolerantMode);
    if (!url.isValid()) {
        // Not readable as an address: at least the part before the host, where a password
        // would stand, is left out.
        const int at = int(location.lastIndexOf(QLatin1Char('@')));
        const int scheme = int(location.indexOf(QStringLiteral("://")));
        return at > scheme ? location.left(scheme + 3) + QStringLiteral("...") + location.mid(at) : location;
    }
    return url.toDisplayString(QUrl::RemovePassword);
}

namespace {

const QString serverDriver = QStringLiteral("QPSQL");

// A connection to the database of a postgresql:// address, open; throws DbError naming the
// address without its password.
QSqlDatabase connectServer(const QString &address, const QString &name)
{
    const QString shown = Database::displayLocation(address);
    const QUrl url(address, QUrl::StrictMode);
    const QString dbName = url.path().mid(1);
    if (!url.isValid() || dbName.isEmpty() || dbName.contains(QLatin1Char('/')))
        throw DbError(QStringLiteral("La direccion %1 no es valida: se espera postgresql://[usuario[:contrasena]@]servidor[:puerto]/base_de_datos.")
                          .arg(shown));
    if (!QSqlDatabase::isDriverAvailable(serverDriver))
        throw DbError(QStringLiteral("No se puede abrir %1: falta el controlador PostgreSQL de Qt (paquete libqt6sql6-psql).").arg(shown));
    QSqlDatabase db = QSqlDatabase::addDatabase(serverDriver, name);
    db.setDatabaseName(dbName);
    if (!url.host().isEmpty()) db.setHostName(url.host());
    if (url.port() > 0) db.setPort(url.port());
    if (!url.userName().isEmpty()) db.setUserName(url.userName());
    // Without a password in the address, libpq takes it from ~/.pgpass (or PGPASSWORD).
    if (!url.password().isEmpty()) db.setPassword(url.password());
    QStringList options{QStringLiteral("connect_timeout=10"), QStringLiteral("application_name=mercalo")};
    options << serverConnectionGuards;
    const QUrlQuery query(url);
    for (const auto &item : query.queryItems(QUrl::FullyDecoded))
        if (!item.first.contains(QLatin1Char(';')) && !item.second.contains(QLatin1Char(';')))
            options << item.first + QLatin1Char('=') + item.second;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        QString why = engineText(db.lastError());
        // The driver's text may repeat what it was given; never the password.
        if (!url.password().isEmpty()) why.replace(url.password(), QStringLiteral("***"));
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("No se puede conectar con la base de datos %1: %2").arg(shown, why));
    }
    applyServerSettings(db);
    return db;
}

} // namespace

std::unique_ptr<Database> Database::openServer(const QString &address)
{
    const QString shown = displayLocation(address);
    const QString name = newConnectionName();
    {
        QSqlDatabase db = connectServer(address, name);
        auto refuse = [&](const QString &text) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(text);
        };
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT to_regclass('%1') IS NOT NULL").arg(QLatin1String(schema::postgresMarkTable))) || !q.next())
            refuse(QStringLiteral("No se puede leer %1: %2").arg(shown, engineText(q.lastError())));
        if (!q.value(0).toBool())
            refuse(QStringLiteral("%1 no es una base de datos de Mercalo (no tiene sus tablas). Una base de datos vacia se prepara con "
                                  "mercalo --create-database %1").arg(shown));
        if (!q.exec(QStringLiteral("SELECT application_id, versione FROM %1").arg(QLatin1String(schema::postgresMarkTable))) || !q.next())
            refuse(QStringLiteral("No se puede leer %1: %2").arg(shown, engineText(q.lastError())));
        if (q.value(0).toInt() != schema::applicationId)
            refuse(QStringLiteral("%1 no es una base de datos de Mercalo.").arg(shown));
        const int version = q.value(1).toInt();
        q.finish();
        if (version != schema::schemaVersion && schema::postgresUpgradeStatements(version).isEmpty())
            refuse(QStringLiteral("La base de datos %1 es de otra version de Mercalo (version %2; este programa usa la %3).")
                       .arg(shown).arg(version).arg(schema::schemaVersion));
        if (version != schema::schemaVersion) {
            const QString error = upgradeServer(db);
            if (!error.isEmpty()) refuse(QStringLiteral("No se puede actualizar %1: %2").arg(shown, error));
        }
    }
    std::unique_ptr<Database> opened(new Database(shown, name, dialect::Target::Postgres));
    opened->noteServerAddress();
    QSqlQuery q = opened->run(QStringLiteral("SELECT count(*) FROM totali_generali"));
    opened->m_runningTotals = q.next() && q.value(0).toInt() > 0;
    return opened;
}

std::unique_ptr<Database> Database::createServerUncommitted(const QString &address, bool withConfiguration)
{
    const QString shown = displayLocation(address);
    const QString name = newConnectionName();
    QString error;
    {
        QSqlDatabase db = connectServer(address, name);
        QSqlQuery q(db);
        // Only into an empty database: a shop's tables, or anyone else's, are never written over.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'v', 'm', 'p', 'f')"))
            || !q.next())
            error = engineText(q.lastError());
        else if (q.value(0).toInt() > 0)
            error = QStringLiteral("ya tiene tablas: no se sobrescribe");
        if (error.isEmpty()) {
            if (!db.transaction()) error = engineText(db.lastError());
            QStringList statements = schema::postgresCreateStatements();
            if (withConfiguration) statements << schema::configurationRowStatement();
            for (const QString &s : statements) {
                if (!error.isEmpty()) break;
                if (!q.exec(s)) error = engineText(q.lastError());
            }
            if (!error.isEmpty()) db.rollback();
        }
        q = QSqlQuery();
        if (!error.isEmpty()) db.close();
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        throw DbError(QStringLiteral("No se puede crear la tienda en %1: %2").arg(shown, error));
    }
    std::unique_ptr<Database> created(new Database(shown, name, dialect::Target::Postgres));
    created->m_inTransaction = true;
    created->m_runningTotals = true;
    return created;
}

std::unique_ptr<Database> Database::open(const QString &path, const Progress &progress)
{
    if (isServerAddress(path))
        return openServer(path);
    QFile f(path);
    if (!f.exists())
        throw DbError(QStringLiteral("La base de datos %1 no existe.").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("No se puede leer %1: %2").arg(path, f.errorString()));
    // What the file is, read from its header without opening it: opening a database merges its
    // write-ahead log, which would change a file that is not ours.
    const QByteArray header = f.read(100);
    const qint64 fileSize = f.size();
    f.close();
    const bool sqlite = header.startsWith(QByteArray("SQLite format 3\0", 16));
    if (fileSize == 0 || (sqlite && header.size() < 100))
        throw DbError(QStringLiteral("%1 es un archivo dañado (vacio o cortado): no se puede abrir. "
                                     "El archivo no ha sido modificado.").arg(path));
    if (!sqlite)
        throw DbError(QStringLiteral("%1 no es una base de datos de Mercalo (formato desconocido). "
                                     "El archivo no ha sido modificado.").arg(path));
    auto be32 = [&header](int at) {
        return quint32(quint8(header[at])) << 24 | quint32(quint8(header[at + 1])) << 16 | quint32(quint8(header[at + 2])) << 8
               | quint32(quint8(header[at + 3]));
    };
    if (qint32(be32(68)) != schema::applicationId)
        throw DbError(QStringLiteral("%1 no es una base de datos de Mercalo. El archivo no ha sido modificado.").arg(path));
    // Pages the header counts that the file does not hold: cut short (a copy that stopped, a
    // full disk). Not while a log lies beside it: a checkpoint stopped half-way (a power cut)
    // leaves the same picture, and opening the file finishes it from the log.
    const bool logBeside = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    const quint32 pageSize = (quint32(quint8(header[16])) << 8 | quint8(header[17])) == 1
                                 ? 65536u : (quint32(quint8(header[16])) << 8 | quint8(header[17]));
    if (!logBeside && be32(92) == be32(24) && qint64(be32(28)) * pageSize > fileSize)
        throw DbError(QStringLiteral("%1 es un archivo dañado (cortado: le faltan datos): no se puede abrir. "
                                     "El archivo no ha sido modificado.").arg(path));

    const WriteProblem problem = writeProblemOf(path);
    // A full disk cannot even take the log's shared-memory file: read-only too, until it has room.
    const bool readOnly = problem != WriteProblem::None;
    const QString name = newConnectionName();
    bool schemaCurrent = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        configure(db, path, readOnly);
        auto refuse = [&](const QString &text) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DbError(text);
        };
        if (!db.open())
            refuse(QStringLiteral("No se puede abrir %1: %2").arg(path, engineText(db.lastError())));
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next()) {
                const QString error = engineText(q.lastError());
                const bool damaged = error.contains(QLatin1String("malformed")) || error.contains(QLatin1String("not a database"));
                refuse(damaged ? QStringLiteral("%1 es un archivo dañado: %2. El archivo no ha sido modificado.").arg(path, error)
                               : QStringLiteral("No se puede leer %1: %2").arg(path, error));
            }
        }
        if (!readOnly) applyPragmas(db);
        if (readOnly) {
            schemaCurrent = !schemaNeedsUpgrade(db);
        } else {
            const QString upgradeError = upgradeConnection(db);
            if (!upgradeError.isEmpty()) {
                // A full disk: the file starts as it is and gets this version's columns once it
                // can take them; anything else stops the start.
                if (!DbError(upgradeError).isTransient())
                    refuse(QStringLiteral("No se puede actualizar %1: %2").arg(path, upgradeError));
                schemaCurrent = false;
            }
        }
    }
    std::unique_ptr<Database> opened(new Database(path, name));
    opened->m_writeProblem = problem;
    opened->m_readOnlyOpen = readOnly;
    opened->m_schemaCurrent = schemaCurrent;
    // The running totals of a file that has never had them (a file of an older version, just
    // brought up to date) are filled from its rows once. A file that cannot take that now is
    // read as it is, its sums then taken from the rows, and filled at a later start.
    auto totalsFilled = [&opened] {
        QSqlQuery q = opened->run(QStringLiteral("SELECT count(*) FROM totali_generali"));
        return q.next() && q.value(0).toInt() > 0;
    };
    try {
        if (!totalsFilled()) opened->rebuildRunningTotals(progress);
        opened->m_runningTotals = totalsFilled();
    } catch (const DbError &) {
        opened->m_runningTotals = false;
    }
    return opened;
}

void Database::rebuildRunningTotals(const Progress &progress)
{
    beginTransaction();
    try {
        buildRunningTotals(progress);
        commit();
    } catch (const DbError &) {
        try { rollback(); } catch (const DbError &) {}
        throw;
    }
}

void Database::buildRunningTotals(const Progress &progress)
{
    // Slices of about a year of sales each, and twenty ranges of article codes.
    auto years = [this](const QString &table) {
        schema::Bounds b;
        QSqlQuery q = run(QStringLiteral("SELECT (SELECT min(data) FROM %1), (SELECT max(data) FROM %1)").arg(table));
        if (!q.next()) return b;
        bool ok1 = false, ok2 = false;
        const int first = q.value(0).toString().left(4).toInt(&ok1), last = q.value(1).toString().left(4).toInt(&ok2);
        if (ok1 && ok2 && last - first < 200)
            for (int y = first + 1; y <= last; ++y) b << QStringLiteral("%1-01-01").arg(y, 4, 10, QLatin1Char('0'));
        return b;
    };
    auto articles = [this](const QString &table) {
        schema::Bounds b;
        QSqlQuery q = run(QStringLiteral("SELECT (SELECT min(cod_art) FROM %1 WHERE cod_art IS NOT NULL), "
                                         "(SELECT max(cod_art) FROM %1 WHERE cod_art < 1e300)").arg(table));
        if (!q.next() || q.value(0).isNull() || q.value(1).isNull()) return b;
        const double first = q.value(0).toDouble(), last = q.value(1).toDouble();
        if (!(last > first)) return b;
        for (int i = 1; i < 20; ++i) b << std::floor(first + (last - first) * i / 20);
        return b;
    };
    const QList<schema::TotalsBuildStep> steps = schema::runningTotalsBuild(
        years(QStringLiteral("scontrino")), years(QStringLiteral("acquisti")), articles(QStringLiteral("scontrino")),
        articles(QStringLiteral("acquisti")));
    int done = 0;
    if (progress) progress(0, int(steps.size()));
    for (const schema::TotalsBuildStep &step : steps) {
        run(step.sql, step.values);
        if (progress) progress(++done, int(steps.size()));
    }
}

void Database::create(const QString &path)
{
    std::unique_ptr<Database> created = createUncommitted(path, true);
    try {
        created->commit();
    } catch (const DbError &e) {
        created->close();
        if (!created->isPostgres()) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
        throw DbError((created->isPostgres() ? QStringLiteral("No se puede crear la tienda en %1: %2")
                                             : QStringLiteral("No se puede crear %1: %2")).arg(displayLocation(path), e.text()));
    }
    if (!created->isPostgres()) {
        // The shop's files keep their log beside them (set again at every opening).
        try {
            created->executeNative(QStringLiteral("PRAGMA journal_mode = WAL"));
        } catch (const DbError &) {
        }
    }
}

std::unique_ptr<Database> Database::createUncommitted(const QString &path, bool withConfiguration)
{
    if (isServerAddress(path))
        return createServerUncommitted(path, withConfiguration);
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("%1 ya existe: no se sobrescribe.").arg(path));
    const QString name = newConnectionName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            error = engineText(db.lastError());
        } else {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
            q.exec(QStringLiteral("PRAGMA case_sensitive_like = OFF"));
            q.exec(QStringLiteral("PRAGMA cache_size = -65536"));
            // Filled in one transaction with a rollback journal: the new file's pages are written
            // once (a log would take them all twice).
            if (!db.transaction()) error = engineText(db.lastError());
            QStringList statements = schema::createStatements();
            if (withConfiguration) statements << schema::configurationRowStatement();
            for (const QString &s : statements) {
                if (!error.isEmpty()) break;
                if (!q.exec(s)) error = engineText(q.lastError()) + QStringLiteral(" [") + s + QLatin1Char(']');
            }
            if (!error.isEmpty()) db.rollback();
            q = QSqlQuery();
            if (!error.isEmpty()) db.close();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        throw DbError(QStringLiteral("No se puede crear %1: %2").arg(path, error));
    }
    std::unique_ptr<Database> created(new Database(path, name));
    created->m_inTransaction = true;
    created->m_runningTotals = true;
    return created;
}

void Database::upgradeSchema()
{
    if (m_schemaCurrent) return;
    m_prepared.clear();
    QSqlDatabase db = connection();
    const QString error = upgradeConnection(db);
    if (!error.isEmpty())
        throw DbError(error);
    m_schemaCurrent = true;
}

std::unique_ptr<Database> Database::openReadView() const
{
    const QString name = newConnectionName();
    QString error;
    if (isPostgres()) {
        // A second connection to the same server (the same address, kept by the driver) in one
        // transaction that only reads, all of it at one moment.
        {
            QSqlDatabase db = QSqlDatabase::cloneDatabase(connection(), name);
            if (!db.open()) {
                error = engineText(db.lastError());
            } else {
                QSqlQuery q(db);
                if (!q.exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")) || !q.exec(QStringLiteral("SELECT 1")))
                    error = engineText(q.lastError());
            }
            if (!error.isEmpty()) db.close();
        }
        if (!error.isEmpty()) {
            QSqlDatabase::removeDatabase(name);
            throw DbError(QStringLiteral("No se puede leer %1: %2").arg(m_path, error));
        }
        std::unique_ptr<Database> view(new Database(m_path, name, m_target));
        view->m_inTransaction = true;   // closing ends the read
        view->m_runningTotals = m_runningTotals;
        return view;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Read-only but not immutable: the view takes its read lock like any reader, so the
        // pages it reads are never changed under it by a checkpoint.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(m_path);
        bool open = db.open();
        if (!open && m_readOnlyOpen) {
            // A file opened unchanging (read-only folder, full disk): read it the same way.
            configure(db, m_path, true);
            open = db.open();
        }
        if (open) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA busy_timeout = 3000"));
            q.exec(QStringLiteral("PRAGMA case_sensitive_like = OFF"));
            // The moment is fixed by the first read inside the transaction.
            if (!db.transaction())
                error = engineText(db.lastError());
            else if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) || !q.next())
                error = engineText(q.lastError());
        } else {
            error = engineText(db.lastError());
        }
        if (!error.isEmpty() || !open) {
            if (error.isEmpty()) error = QStringLiteral("No se puede abrir %1").arg(m_path);
            db.close();
        }
    }
    if (!error.isEmpty()) {
        QSqlDatabase::removeDatabase(name);
        throw DbError(error);
    }
    std::unique_ptr<Database> view(new Database(m_path, name));
    view->m_readOnlyOpen = true;
    view->m_inTransaction = true;   // closing ends the read
    view->m_writeProblem = m_writeProblem;
    view->m_schemaCurrent = m_schemaCurrent;
    view->m_runningTotals = m_runningTotals;
    return view;
}

Database::~Database()
{
    close();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_connectionName) && connection().isOpen();
}

void Database::close()
{
    settle();
    m_prepared.clear();
    m_preparedOnServer.reset();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = connection();
        if (db.isOpen()) {
            if (m_inTransaction) db.rollback();
            m_inTransaction = false;
            // The write-ahead log goes back into the file, so solvara.mdb alone is the whole
            // shop (a copy of it taken after the stop misses nothing). Closing the last
            // connection then removes the log files. Passive: it never waits for, nor holds up,
            // another program working on the same file.
            if (!isPostgres()) QSqlQuery(db).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlQuery Database::run(const QString &sqliteSql, const QVariantList &values, bool forwardOnly)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    QSqlQuery q(db);
    // The PostgreSQL driver reads a forward-only result row by row from the connection, and
    // loses the rest of it when another statement runs meanwhile (a loop over rows that reads
    // or writes as it goes): there, every result is read whole.
    q.setForwardOnly(forwardOnly && !isPostgres());
    if (isPostgres()) {
        // One round trip to the server: the driver prepares a statement with values in three
        // (prepare, execute, deallocate), and sends the values as literals all the same. They
        // go in here as the driver writes them.
        const QString sql = values.isEmpty() ? sqliteSql : withLiterals(db, sqliteSql, values);
        onServer([&] {
            if (!q.exec(sql)) throw engineError(q.lastError(), isPostgres());
        });
        return q;
    }
    if (!q.prepare(sqliteSql))
        throw engineError(q.lastError(), isPostgres());
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        throw engineError(q.lastError(), isPostgres());
    return q;
}

QVector<qint64> Database::readKeys(const QString &sql, const QVariantList &values)
{
    QVector<qint64> keys;
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    const QVariant handle = db.driver()->handle();
    if (values.isEmpty() && handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
        sqlite3_stmt *s = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &s, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(s)) == SQLITE_ROW)
                keys.append(sqlite3_column_int64(s, 0));
        const QString error = QString::fromUtf8(sqlite3_errmsg(h));
        const int code = sqlite3_extended_errcode(h);
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE)
            throw DbError(error, code);
        return keys;
    }
    QSqlQuery q = run(sql, values);
    while (q.next()) keys.append(q.value(0).toLongLong());
    return keys;
}

void Database::execute(const QString &statement)
{
    const QString sql = translate(statement);
    // A row insert runs on a statement prepared once for its form: preparing it compiles the
    // table's triggers as well, which costs more than the insert itself.
    if (const auto bound = dialect::bindInsertValues(sql)) {
        runPrepared(bound->sql, bound->values);
        return;
    }
    run(sql);
}

void Database::runPrepared(const QString &sql, const QVariantList &values)
{
    QSqlDatabase db = connection();
    if (!db.isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    onServer([&] {
        auto it = m_prepared.find(sql);
        if (it == m_prepared.end()) {
            if (m_prepared.size() >= kPreparedKept) m_prepared.clear();
            QSqlQuery q(db);
            if (!q.prepare(sql))
                throw engineError(q.lastError(), isPostgres());
            it = m_prepared.insert(sql, q);
        }
        QSqlQuery &q = it.value();
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        const bool ok = q.exec();
        const QSqlError error = q.lastError();
        q.finish();   // reset, so it holds no lock between two rows
        if (!ok)
            throw engineError(error, isPostgres());
    });
}

void Database::executeNative(const QString &sql, const QVariantList &values)
{
    run(sql, values);
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &source, RecordsetType type)
{
    std::unique_ptr<Recordset> rs(new Recordset(*this, source, type));
    rs->load();
    return rs;
}

QVariant Database::firstField(const QString &statement)
{
    QSqlQuery q = run(translate(statement));
    if (!q.next())
        return QVariant();
    return q.value(0);
}

void Database::beginTransaction()
{
    if (m_inTransaction)
        throw DbError(QStringLiteral("Ya hay una transaccion abierta."));
    QSqlDatabase db = connection();
    if (!isPostgres() && !m_readOnlyOpen) {
        // IMMEDIATE: the transaction holds the file's write lock from its first statement, so
        // what it reads (a max + 1 above all) no other program can change before it commits. A
        // deferred one would read, then fail at its first write once another program had
        // written meanwhile. Another writer waits for it (busy_timeout), readers never do.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw engineError(q.lastError(), false);
    } else {
        onServer([&] {
            if (!db.transaction()) throw engineError(db.lastError(), isPostgres());
        });
    }
    m_inTransaction = true;
}

void Database::lockForNumbering(const QStringList &tables)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("Numeracion fuera de una transaccion."));
    // SQLite: the IMMEDIATE transaction already holds the only write lock of the file.
    if (!isPostgres())
        return;
    for (const QString &table : tables)
        run(numberingLock(table));
}

void Database::runAll(const QVector<Statement> &statements, const QStringList &numberingTables)
{
    if (!isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    if (isPostgres()) {
        QVector<Statement> all;
        all.reserve(numberingTables.size() + statements.size());
        for (const QString &table : numberingTables) all.append({numberingLock(table), {}});
        all.append(statements);
        if (!m_preparedOnServer) m_preparedOnServer = std::make_unique<pipeline::PreparedOnServer>();
        PGconn *conn = pipeline::handleOf(connection());
        onServer([&] { pipeline::run(conn, all, *m_preparedOnServer); });
        return;
    }
    runAllOnFile(statements);
}

void Database::sendAll(const QVector<Statement> &statements, const QStringList &numberingTables, Settled settled)
{
    if (!isPostgres() || m_inTransaction) {
        try {
            runAll(statements, numberingTables);
        } catch (const DbError &e) {
            if (settled) settled(&e);
            return;
        }
        if (settled) settled(nullptr);
        return;
    }
    if (!isOpen())
        throw DbError(QStringLiteral("La base de datos no esta abierta."));
    QVector<Statement> all;
    for (const QString &table : numberingTables) all.append({numberingLock(table), {}});
    all.append(statements);
    if (!m_preparedOnServer) m_preparedOnServer = std::make_unique<pipeline::PreparedOnServer>();
    // connection() above read the answers to what was sent before.
    PGconn *conn = pipeline::handleOf(connection());
    m_sent = std::make_unique<pipeline::Sent>(onServer([&] { return pipeline::send(conn, all, *m_preparedOnServer); }));
    m_settled = std::move(settled);
}

void Database::commitSent(const QVector<Statement> &statements, Settled settled)
{
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No hay una transaccion abierta."));
    if (!isPostgres()) {
        try {
            for (const Statement &s : statements) runPrepared(s.sql, s.values);
            commit();
        } catch (const DbError &e) {
            try { rollback(); } catch (const DbError &) {}
            if (settled) settled(&e);
            return;
        }
        if (settled) settled(nullptr);
        return;
    }
    if (!m_preparedOnServer) m_preparedOnServer = std::make_unique<pipeline::PreparedOnServer>();
    PGconn *conn = pipeline::handleOf(connection());
    m_inTransaction = false;   // ended by the COMMIT sent, or by the rollback after a refusal
    try {
        m_sent = std::make_unique<pipeline::Sent>(onServer([&] { return pipeline::send(conn, statements, *m_preparedOnServer, true); }));
    } catch (const DbError &e) {
        try { QSqlDatabase::database(m_connectionName, false).rollback(); } catch (...) {}
        if (settled) settled(&e);
        return;
    }
    m_settled = std::move(settled);
}

void Database::settle() const
{
    if (!m_sent) return;
    // Taken out first: whatever `settled` does with this connection finds nothing pending.
    const std::unique_ptr<pipeline::Sent> sent = std::move(m_sent);
    const Settled settled = std::move(m_settled);
    m_settled = nullptr;
    PGconn *conn = pipeline::handleOf(QSqlDatabase::database(m_connectionName, false));
    try {
        onServer([&] { pipeline::collect(conn, *sent, *m_preparedOnServer); });
    } catch (const DbError &e) {
        if (settled) settled(&e);
        return;
    }
    if (settled) settled(nullptr);
}

void Database::runAllOnFile(const QVector<Statement> &statements)
{
    const bool own = !m_inTransaction;
    if (own) beginTransaction();   // IMMEDIATE: it holds the file's only write lock
    try {
        for (const Statement &s : statements) runPrepared(s.sql, s.values);
        if (own) commit();
    } catch (const DbError &) {
        if (own) {
            try { rollback(); } catch (const DbError &) {}
        }
        throw;
    }
}

void Database::commit()
{
    QSqlDatabase db = connection();
    m_inTransaction = false;
    onServer([&] {
        if (!db.commit()) throw engineError(db.lastError(), isPostgres());
    });
}

void Database::rollback()
{
    QSqlDatabase db = connection();
    m_inTransaction = false;
    onServer([&] {
        if (!db.rollback()) throw DbError(engineText(db.lastError()));
    });
}

Database::UnsyncedCommits::UnsyncedCommits(Database &db)
    : m_db(db)
{
    if (m_db.isPostgres()) m_db.executeNative(QStringLiteral("SET synchronous_commit TO off"));
    else m_db.executeNative(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

Database::UnsyncedCommits::~UnsyncedCommits()
{
    try {
        if (m_db.isPostgres()) m_db.executeNative(QStringLiteral("SET synchronous_commit TO on"));
        else m_db.executeNative(QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(kSyncedCommits)));
    } catch (const DbError &) {
        // A connection that refuses even this is gone: the next one opens with synced commits.
    }
}

} // namespace mercalo
