#include "store/BackgroundCheckpoints.h"

#include "store/Database.h"

#include <QSqlDriver>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace mercalo {

namespace {
// The engine's own threshold for its automatic checkpoints, in pages of the log.
constexpr int kDefaultAutoCheckpoint = 1000;
// The background copies start sooner: each is smaller, and none of them is in anyone's way.
constexpr int kBackgroundThreshold = 256;
}

struct BackgroundCheckpoints::Worker {
    Database *db = nullptr;
    sqlite3 *writer = nullptr;
    std::string file;
    std::mutex mutex;
    std::condition_variable wake;
    bool due = false, stopping = false;
    std::atomic<int> runs{0};
    std::thread thread;

    // Called by the engine after every commit on the writer's connection, in its thread.
    static int committed(void *self, sqlite3 *, const char *schema, int pages)
    {
        auto *w = static_cast<Worker *>(self);
        if (pages >= kBackgroundThreshold && std::strcmp(schema, "main") == 0) {
            {
                std::lock_guard lock(w->mutex);
                w->due = true;
            }
            w->wake.notify_one();
        }
        return SQLITE_OK;
    }

    void run()
    {
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(file.c_str(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(h);
            return;   // the writer's own commits grow the log; the guard's end checkpoints it
        }
        sqlite3_busy_timeout(h, 50);
        // The connection learns that the file keeps a log only once it has read the file.
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        std::unique_lock lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return due || stopping; });
            if (stopping) break;
            due = false;
            lock.unlock();
            // Passive: copies what no reader still needs, never waits for the writer.
            sqlite3_wal_checkpoint_v2(h, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            ++runs;
            lock.lock();
        }
        lock.unlock();
        sqlite3_close(h);
    }
};

BackgroundCheckpoints::BackgroundCheckpoints(Database &db)
{
    if (db.isPostgres()) return;
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return;
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.constData());
    const char *file = h ? sqlite3_db_filename(h, "main") : nullptr;
    if (!file || !*file) return;   // a database in memory has no log
    sqlite3_stmt *mode = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(h, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK && sqlite3_step(mode) == SQLITE_ROW)
        wal = sqlite3_strnicmp(reinterpret_cast<const char *>(sqlite3_column_text(mode, 0)), "wal", 3) == 0;
    sqlite3_finalize(mode);
    if (!wal) return;

    m_worker = std::make_unique<Worker>();
    m_worker->db = &db;
    m_worker->writer = h;
    m_worker->file = file;
    m_worker->thread = std::thread([w = m_worker.get()] { w->run(); });
    // Replaces the connection's automatic checkpoint for as long as the guard lives.
    sqlite3_wal_hook(h, &Worker::committed, m_worker.get());
}

BackgroundCheckpoints::~BackgroundCheckpoints()
{
    if (!m_worker) return;
    // Back to the engine's own checkpoints (this also takes the hook away), unless the
    // connection was closed meanwhile and took the hook with it.
    const QVariant handle = m_worker->db->connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
        && *static_cast<sqlite3 *const *>(handle.constData()) == m_worker->writer)
        sqlite3_wal_autocheckpoint(m_worker->writer, kDefaultAutoCheckpoint);
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stopping = true;
    }
    m_worker->wake.notify_one();
    m_worker->thread.join();
}

bool BackgroundCheckpoints::active() const
{
    return m_worker != nullptr;
}

int BackgroundCheckpoints::checkpointsRun() const
{
    return m_worker ? m_worker->runs.load() : 0;
}

} // namespace mercalo
