#pragma once
// While a long run of writes goes on in the window's thread (the euro pass over every article),
// the write-ahead log is copied into the database file by a thread of its own instead of inside
// the commit that happens to fill it: that copy and its disk sync took up to a tenth of a second
// and held the events up. The commits themselves stay as durable as before; only who copies the
// log changes. When the guard goes, the connection checkpoints by itself again.
// On an engine without a write-ahead log (PostgreSQL, a database in memory) it does nothing.
#include <memory>

namespace mercalo {

class Database;

class BackgroundCheckpoints {
public:
    explicit BackgroundCheckpoints(Database &db);
    ~BackgroundCheckpoints();
    BackgroundCheckpoints(const BackgroundCheckpoints &) = delete;
    BackgroundCheckpoints &operator=(const BackgroundCheckpoints &) = delete;

    // Checkpoints run in the background (false where the engine has no log or no file).
    bool active() const;
    // How many checkpoints the background thread has run so far.
    int checkpointsRun() const;

private:
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace mercalo
