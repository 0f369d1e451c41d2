/*
 * Makes copies of the shop's SQLite file, checks them, and puts one back in place, reporting every
 * failure as Spanish text instead of throwing. OnlineCopy drives SQLite's backup API. A
 * constructor gets a source connection (borrowed or its own), begin() creates the target and the
 * backup object, step() or stepWithin() move pages until Done, and finish() releases it all and
 * deletes the target unless the copy ended well. dailyCopy() chains that copy with syncToDisk(),
 * checkCopy() and a rename from a .part name, then prunes old copies. restoreCopy() checks a copy,
 * sets the current file aside and renames the copy in.
 */
#include "store/Backup.h"

#include "store/Schema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace mercalo::backup {

namespace {

// Disk-full, permission and write-error codes get fixed wording for the user. Any other code takes
// the connection's own last message when a handle is given, else SQLite's generic text for the
// code. step() passes a null handle because it only has the code. Only the primary codes listed
// match the switch as written.
QString engineText(sqlite3 *db, int rc)
{
    switch (rc) {
    case SQLITE_FULL: return QStringLiteral("el disco esta lleno");
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return QStringLiteral("no se puede escribir en la carpeta de destino");
    case SQLITE_IOERR: return QStringLiteral("error de escritura en el disco");
    default: break;
    }
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Deletes a database file along with the journal, write-ahead log and shared-memory files SQLite
// may leave beside it. Names that do not exist are simply not removed, so it serves both to clear
// a stale leftover before an attempt and to clean up after a failed one.
void removeWithCompanions(const QString &file)
{
    QFile::remove(file);
    QFile::remove(file + QStringLiteral("-journal"));
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
}

// The engine's error text is not kept; callers that need it ask sqlite3_errcode() on the same
// handle right after.
bool execOn(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The first column of the first row of a statement, as text; empty on failure.
QString firstText(sqlite3 *db, const char *sql, bool *ok = nullptr)
{
    sqlite3_stmt *st = nullptr;
    QString out;
    // Only one step is taken. A statement that yields no row counts as a failure just like a
    // failed prepare, which lets ok tell an empty answer from no answer.
    bool good = sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
    if (good) out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    // sqlite3_finalize() accepts a null statement, so this also runs when the prepare failed.
    sqlite3_finalize(st);
    if (ok) *ok = good;
    return out;
}

// Automatic copies are found by these two parts alone (copiesIn(), dailyCopy()), so changing
// either one hides every copy already made.
const QString copyPrefix = QStringLiteral("solvara-");
const QString copySuffix = QStringLiteral(".mdb");

} // namespace

// Borrows the program's open connection only when the Qt driver's handle is typed sqlite3*. That
// handle is never closed here, because m_ownSource stays false. On any other driver m_source stays
// null, so the copy fails at once; a PostgreSQL database gets a message pointing to its server's
// tools.
OnlineCopy::OnlineCopy(Database &source, const QString &target) : m_target(target)
{
    const QVariant handle = source.connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        m_source = *static_cast<sqlite3 *const *>(handle.constData());
    if (!m_source) {
        fail(source.isPostgres() ? QStringLiteral("la base de datos esta en un servidor PostgreSQL (%1): se copia con las "
                                                  "herramientas del servidor (pg_dump)").arg(source.path())
                                 : QStringLiteral("la base de datos no esta abierta"));
        return;
    }
    begin();
}

OnlineCopy::OnlineCopy(const QString &sourceFile, const QString &target) : m_target(target)
{
    m_ownSource = true;
    // Opens without the create flag, so a missing source file fails here instead of yielding an
    // empty database. A handle SQLite returns with the failure is still closed by the destructor.
    const int rc = sqlite3_open_v2(QFile::encodeName(sourceFile).constData(), &m_source, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        fail(QStringLiteral("no se puede abrir %1: %2").arg(sourceFile, engineText(m_source, rc)));
        return;
    }
    // Lets this separate connection wait up to 3 s for another connection's lock instead of
    // failing at the first busy moment.
    sqlite3_busy_timeout(m_source, 3000);
    begin();
}

// A copy dropped without finish() still goes through it, so an unfinished target is removed. Only
// a connection the copy opened itself is closed.
OnlineCopy::~OnlineCopy()
{
    if (m_backup || m_dest) finish();
    if (m_ownSource && m_source) sqlite3_close(m_source);
}

// Only the first error is kept, so later failures during cleanup (closing, removing) cannot hide
// the cause.
void OnlineCopy::fail(const QString &why)
{
    if (m_error.isEmpty()) m_error = why;
}

bool OnlineCopy::begin()
{
    // A copy never overwrites a file.
    if (QFileInfo::exists(m_target)) {
        fail(QStringLiteral("%1 ya existe").arg(m_target));
        return false;
    }
    // The earlier existence check means the remove below deletes only what this failed open may
    // have created.
    const int rc = sqlite3_open_v2(QFile::encodeName(m_target).constData(), &m_dest,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        fail(engineText(m_dest, rc));
        sqlite3_close(m_dest);
        m_dest = nullptr;
        QFile::remove(m_target);
        return false;
    }
    // The copy is a new file, removed whole when anything fails: it needs no journal of its own,
    // and its steps never wait for the disk (a wait that would hold the program's event loop).
    // The finished copy is written to the disk by syncToDisk(), away from the event loop.
    execOn(m_dest, "PRAGMA journal_mode = OFF");
    execOn(m_dest, "PRAGMA synchronous = OFF");
    // Copies the source's main database into the copy's main database. Until step() runs, nothing
    // is copied. A failure here is read from the destination connection.
    m_backup = sqlite3_backup_init(m_dest, "main", m_source, "main");
    if (!m_backup) {
        fail(engineText(m_dest, sqlite3_errcode(m_dest)));
        sqlite3_close(m_dest);
        m_dest = nullptr;
        removeWithCompanions(m_target);
        return false;
    }
    return true;
}

OnlineCopy::Step OnlineCopy::step(int pages)
{
    // After Done, further calls return Done without touching SQLite. Without a backup object
    // (never begun, or already finished) they return Failed.
    if (m_done) return Step::Done;
    if (!m_backup) return Step::Failed;
    // A negative page count becomes -1, which SQLite takes as every remaining page. The counters
    // are refreshed after each call for a progress display.
    const int rc = sqlite3_backup_step(m_backup, pages < 0 ? -1 : pages);
    m_remaining = sqlite3_backup_remaining(m_backup);
    m_total = sqlite3_backup_pagecount(m_backup);
    if (rc == SQLITE_DONE) {
        m_done = true;
        return Step::Done;
    }
    // The source busy for a moment (another connection writing): the next step goes on.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return Step::More;
    // Any other code is final. finish() still has to be called so the half-made target is removed.
    fail(engineText(nullptr, rc));
    return Step::Failed;
}

// m_chunk starts at 64 and only doubles or halves, so it stays a power of two between 8 and 2048.
// Example with a 20 ms budget: 64 pages in 6 ms (under half) makes the next step 128; 128 pages in
// 25 ms (over budget) halves it back to 64; a time between 10 and 20 ms leaves it unchanged.
OnlineCopy::Step OnlineCopy::stepWithin(int budgetMs)
{
    // Bounded as well: a step that meets a slow moment of the disk or a busy machine stays short.
    constexpr int maxChunk = 2048;
    QElapsedTimer t;
    t.start();
    const Step s = step(m_chunk);
    const double ms = t.nsecsElapsed() / 1e6;
    if (ms * 2 < budgetMs && m_chunk < maxChunk)
        m_chunk *= 2;
    else if (ms > budgetMs && m_chunk > 8)
        m_chunk /= 2;
    return s;
}

// The backup object is released first because its result can itself report a failure. ok is then
// recomputed after the journal change and the close, so a failure in either one also removes the
// copy with its companions. Calling finish() again finds both handles null and just returns the
// same verdict.
bool OnlineCopy::finish()
{
    if (m_backup) {
        const int rc = sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
        if (rc != SQLITE_OK) fail(engineText(m_dest, rc));
    }
    bool ok = m_done && m_error.isEmpty();
    if (m_dest) {
        // The copy is one file: whatever journal the shop's file uses, the copy keeps none.
        if (ok && !execOn(m_dest, "PRAGMA journal_mode = DELETE")) fail(engineText(m_dest, sqlite3_errcode(m_dest)));
        if (sqlite3_close(m_dest) != SQLITE_OK) fail(QStringLiteral("no se puede cerrar la copia"));
        m_dest = nullptr;
        ok = m_done && m_error.isEmpty();
        if (!ok) removeWithCompanions(m_target);
    }
    // Added last, and only taken when no earlier error exists. A copy finished before step()
    // reached Done returns false and leaves no file behind.
    if (!m_done) fail(QStringLiteral("la copia no se ha terminado"));
    return ok;
}

// The file is opened read-write so the descriptor can be synced: on Unix, fsync() waits until the
// data reaches the device; elsewhere the result is QFile::flush(). A file that cannot be opened
// read-write gives false.
bool syncToDisk(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite)) return false;
#ifdef Q_OS_UNIX
    return ::fsync(f.handle()) == 0;
#else
    return f.flush();
#endif
}

