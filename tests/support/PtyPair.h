#pragma once
// One pseudo-terminal pair made by socat: `pc` for the program's end, `reg` for the
// register emulator's end. socat runs until the pair is stopped or destroyed. With a link
// path, `pc` is that path: a symbolic link to the program's end that socat removes when it
// stops, so the same path comes back when a new pair is started on it (an adapter unplugged
// and plugged in again).
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace mercalo::test {

struct PtyPair {
    QProcess socat;
    QString pc, reg;

    bool start(const QString &linkPath = QString())
    {
        const QString pcEnd = linkPath.isEmpty() ? QStringLiteral("pty,raw,echo=0")
                                                 : QStringLiteral("pty,raw,echo=0,link=") + linkPath;
        socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), pcEnd, QStringLiteral("pty,raw,echo=0")});
        if (!socat.waitForStarted(5000)) return false;
        QByteArray err;
        static const QRegularExpression re(QStringLiteral("PTY is (\\S+)"));
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            socat.waitForReadyRead(200);
            err += socat.readAllStandardError();
            QStringList found;
            for (auto it = re.globalMatch(QString::fromLocal8Bit(err)); it.hasNext();) found << it.next().captured(1);
            if (found.size() >= 2 && err.contains("starting data transfer loop")) {
                pc = linkPath.isEmpty() ? found[0] : linkPath;
                reg = found[1];
                return true;
            }
        }
        return false;
    }
    void stop()
    {
        if (socat.state() != QProcess::NotRunning) {
            socat.terminate();
            if (!socat.waitForFinished(3000)) socat.kill();
            socat.waitForFinished(1000);
        }
    }
    ~PtyPair() { stop(); }
};

} // namespace mercalo::test
