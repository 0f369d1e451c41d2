#pragma once
// A private PostgreSQL server for a test program: initdb into a temporary folder and pg_ctl on a
// free local port (127.0.0.1, and a socket in the folder), started at its first use and stopped
// and removed when the program ends. Run as the unprivileged user `nobody` when the tests run as
// root (the server refuses to run as root). A fresh empty database per test case.
//
// No test is skipped for want of a server: when it cannot start, start() throws with the reason
// (and the server's log), and the test that wanted it fails with that text.
#include <QString>
#include <QTemporaryDir>
#include <QList>
#include <memory>
#include <stdexcept>

namespace mercalo::test {

class PgServer {
public:
    // The server of this test program, started at the first call. Throws std::runtime_error.
    static PgServer &shared();

    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // A new empty database; returns its postgresql:// address with the user and password.
    QString createDatabase();
    // The address of an existing database on this server, with the password when `withPassword`.
    QString address(const QString &database, bool withPassword = true) const;

    // Runs one statement as the server's owner, connected to `database` (e.g. "postgres" to
    // act on a shop's database from outside it). Throws std::runtime_error.
    void runAsOwner(const QString &database, const QString &statement);
    // Takes no more connections to the database and ends those it has (the server out of reach
    // for the program), or takes them again.
    void shutOut(const QString &database, bool shut);
    // Ends every connection to the database (as a restart of the server would).
    void dropConnections(const QString &database);
    // Stops every process of the server (SIGSTOP), or lets them go on (SIGCONT): a server that
    // hangs with its connections open, answering nothing. Throws std::runtime_error.
    void freeze(bool frozen);

    QString user() const { return m_user; }
    QString password() const { return m_password; }
    int port() const { return m_port; }
    QString folder() const { return m_dir.path(); }

private:
    PgServer() = default;
    void start();
    void stop();
    // Runs one of the server's programs (as `nobody` when we are root); returns its output, throws
    // on failure.
    QString runTool(const QString &tool, const QStringList &arguments, int timeoutMs = 60000) const;

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_user = QStringLiteral("mercalo_test");
    QString m_password;
    int m_port = 0;
    bool m_running = false;
    int m_databases = 0;
    QList<int> m_frozen;   // the processes stopped by freeze()
};

} // namespace mercalo::test
