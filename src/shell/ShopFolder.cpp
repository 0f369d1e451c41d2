/*
 * Prepares a shop folder on disk: it copies in whichever program-supplied files the folder lacks,
 * creates the database when it is missing, and picks a per-folder journal path outside the folder
 * for sales the database refused.
 */
#include "shell/ShopFolder.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include "store/Database.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace mercalo::shell {

QStringList fillShopFolder(const QString &folder, const QString &from)
{
    QStringList copied;
    const QDir source(from);
    const QDir target(folder);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString relative = source.relativeFilePath(file);
        const QString destination = target.filePath(relative);
        // An existing file is skipped, so the shop's own edits are never replaced.
        if (QFileInfo::exists(destination)) continue;
        QDir().mkpath(QFileInfo(destination).path());
        if (QFile::copy(file, destination)) {
            // Copies from the embedded files come out read-only; the shop may edit its own.
            QFile::setPermissions(destination, QFile::permissions(destination) | QFile::WriteOwner | QFile::ReadOwner);
            copied << relative;
        }
    }
    // Sorted so the returned list does not depend on the order in which the directory is walked.
    copied.sort();
    return copied;
}

bool ensureShopDatabase(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("solvara.mdb"));
    // An existing database is left untouched and reported as not created.
    if (QFileInfo::exists(path)) return false;
    Database::create(path);
    return true;
}

QString pendingJournalPath(const QString &folder)
{
    // The first 16 hex digits of the SHA-1 of the folder's absolute path name the journal, so two
    // names of the same folder path share one journal and different folders get different ones.
    const QByteArray key = QCryptographicHash::hash(QDir(folder).absolutePath().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    const QString name = QStringLiteral("pendientes-") + QString::fromLatin1(key) + QStringLiteral(".txt");
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The cache is used only if it exists, its Mercalo subfolder can be made, and it is writable;
    // otherwise the temporary folder is used.
    if (!cache.isEmpty() && QDir().mkpath(cache + QStringLiteral("/Mercalo")) && QFileInfo(cache + QStringLiteral("/Mercalo")).isWritable())
        return cache + QStringLiteral("/Mercalo/") + name;
    return QDir::temp().filePath(QStringLiteral("mercalo-") + name);
}

} // namespace mercalo::shell
