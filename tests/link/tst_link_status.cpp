// What the status line and the setup window know of a register's line: when a register counts
// as on line (an RK40 by its answered frames, an RK80 by its polls), what a watched line notes,
// which serial devices a PC offers and why one cannot be opened.
#include "FakeLine.h"
#include "link/LinkStatus.h"
#include "link/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mercalo;
using namespace mercalo::link;

namespace {

// Frames at the given times (ms), each answered or not; "now" is the last entry of `at`.
struct Step {
    qint64 at;
    char what;   // 'f' a frame answered, 'u' a frame left unanswered, 'n' nothing (the time to look)
};

bool makeFile(const QString &path, const QByteArray &content = {})
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// How a user other than the superuser finds `path`: as this process when it is no superuser,
// else in a child that became "nobody".
LineState accessAsAUser(const QString &path)
{
    if (::geteuid() != 0) return openFailureOf(path);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
        ::_exit(int(openFailureOf(path)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? LineState(WEXITSTATUS(status)) : LineState::Off;
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class LinkStatusTest : public QObject {
    Q_OBJECT
private slots:
    void onLineOrSilent_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<int>("state");   // LineState
        const int online = int(LineState::Online), silent = int(LineState::Silent);
        auto polls = [](qint64 every, int n, qint64 from = 0) {
            QList<Step> s;
            for (int i = 0; i < n; ++i) s << Step{from + i * every, 'f'};
            return s;
        };
        // An RK40 speaks when the cashier does: quiet hours are no silence.
        QTest::newRow("RK40 before its first frame") << true << QList<Step>{{0, 'n'}} << online;
        QTest::newRow("RK40 answered, an hour ago") << true << QList<Step>{{0, 'f'}, {3600000, 'n'}} << online;
        QTest::newRow("RK40 last frame unanswered") << true << QList<Step>{{0, 'f'}, {300, 'u'}, {400, 'n'}} << silent;
        QTest::newRow("RK40 answered again") << true << QList<Step>{{0, 'u'}, {300, 'f'}, {400, 'n'}} << online;
        // An RK80 polls: silent after several of its polls without a frame.
        QTest::newRow("RK80 before its first poll") << false << QList<Step>{{0, 'n'}} << silent;
        QTest::newRow("RK80 polling every second, 4.9 s quiet") << false << polls(1000, 6) + QList<Step>{{5000 + 4900, 'n'}} << online;
        QTest::newRow("RK80 polling every second, 5 s quiet") << false << polls(1000, 6) + QList<Step>{{5000 + 5000, 'n'}} << silent;
        QTest::newRow("RK80 polling every 800 ms, 3.9 s quiet") << false << polls(800, 10) + QList<Step>{{7200 + 3900, 'n'}} << online;
        QTest::newRow("RK80 polling every 800 ms, 4 s quiet") << false << polls(800, 10) + QList<Step>{{7200 + 4000, 'n'}} << silent;
        // Never sooner than 3 s, however fast it polls.
        QTest::newRow("RK80 polling every 300 ms, 2.9 s quiet") << false << polls(300, 10) + QList<Step>{{2700 + 2900, 'n'}} << online;
        QTest::newRow("RK80 polling every 300 ms, 3 s quiet") << false << polls(300, 10) + QList<Step>{{2700 + 3000, 'n'}} << silent;
        // A silence the register came back from does not stretch its poll period.
        QTest::newRow("RK80 back after a minute, 4.1 s quiet")
            << false << polls(800, 6) + polls(800, 4, 4000 + 60000) + QList<Step>{{64000 + 2400 + 4100, 'n'}} << silent;
        // Polls slower than two seconds count as two seconds.
        QTest::newRow("RK80 polling every 30 s, 10 s quiet") << false << polls(30000, 5) + QList<Step>{{120000 + 10000, 'n'}} << silent;
        // Whether the PC answered plays no part for an RK80 (it stages its answers).
        QTest::newRow("RK80 unanswered command") << false << QList<Step>{{0, 'u'}, {100, 'n'}} << online;
    }
    void onLineOrSilent()
    {
        QFETCH(bool, rk40);
        QFETCH(QList<Step>, steps);
        QFETCH(int, state);
        LinkActivity a;
        for (const Step &s : steps) {
            if (s.what == 'n') continue;
            a.frameIn(s.at);
            if (s.what == 'f') a.answerOut();
        }
        QCOMPARE(int(a.state(rk40, steps.last().at)), state);
    }

    void aWatchedLineNotesFramesAndAnswers()
    {
        link::test::FakeLine raw;
        LinkActivity activity;
        QElapsedTimer clock;
        clock.start();
        WatchedLine line(raw, activity, clock);
        // Three bytes are no frame: the link drops them unanswered.
        raw.input = QByteArray("\x03\x24" "1", 3);
        QCOMPARE(line.readAll(), QByteArray("\x03\x24" "1", 3));
        QVERIFY(!activity.anyFrame());
        raw.input = QByteArray("\x03\x24" "1x", 4);
        line.readAll();
        QVERIFY(activity.anyFrame());
        QVERIFY(!activity.lastFrameAnswered());
        line.write("answer");
        QCOMPARE(raw.written, QByteArrayList{"answer"});
        QVERIFY(activity.lastFrameAnswered());
        // An answer handed to a line that has closed meanwhile reached nobody.
        raw.input = QByteArray("\x03\x24" "2x", 4);
        line.readAll();
        raw.open = false;
        line.write("answer");
        QVERIFY(!activity.lastFrameAnswered());
        QCOMPARE(activity.state(true, clock.elapsed()), LineState::Silent);
    }

    void devicesPresent()
    {
        QTemporaryDir root;
        const QString r = root.path();
        for (const char *node : {"ttyS0", "ttyS1", "ttyS10", "ttyS2", "ttyUSB1", "ttyUSB0", "ttyACM0", "tty0", "ttyUSBX", "console"})
            QVERIFY(makeFile(r + QStringLiteral("/dev/") + QLatin1String(node)));
        // ttyS1 has no UART behind it, ttyS2 has one; ttyS0 and ttyS10 say nothing.
        QVERIFY(makeFile(r + QStringLiteral("/sys/class/tty/ttyS1/type"), "0\n"));
        QVERIFY(makeFile(r + QStringLiteral("/sys/class/tty/ttyS2/type"), "4\n"));
        const QString byId = r + QStringLiteral("/dev/serial/by-id/");
        QVERIFY(QDir().mkpath(byId));
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId + QStringLiteral("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")));
        QVERIFY(QFile::link(QStringLiteral("../../ttyACM0"), byId + QStringLiteral("usb-Caja_RK80_0001-if00")));
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB7"), byId + QStringLiteral("usb-gone-if00-port0")));

        SerialDeviceScan scan;
        scan.root = r;
        QStringList shown, kernel, paths;
        for (const SerialDevice &d : scan.present()) {
            shown << d.shownPath + (d.byId ? QStringLiteral(" by-id") : QString());
            kernel << d.kernelName;
            paths << d.path;
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS10"),
                                     QStringLiteral("/dev/ttyUSB0"),
                                     QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 by-id"),
                                     QStringLiteral("/dev/ttyUSB1"), QStringLiteral("/dev/ttyACM0"),
                                     QStringLiteral("/dev/serial/by-id/usb-Caja_RK80_0001-if00 by-id")}));
        QCOMPARE(kernel, (QStringList{QStringLiteral("ttyS0"), QStringLiteral("ttyS2"), QStringLiteral("ttyS10"), QStringLiteral("ttyUSB0"),
                                      QStringLiteral("ttyUSB0"), QStringLiteral("ttyUSB1"), QStringLiteral("ttyACM0"),
                                      QStringLiteral("ttyACM0")}));
        // What the program opens is the file under the root.
        for (const QString &p : paths) QVERIFY2(QFileInfo::exists(p), qPrintable(p));
        QCOMPARE(scan.shown(r + QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(scan.shown(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));

        // A machine without any: nothing offered.
        QTemporaryDir empty;
        scan.root = empty.path();
        QVERIFY(scan.present().isEmpty());
    }

    void whyADeviceCannotBeOpened_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("cause");
        QTest::newRow("missing") << QStringLiteral("missing") << int(LineState::NoDevice)
                                 << QStringLiteral("No existe: compruebe el cable o el adaptador, o elija otro dispositivo");
        QTest::newRow("for the dialout group only") << QStringLiteral("locked") << int(LineState::NoPermission)
                                                    << QStringLiteral("Sin permiso: añada el usuario al grupo dialout y vuelva a entrar");
        QTest::newRow("in a folder not ours to enter") << QStringLiteral("hidden") << int(LineState::NoPermission)
                                                       << QStringLiteral("Sin permiso: añada el usuario al grupo dialout y vuelva a entrar");
        QTest::newRow("there and ours, yet failing") << QStringLiteral("open") << int(LineState::Closed)
                                                     << QStringLiteral("No se puede abrir: lo usa otro programa o no es un puerto serie");
    }
    void whyADeviceCannotBeOpened()
    {
        QFETCH(QString, kind);
        QFETCH(int, state);
        QFETCH(QString, cause);
        QTemporaryDir dir(QStringLiteral("/tmp/mercalo-access-XXXXXX"));
        // The test's own folder is open to every user; what is inside decides.
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString folder = dir.filePath(QStringLiteral("dev"));
        const QString device = folder + QStringLiteral("/ttyUSB0");
        const QFile::Permissions open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                                        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, open));
        if (kind != QLatin1String("missing")) {
            QVERIFY(makeFile(device));
            // Nobody but the superuser may open it (a port of the dialout group, for a user not in it).
            QVERIFY(QFile::setPermissions(device, kind == QLatin1String("locked") ? QFile::Permissions() : open));
        }
        if (kind == QLatin1String("hidden")) QVERIFY(QFile::setPermissions(folder, QFile::Permissions()));
        const int seen = int(accessAsAUser(device));
        QFile::setPermissions(folder, open);
        QCOMPARE(seen, state);
        QCOMPARE(failureCause(LineState(state)), cause);
    }
};

QTEST_MAIN(LinkStatusTest)
#include "tst_link_status.moc"
