#pragma once
// One pseudo-terminal pair made by socat: `pc` for the program's end, `reg` for the
// register emulator's end. socat runs until the pair is stopped or destroyed.
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace mercalo::test {

struct PtyPair {
    QProcess socat;
    QString pc, reg;

    bool start()
    {
        socat.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"), QStringLiteral("pty,raw,echo=0"),
                                              QStringLiteral("pty,raw,echo=0")});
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
                pc = found[0];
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