QString checkCopy(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("No se puede leer %1.").arg(file);
    const QByteArray header = f.read(16);
    f.close();
    // Checked before opening so that a file that is not a database at all gets the not-ours
    // message rather than an engine error.
    if (header != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("%1 no es una copia de una base de datos de Mercalo.").arg(file);
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QString why;
    if (rc != SQLITE_OK) {
        why = QStringLiteral("No se puede abrir %1: %2.").arg(file, engineText(db, rc));
    } else {
        bool ok = false;
        const QString id = firstText(db, "PRAGMA application_id", &ok);
        if (!ok || id.toInt() != schema::applicationId) {
            why = QStringLiteral("%1 no es una copia de una base de datos de Mercalo.").arg(file);
        } else {
            const QString integrity = firstText(db, "PRAGMA integrity_check", &ok);
            if (!ok || integrity != QLatin1String("ok"))
                why = QStringLiteral("La copia %1 esta danada (%2).").arg(file, ok ? integrity : engineText(db, sqlite3_errcode(db)));
        }
    }
    sqlite3_close(db);
    return why;
}

QString copyName(const QDateTime &when)
{
    // The fixed-width date and time make names sort in time order. Two copies made in the same
    // second would get the same name.
    return copyPrefix + when.toString(QStringLiteral("yyyyMMdd-HHmmss")) + copySuffix;
}

QStringList copiesIn(const QString &folder)
{
    // Only plain files matching prefix*suffix count. A copy still named ….mdb.part does not match,
    // so half-made copies are never listed or pruned.
    QStringList names = QDir(folder).entryList({copyPrefix + QStringLiteral("*") + copySuffix}, QDir::Files, QDir::Name);
    QStringList out;
    // The name carries the date and time: sorted by name is sorted by age.
    for (const QString &n : names) out << QDir(folder).filePath(n);
    return out;
}

// Makes at most one copy per calendar day of now; when one exists, the result comes back with made
// false and no error. The copy is read from the shop's file through a connection of its own into a
// .part name. It is then synced, checked and renamed. Any failure removes the .part and returns a
// message, leaving every earlier copy as it was.
DailyResult dailyCopy(const QString &shopFolder, const QDateTime &now, int keep)
{
    DailyResult r;
    const QString folder = QDir(shopFolder).filePath(copiesFolder);
    // The trailing dash limits the match to the date part of a name: only today's copies, whatever
    // their time.
    const QString today = copyPrefix + now.date().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    for (const QString &c : copiesIn(folder))
        if (QFileInfo(c).fileName().startsWith(today)) return r;

    auto failed = [&](const QString &why) {
        r.error = QStringLiteral("No se ha podido hacer la copia de seguridad del dia en %1: %2.\n"
                                 "Las copias anteriores se conservan; el programa sigue.").arg(folder, why);
        return r;
    };
    if (!QDir().mkpath(folder)) return failed(QStringLiteral("no se puede crear la carpeta"));
    const QString file = QDir(folder).filePath(copyName(now));
    const QString part = file + QStringLiteral(".part");
    // Clears a .part left by an interrupted run, since begin() refuses to write over an existing
    // file.
    removeWithCompanions(part);
    {
        // The scope closes both connections (destructor) before the file is synced, checked and
        // renamed.
        OnlineCopy copy(QDir(shopFolder).filePath(QStringLiteral("solvara.mdb")), part);
        // One step copies everything, since no event loop needs serving here. When the constructor
        // already failed, finish() still runs to clean up and returns false with the constructor's
        // error.
        OnlineCopy::Step s = copy.error().isEmpty() ? copy.step(-1) : OnlineCopy::Step::Failed;
        const bool ok = copy.finish() && s == OnlineCopy::Step::Done;
        if (!ok) {
            removeWithCompanions(part);
            return failed(copy.error());
        }
    }
    if (!syncToDisk(part)) {
        removeWithCompanions(part);
        return failed(QStringLiteral("error de escritura en el disco"));
    }
    if (const QString why = checkCopy(part); !why.isEmpty()) {
        removeWithCompanions(part);
        return failed(why);
    }
    // QFile::rename() never overwrites, so an existing file with the final name makes this fail
    // instead of replacing it.
    if (!QFile::rename(part, file)) {
        removeWithCompanions(part);
        return failed(QStringLiteral("no se puede dar nombre a la copia"));
    }
    r.made = true;
    r.file = file;
    // Older copies go only once today's has been made and checked.
    QStringList copies = copiesIn(folder);
    // Removing from the front of the oldest-first list keeps the keep newest. Example: 15 copies
    // with keep 14 remove exactly the oldest one. A file that cannot be removed is skipped and
    // left out of r.removed.
    while (copies.size() > keep) {
        const QString oldest = copies.takeFirst();
        if (QFile::remove(oldest)) r.removed << oldest;
    }
    return r;
}

// Each step is taken only after the previous one succeeded, and every failure returns before the
// target is touched or undoes it. The order is: check the copy, copy it beside the target as
// .restaurando, fold the target's write-ahead log into it, rename the target and its -wal/-shm
// aside, rename the copy in.
RestoreResult restoreCopy(const QString &copyFile, const QString &shopFolder, const QDateTime &now)
{
    RestoreResult r;
    if (!QFileInfo(shopFolder).isDir()) {
        r.error = QStringLiteral("La carpeta %1 no existe.").arg(shopFolder);
        return r;
    }
    if (const QString why = checkCopy(copyFile); !why.isEmpty()) {
        r.error = why + QStringLiteral(" No se ha cambiado nada.");
        return r;
    }
    const QString target = QDir(shopFolder).filePath(QStringLiteral("solvara.mdb"));
    // Canonical paths catch the live file reached through another path or a link; restoring it
    // onto itself would set it aside and leave nothing to put back.
    if (QFileInfo(copyFile).canonicalFilePath() == QFileInfo(target).canonicalFilePath()) {
        r.error = QStringLiteral("La copia es la misma base de datos de la carpeta. No se ha cambiado nada.");
        return r;
    }
    const QString part = target + QStringLiteral(".restaurando");
    removeWithCompanions(part);
    // QFile::copy() does not overwrite either, hence the removal of any leftover just before.
    if (!QFile::copy(copyFile, part)) {
        QFile::remove(part);
        r.error = QStringLiteral("No se puede escribir en %1. No se ha cambiado nada.").arg(shopFolder);
        return r;
    }
    if (QFileInfo::exists(target)) {
        // What the write-ahead log still holds goes into the file before it is kept aside.
        sqlite3 *db = nullptr;
        // When the open or the checkpoint fails, the file is set aside anyway. Its -wal and -shm
        // follow it below, so what they hold stays with it.
        if (sqlite3_open_v2(QFile::encodeName(target).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            execOn(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        sqlite3_close(db);
        r.keptAs = target + QStringLiteral(".antes-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // An existing file with the kept-aside name is never overwritten, so a second restore
        // within the same second is refused.
        if (QFileInfo::exists(r.keptAs) || !QFile::rename(target, r.keptAs)) {
            QFile::remove(part);
            r.error = QStringLiteral("No se puede apartar %1. No se ha cambiado nada.").arg(target);
            r.keptAs.clear();
            return r;
        }
        // Each companion takes the kept name plus its suffix so SQLite can still pair them with
        // the kept file; a failed rename here is ignored.
        for (const char *companion : {"-wal", "-shm"})
            if (QFileInfo::exists(target + QLatin1String(companion)))
                QFile::rename(target + QLatin1String(companion), r.keptAs + QLatin1String(companion));
    }
    // When the copy cannot take the target's name, the former file is renamed back and the
    // .restaurando copy is deleted.
    if (!QFile::rename(part, target)) {
        if (!r.keptAs.isEmpty()) QFile::rename(r.keptAs, target);
        QFile::remove(part);
        r.error = QStringLiteral("No se puede poner la copia en %1. No se ha cambiado nada.").arg(target);
        r.keptAs.clear();
    }
    return r;
}

// Only builds the path; taking and testing the lock are the callers' work.
QString inUseLockFile(const QString &shopFolder)
{
    return QDir(shopFolder).filePath(QStringLiteral(".mercalo-en-uso.lock"));
}

} // namespace mercalo::backup
