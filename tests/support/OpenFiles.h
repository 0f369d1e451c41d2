#pragma once
// The files and devices a running process holds open, read from /proc: how the end-to-end
// tests see the program open its serial ports.
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace mercalo::test {

inline QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System))
        files << QFileInfo(fds.filePath(fd)).symLinkTarget();
    return files;
}

} // namespace mercalo::test
