/*
 * Runs a private PostgreSQL server for a test program and hands out databases on it. shared()
 * builds one PgServer and calls start() once, which finds the server programs, runs initdb into a
 * temporary folder and pg_ctl on a free loopback port. Every server program, including createdb
 * and psql, goes through runTool(), which gives it a fixed environment and drops to `nobody` when
 * the tests run as root. freeze() records the processes it stops in m_frozen; stop() resumes them
 * before shutting the server down, and the destructor calls stop().
 */
#include "support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mercalo::test {

namespace {

// shared() removes exactly this prefix to remember the reason, so the two texts must stay the
// same.
[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(("PostgreSQL test server: " + why).toStdString());
}

// The newest installed server's programs: /usr/lib/postgresql/<version>/bin (Debian's layout),
// or the folder named by MERCALO_PG_BINDIR.
QString findBinDir()
{
    // The variable wins outright; its folder is not checked for pg_ctl or initdb.
    const QString given = qEnvironmentVariable("MERCALO_PG_BINDIR");
    if (!given.isEmpty()) return given;
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    QString best;
    QVersionNumber bestVersion;
    for (const QString &v : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = base.filePath(v + QStringLiteral("/bin"));
        if (!QFile::exists(bin + QStringLiteral("/pg_ctl")) || !QFile::exists(bin + QStringLiteral("/initdb"))) continue;
        // Versions compare numerically: with folders "9.6" and "16", 16 > 9.6, where a string
        // comparison would pick "9.6".
        const QVersionNumber n = QVersionNumber::fromString(v);
        if (best.isEmpty() || n > bestVersion) { best = bin; bestVersion = n; }
    }
    return best;
}

// A local port nobody listens on right now.
int freePort()
{
    // Binding port 0 lets the kernel choose a free port, read back with getsockname; 0 is returned
    // on any failure, which start() treats as fatal.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

QString randomPassword()
{
    static const char chars[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString p;
    // sizeof - 1 leaves out the terminating NUL, so each of the 24 characters comes from the
    // visible table.
    for (int i = 0; i < 24; ++i) p += QLatin1Char(chars[QRandomGenerator::system()->bounded(int(sizeof chars - 1))]);
    return p;
}

bool runningAsRoot() { return ::geteuid() == 0; }

} // namespace

PgServer &PgServer::shared()
{
    static std::unique_ptr<PgServer> server;
    static QString failure;
    // A failed start is remembered, so every later caller fails at once with the same reason
    // instead of running initdb again.
    if (!failure.isEmpty()) fail(failure);
    if (!server) {
        std::unique_ptr<PgServer> s(new PgServer);
        try {
            s->start();
        } catch (const std::exception &e) {
            // The prefix is cut off because fail() adds it again when the reason is rethrown.
            failure = QString::fromStdString(e.what()).mid(QStringLiteral("PostgreSQL test server: ").size());
            throw;
        }
        // The server is kept only after start() succeeds; on failure `s` is destroyed, its stop()
        // does nothing because m_running is false, and the temporary folder goes with it.
        server = std::move(s);
    }
    return *server;
}

PgServer::~PgServer()
{
    stop();
}

QString PgServer::runTool(const QString &tool, const QStringList &arguments, int timeoutMs) const
{
    QProcess p;
    // Error output is merged into the output, so a failure message carries what the tool printed.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the tools' output independent of the locale the test runs in; without
    // PGPASSWORD and PGSERVICE, the caller's environment cannot supply another password or other
    // connection settings.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.remove(QStringLiteral("PGPASSWORD"));
    env.remove(QStringLiteral("PGSERVICE"));
    p.setProcessEnvironment(env);
    const QString program = QDir(m_binDir).filePath(tool);
    if (runningAsRoot()) {
        // The server refuses to run as root: its programs run as `nobody`, which owns the folder.
        const passwd *pw = ::getpwnam("nobody");
        if (!pw) fail(QStringLiteral("the tests run as root and there is no user 'nobody' to run the server as"));
        // setpriv changes the real and effective user and group to nobody's and clears
        // supplementary groups before running the tool.
        p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(pw->pw_uid),
                                                       QStringLiteral("--regid=%1").arg(pw->pw_gid),
                                                       QStringLiteral("--clear-groups"), QStringLiteral("--"), program}
                                               + arguments);
    } else {
        p.start(program, arguments);
    }
    if (!p.waitForStarted(10000)) fail(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()));
    if (!p.waitForFinished(timeoutMs)) {
        // The hung process is killed and reaped before the error is thrown.
        p.kill();
        p.waitForFinished(5000);
        fail(QStringLiteral("%1 did not finish in time").arg(tool));
    }
    const QString output = QString::fromLocal8Bit(p.readAll());
    // A crash counts as a failure as well as a non-zero exit code.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("%1 %2 failed (exit %3):\n%4").arg(tool, arguments.join(QLatin1Char(' '))).arg(p.exitCode()).arg(output));
    return output;
}

