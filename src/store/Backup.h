#pragma once
// Copies of the shop's database: made with SQLite's online backup API (the registers keep
// being served while a copy runs), checked before anything older is removed, and put back in
// place from the command line.
#include "store/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

struct sqlite3;
struct sqlite3_backup;

namespace mercalo::backup {

// A copy of a database into a new file, made in steps of some pages each, so the program can
// serve its registers in between. While the copy runs, what the source connection writes goes
// into the copy as well; a copy finished holds every change made before it finished.
class OnlineCopy {
public:
    enum class Step { More, Done, Failed };

    // From the program's own connection (its writes between steps follow into the copy).
    OnlineCopy(Database &source, const QString &target);
    // From a database file, read through a connection of the copy's own.
    OnlineCopy(const QString &sourceFile, const QString &target);
    ~OnlineCopy();
    OnlineCopy(const OnlineCopy &) = delete;
    OnlineCopy &operator=(const OnlineCopy &) = delete;

    // Copies up to `pages` pages (all that is left when negative).
    Step step(int pages);
    // One step sized to last about `budgetMs` (the size follows the time the previous steps
    // took), so the source is never held much longer than that at a time.
    Step stepWithin(int budgetMs);
    int pageCount() const { return m_total; }
    int remaining() const { return m_remaining; }
    QString error() const { return m_error; }
    QString target() const { return m_target; }

    // Ends the copy: a finished copy is made a single file (no write-ahead log beside it);
    // a failed or unfinished one is removed.
    bool finish();

private:
    bool begin();
    void fail(const QString &why);

    sqlite3 *m_source = nullptr;
    bool m_ownSource = false;
    sqlite3 *m_dest = nullptr;
    sqlite3_backup *m_backup = nullptr;
    QString m_target;
    QString m_error;
    int m_total = 0;
    int m_remaining = 0;
    int m_chunk = 64;       // pages per step of stepWithin()
    bool m_done = false;
};

// Writes a finished copy out to the disk (a USB stick can be pulled out afterwards); false on a
// write error.
bool syncToDisk(const QString &file);

// Whether a file is a database of ours and intact: empty when it is, else why not (Spanish).
// The file is only read.
QString checkCopy(const QString &file);

// The copy's name for a moment: solvara-AAAAMMDD-HHMMSS.mdb.
QString copyName(const QDateTime &when);

// The copies in a folder, oldest first.
QStringList copiesIn(const QString &folder);

// The automatic copy of the day, made into shopFolder/copias/ at the first start of each day.
struct DailyResult {
    bool made = false;          // a copy was made and checked
    QString file;               // its path
    QString error;              // why the copy failed (the message to show once)
    QStringList removed;        // older copies removed
};
inline constexpr int copiesKept = 14;
inline const QString copiesFolder = QStringLiteral("copias");
// Nothing is done when today's copy exists already.
DailyResult dailyCopy(const QString &shopFolder, const QDateTime &now, int keep = copiesKept);

// Puts a copy in place of shopFolder/solvara.mdb: the copy is checked first, the current file
// is kept aside as solvara.mdb.antes-AAAAMMDD-HHMMSS. Empty when done, else why not (Spanish;
// nothing was changed then). The caller makes sure the program is not running on the folder.
struct RestoreResult {
    QString error;
    QString keptAs;             // where the former database went (empty when there was none)
};
RestoreResult restoreCopy(const QString &copyFile, const QString &shopFolder, const QDateTime &now);

// The lock file a running program holds in its shop folder (a QLockFile): a restore is refused
// while it is held.
QString inUseLockFile(const QString &shopFolder);

} // namespace mercalo::backup
