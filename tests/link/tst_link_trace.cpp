// The trace of the dialogue: its line form, the lines a traced line writes, the bound on the
// file's size and a file that cannot be written.
#include "FakeLine.h"
#include "link/LinkTrace.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::link;

namespace {

// Reads the trace file back as its lines. A file that cannot be opened gives an empty list. The
// empty piece after the final newline is dropped, so the count equals the number of traced lines.
QList<QByteArray> linesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class LinkTraceTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a direction and the raw bytes. The expected line is the time as HH:mm:ss.zzz,
    // then "from -> to", two spaces, the bytes in upper-case hex and two spaces. Last come the
    // bytes between bars, where every byte outside the printable range shows as a dot, as 0xFF,
    // 0x80 and 0x00 do in the second row.
    void lineForm_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("a poll from A") << QStringLiteral("A") << QStringLiteral("PC") << QByteArray("\x03\x31\x31P*5\x04", 7)
                                     << QByteArray("09:05:01.007 A -> PC  03 31 31 50 2A 35 04  |.11P*5.|");
        QTest::newRow("the reply to B, high bytes") << QStringLiteral("PC") << QStringLiteral("B")
                                                    << QByteArray("\x03(1\xff\x80\x00#", 7)
                                                    << QByteArray("09:05:01.007 PC -> B  03 28 31 FF 80 00 23  |.(1...#|");
    }
    void lineForm()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, line);
        // traceLine takes the time as an argument, so a fixed time makes the whole line comparable
        // byte for byte.
        QCOMPARE(traceLine(QTime(9, 5, 1, 7), from, to, bytes), line);
    }

    void aTracedLineWritesWhatPassesBothWays()
    {
        QTemporaryDir dir;
        LinkTrace trace;
        // The path names a subfolder that does not exist yet, and open is still expected to
        // succeed.
        QVERIFY(trace.open(dir.filePath(QStringLiteral("t/dialogo.txt"))));
        link::test::FakeLine raw;
        // Both TracedLines share one FakeLine and one trace, and each puts its own register's name
        // in the direction.
        TracedLine a(raw, trace, Cassa::A);
        raw.input = QByteArray("\x03\x31\x31P*5\x04");
        QCOMPARE(a.readAll(), QByteArray("\x03\x31\x31P*5\x04"));
        QCOMPARE(a.readAll(), QByteArray());   // nothing received: no line
        a.write(QByteArray("\x03(1*P#6\x04"));
        // Tracing does not stop or double the write: the raw line receives it once.
        QCOMPARE(raw.written.size(), 1);
        TracedLine b(raw, trace, Cassa::B);
        b.write(QByteArray("\x03(2*P#7\x04"));
        const QList<QByteArray> lines = linesOf(trace.path());
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines[0].endsWith(" A -> PC  03 31 31 50 2A 35 04  |.11P*5.|"));
        QVERIFY(lines[1].endsWith(" PC -> A  03 28 31 2A 50 23 36 04  |.(1*P#6.|"));
        QVERIFY(lines[2].endsWith(" PC -> B  03 28 32 2A 50 23 37 04  |.(2*P#7.|"));
        // Only the form of the first 12 characters is checked, since the time comes from the
        // clock.
        QVERIFY(QTime::fromString(QString::fromLatin1(lines[0].left(12)), QStringLiteral("HH:mm:ss.zzz")).isValid());
    }

    void theFileStaysBelowItsBound()
    {
        QTemporaryDir dir;
        const qint64 limit = 20000;
        LinkTrace trace(limit);
        QVERIFY(trace.open(dir.filePath(QStringLiteral("dialogo.txt"))));
        // Each traced line here runs to about 75 bytes, so 2000 of them far exceed the 20000-byte
        // bound and force the trace to drop old lines many times.
        for (int i = 0; i < 2000; ++i)
            trace.record(Cassa::A, true, QByteArray("FRAME ") + QByteArray::number(i).rightJustified(6, '0'));
        QVERIFY(trace.isOn());
        const qint64 size = QFileInfo(trace.path()).size();
        // After a cut the file may hold as little as half the bound, less 200 bytes of slack, and
        // the check accepts nothing above the bound.
        QVERIFY2(size <= limit && size >= limit / 2 - 200, qPrintable(QString::number(size)));
        const QList<QByteArray> lines = linesOf(trace.path());
        // The oldest lines went, whole; the newest is the last one written.
        for (const QByteArray &l : lines) QVERIFY2(l.contains(" A -> PC  46 52 41 4D 45 20 "), l.constData());
        QVERIFY(lines.last().endsWith("|FRAME 001999|"));
        QVERIFY(!lines.first().endsWith("|FRAME 000000|"));
    }

    void aFileThatCannotBeWrittenTurnsTheTraceOff()
    {
        QTemporaryDir dir;
        // A plain file named archivo stands where the trace's folder would have to be created.
        QFile blocker(dir.filePath(QStringLiteral("archivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        LinkTrace trace;
        QString why;
        // The trace file cannot be created under a plain file, so open returns false, fills why
        // with a reason and leaves the trace off.
        QVERIFY(!trace.open(dir.filePath(QStringLiteral("archivo/dialogo.txt")), &why));
        QVERIFY(!why.isEmpty());
        QVERIFY(!trace.isOn());

        // A full disk while tracing: one call of `failed`, then silence.
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full on this system");
        // /dev/full opens for writing, but every write to it fails for lack of space.
        QVERIFY(trace.open(QStringLiteral("/dev/full")));
        int failures = 0;
        // The counter shows failed fires once for the first failed write and not again, because
        // the trace is off after it.
        trace.failed = [&](const QString &) { ++failures; };
        link::test::FakeLine raw;
        TracedLine a(raw, trace, Cassa::A);
        a.write("\x03(1*P#6\x04");
        a.write("\x03(2*P#7\x04");
        QCOMPARE(failures, 1);
        QVERIFY(!trace.isOn());
        QCOMPARE(raw.written.size(), 2);   // the register is answered all the same
    }
};

QTEST_GUILESS_MAIN(LinkTraceTest)
#include "tst_link_trace.moc"