void PgServer::start()
{
    m_binDir = findBinDir();
    if (m_binDir.isEmpty())
        fail(QStringLiteral("no server programs under /usr/lib/postgresql/*/bin (package postgresql, see scripts/install-deps)"));
    if (!m_dir.isValid()) fail(QStringLiteral("cannot make a temporary folder: %1").arg(m_dir.errorString()));
    const QString pwFile = m_dir.filePath(QStringLiteral("pw"));
    // initdb reads the password from this file; it is deleted right after initdb, and only
    // m_password keeps it, for address().
    m_password = randomPassword();
    {
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("cannot write %1").arg(pwFile));
        f.write(m_password.toUtf8() + '\n');
    }
    // initdb running as nobody must be able to create the data folder inside the temporary folder
    // and to read the password file.
    if (runningAsRoot()) {
        const passwd *pw = ::getpwnam("nobody");
        if (!pw) fail(QStringLiteral("the tests run as root and there is no user 'nobody' to run the server as"));
        for (const QString &path : {m_dir.path(), pwFile})
            if (::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
                fail(QStringLiteral("cannot hand %1 to the user 'nobody'").arg(path));
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // Local connections (the socket in our folder, which only the server's user can reach) are
    // trusted; the program's own connections come over TCP with the user's password.
    runTool(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), m_user, QStringLiteral("--pwfile=") + pwFile,
                                       QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                                       QStringLiteral("--locale=C"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                       QStringLiteral("--no-sync")},
            120000);
    QFile::remove(pwFile);
    const QString log = m_dir.filePath(QStringLiteral("server.log"));
    QString lastError;
    // Up to five ports are tried, a new one each time; the last error is kept together with the
    // final 4000 bytes of the server log.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = freePort();
        if (m_port == 0) fail(QStringLiteral("no free local port"));
        try {
            // -w waits until the server accepts connections, up to 60 seconds; -k puts the Unix
            // socket in the temporary folder, which createdb and psql reach with -h; the
            // write-safety settings are off because the data is thrown away.
            runTool(QStringLiteral("pg_ctl"),
                    {QStringLiteral("-D"), data, QStringLiteral("-l"), log, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                     QStringLiteral("-o"),
                     QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off "
                                    "-c full_page_writes=off")
                         .arg(m_port)
                         .arg(m_dir.path()),
                     QStringLiteral("start")},
                    90000);
            m_running = true;
        } catch (const std::exception &e) {
            QFile f(log);
            // If the log cannot be opened, readAll() gives nothing and only the tool's error
            // remains.
            f.open(QIODevice::ReadOnly);
            lastError = QString::fromStdString(e.what()) + QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(f.readAll().right(4000));
        }
    }
    if (!m_running) fail(QStringLiteral("the server did not start: %1").arg(lastError));
}

void PgServer::stop()
{
    if (!m_running) return;
    // A server stopped by freeze() could not act on pg_ctl stop, so it is resumed first.
    if (!m_frozen.isEmpty()) freeze(false);
    // Cleared before pg_ctl runs, so a failed stop is not tried again by a later call or by the
    // destructor.
    m_running = false;
    try {
        runTool(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                           QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    } catch (const std::exception &) {
        // The folder goes all the same; a server left behind stops once its folder is gone.
    }
}

QString PgServer::createDatabase()
{
    // A counter per server gives mercalo_1, mercalo_2 and so on, so no two databases share a name.
    const QString name = QStringLiteral("mercalo_%1").arg(++m_databases);
    // A folder given as host means the Unix socket, where local connections are trusted, so no
    // password is needed.
    runTool(QStringLiteral("createdb"), {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                                         QStringLiteral("-U"), m_user, name});
    return address(name);
}

void PgServer::runAsOwner(const QString &database, const QString &statement)
{
    // -X skips psqlrc; ON_ERROR_STOP makes psql exit non-zero on an SQL error, so runTool()
    // throws.
    runTool(QStringLiteral("psql"), {QStringLiteral("-h"), m_dir.path(), QStringLiteral("-p"), QString::number(m_port),
                                     QStringLiteral("-U"), m_user, QStringLiteral("-d"), database, QStringLiteral("-X"),
                                     QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                     QStringLiteral("-c"), statement});
}

void PgServer::shutOut(const QString &database, bool shut)
{
    // The statement runs from the postgres database, so it needs no connection to the database it
    // changes; blocking new connections does not end existing ones, hence dropConnections().
    runAsOwner(QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE \"%1\" WITH ALLOW_CONNECTIONS %2")
                                               .arg(database, shut ? QStringLiteral("false") : QStringLiteral("true")));
    if (shut) dropConnections(database);
}

void PgServer::dropConnections(const QString &database)
{
    // Only sessions on `database` are ended; psql's own session is on postgres and survives.
    runAsOwner(QStringLiteral("postgres"), QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                          "WHERE datname = '%1'").arg(database));
}

void PgServer::freeze(bool frozen)
{
    if (!frozen) {
        for (int pid : std::as_const(m_frozen)) ::kill(pid, SIGCONT);
        m_frozen.clear();
        return;
    }
    // The server's first process (its pid heads postmaster.pid) and every process it started.
    QFile pidFile(m_dir.filePath(QStringLiteral("data/postmaster.pid")));
    if (!pidFile.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(pidFile.fileName()));
    // The first line of postmaster.pid holds the postmaster's pid.
    const int postmaster = QString::fromLatin1(pidFile.readLine()).trimmed().toInt();
    if (postmaster <= 0) fail(QStringLiteral("no process id in %1").arg(pidFile.fileName()));
    QList<int> pids{postmaster};
    // Only direct children of the postmaster, found by the parent pid in /proc/<pid>/stat, are
    // collected.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number) continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid ...": the name may hold blanks, the fields after it do not.
        const QByteArray line = stat.readAll();
        // For "812 (postgres: x) S 800 …", the text after ") " splits into "S", "800", …, so
        // after[1] is the parent pid, 800.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toInt() == postmaster) pids << pid;
    }
    // Only processes that actually received SIGSTOP are recorded, so freeze(false) resumes exactly
    // those.
    for (int pid : std::as_const(pids))
        if (::kill(pid, SIGSTOP) == 0) m_frozen << pid;
}

QString PgServer::address(const QString &database, bool withPassword) const
{
    return QStringLiteral("postgresql://%1%2@127.0.0.1:%3/%4")
        .arg(m_user, withPassword ? QLatin1Char(':') + m_password : QString())
        .arg(m_port)
        .arg(database);
}

} // namespace mercalo::test
