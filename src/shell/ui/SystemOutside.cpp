/*
 * Starts the machine's calculator or text editor, or opens a link, for the OutsidePrograms
 * interface. Each start looks up a fixed list of program names on the search path, in list order.
 * It then starts the first one found detached, so the program outlives the call. The text editor
 * falls back to the desktop's default opener for the file. On Unix other than macOS it does so
 * only when xdg-mime names a program for text/plain; elsewhere that check always passes.
 */
#include "shell/ui/SystemOutside.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace mercalo::shell {

const QStringList &SystemOutside::calculators()
{
    static const QStringList list = {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"),
                                     QStringLiteral("galculator"), QStringLiteral("mate-calc"),
                                     QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc"), QStringLiteral("calc.exe")};
    return list;
}

const QStringList &SystemOutside::textEditors()
{
    static const QStringList list = {QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"), QStringLiteral("mousepad"),
                                     QStringLiteral("kate"), QStringLiteral("kwrite"), QStringLiteral("pluma"),
                                     QStringLiteral("xed"), QStringLiteral("featherpad"), QStringLiteral("leafpad"),
                                     QStringLiteral("notepad.exe")};
    return list;
}

// The list order is the order of preference: the first name found wins, and later names are not
// looked up.
QString SystemOutside::findProgram(const QStringList &candidates)
{
    for (const QString &name : candidates) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    return {};
}

bool SystemOutside::startCalculator()
{
    const QString program = findProgram(calculators());
    // False both when no calculator is found and when starting it fails.
    return !program.isEmpty() && QProcess::startDetached(program, {});
}

bool SystemOutside::startTextEditor(const QString &file)
{
    const QString program = findProgram(textEditors());
    // An empty file starts the editor with no arguments rather than with one empty argument.
    if (!program.isEmpty() && QProcess::startDetached(program, file.isEmpty() ? QStringList() : QStringList{file}))
        return true;
    // No editor of our list: the desktop's own choice for the file, when it has one (the
    // desktop's opener starts also where nothing is set for text files, and then shows nothing).
    return !file.isEmpty() && hasDesktopTextEditor() && QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool SystemOutside::hasDesktopTextEditor()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return false;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // A stuck xdg-mime counts as no editor after 3 seconds. It is killed and given one more second
    // to end, so the QProcess is not destroyed while the process still runs.
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // A non-zero exit and output of only whitespace both mean no default is set.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
#else
    return true;
#endif
}

bool SystemOutside::openUrl(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

} // namespace mercalo::shell
