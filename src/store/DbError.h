#pragma once
#include <QString>
#include <stdexcept>

namespace mercalo {

// The one convention for database failures: every store call that fails throws DbError
// carrying the engine's own text; each call site decides (show a message, skip, go on).
class DbError : public std::runtime_error {
public:
    // `transient`: the engine said so in its own terms (a PostgreSQL server that cannot be
    // reached, is shutting down or has no room), where its codes are not SQLite's numbers.
    explicit DbError(const QString &text, int engineCode = 0, bool transient = false)
        : std::runtime_error(text.toStdString()), m_text(text), m_code(engineCode), m_transient(transient) {}
    // A call on a server cut at its deadline (Database::Bound): the server did not answer in
    // time, and what it was sent may yet be done there. Transient too.
    static DbError deadline(const QString &text)
    {
        DbError e(text, 0, true);
        e.m_deadline = true;
        return e;
    }
    bool isDeadline() const { return m_deadline; }
    const QString &text() const { return m_text; }
    // The engine's own error number (0 when unknown).
    int engineCode() const { return m_code; }
    // True for a refusal that goes away by itself: a read-only file or folder, a full disk, an
    // input/output error, a database locked by another program. Such a write can be tried again.
    bool isTransient() const
    {
        if (m_transient) return true;
        switch (m_code & 0xff) {
        case 5: case 6: case 8: case 10: case 13: case 14: return true;   // busy, locked, readonly, ioerr, full, cantopen
        default: break;
        }
        for (const char *t : {"readonly", "read-only", "disk is full", "disk I/O", "database is locked", "unable to open"})
            if (m_text.contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
        return false;
    }
    // A PostgreSQL refusal, by its SQLSTATE, that goes away by itself: no connection (no answer
    // from the server at all), the server shutting down, no room left on it, a conflict with
    // another PC's transaction, a statement or lock wait past its time limit.
    static bool isTransientServerState(const QString &sqlState)
    {
        if (sqlState.isEmpty()) return true;
        for (const char *cls : {"08", "57P", "57014", "53", "40001", "40P01", "55P03", "25006"})
            if (sqlState.startsWith(QLatin1String(cls))) return true;
        return false;
    }
private:
    QString m_text;
    int m_code = 0;
    bool m_transient = false;
    bool m_deadline = false;
};

} // namespace mercalo
