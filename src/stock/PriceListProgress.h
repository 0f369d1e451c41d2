#pragma once
// How far a price-list import got: how many of the file's lines are in the database, and a
// fingerprint of those lines, kept in the shop's database (importazione_listino) by the
// transaction that commits them. An import that stopped half-way (the program killed, the power
// gone, a line refused) leaves the row behind; importing a file that begins with those very
// lines then goes on after them instead of adding them a second time. A file imported to its end
// leaves no row, so importing it again adds its articles again.
#include "store/Database.h"

#include <QByteArray>
#include <optional>

class QIODevice;

namespace mercalo::stock {

// The fingerprint of a file's first lines, taken line by line (without their line ends, so a
// copy with other line ends reads the same). It does not depend on where the import committed.
class LinesFingerprint {
public:
    LinesFingerprint();
    // The next line, its line end left out or not.
    void add(const QByteArray &line);
    // The fingerprint of the lines added so far, as hex text.
    QByteArray value() const;

private:
    static constexpr int kBlockLines = 1024;
    QByteArray m_chain;   // over the full blocks
    QByteArray m_block;   // the lines of the block at hand
    int m_linesInBlock = 0;
};

// A line as read from the file, without its line end.
QByteArray withoutLineEnd(QByteArray raw);

struct ImportProgress {
    qint64 lines = 0;
    QByteArray fingerprint;
};

// The unfinished import the database remembers, if any. Throws DbError.
std::optional<ImportProgress> unfinishedImport(Database &db);

// How many of the file's first lines an unfinished import left in: its line count when the file
// begins with exactly those lines, else 0. Reads from where the file stands; the caller goes back.
qint64 linesAlreadyIn(QIODevice &file, const ImportProgress &progress);

// Records that the file's first `lines` lines, with that fingerprint, are in; forgets it once the
// whole file is. Both in the transaction at hand, with the lines they speak of. Throw DbError.
void recordImportProgress(Database &db, qint64 lines, const QByteArray &fingerprint);
void forgetImportProgress(Database &db);

} // namespace mercalo::stock
