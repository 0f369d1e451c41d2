#pragma once
// The shop folder: database, report files, text files, pictures. A first start fills it from
// the program's own copy of those files and creates the database.
#include <QString>
#include <QStringList>

namespace mercalo::shell {

// Where the program's own copy of the shop files is kept (embedded in the program).
inline const QString builtInShopFiles = QStringLiteral(":/shop");

// Copies every file of `from` (sub-folders included) that the folder lacks. A file the shop
// already has is never overwritten. Returns the relative paths copied.
QStringList fillShopFolder(const QString &folder, const QString &from = builtInShopFiles);

// Creates the folder and, when missing, its solvara.mdb. Returns true when the database was
// created now. Throws DbError.
bool ensureShopDatabase(const QString &folder);

// Where the register link keeps the sales a refused database could not take: outside the shop
// folder (which may be the read-only or full one), in the user's cache, else the temporary
// folder; one journal per shop folder.
QString pendingJournalPath(const QString &folder);

} // namespace mercalo::shell
