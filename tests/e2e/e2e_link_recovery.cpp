// The register link as the shop sees it, through the real main window: the real serial lines on
// pseudo-terminals, the register emulator playing both registers. The status line follows each
// register's link; register A's adapter is pulled out and plugged in again (its pseudo-terminal
// removed and made anew on the same path) while register B keeps selling: A is served again
// within 10 seconds, and nothing spins while it is gone.
#include "link/QtSerialLine.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/StatusLine.h"
#include "store/Regional.h"
#include "support/PtyPair.h"
#include "support/TestShop.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;
using link::Cassa;

namespace {

QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// MERCALO_SCREENSHOTS=DIR (under Xvfb, with the xcb platform) leaves a picture of the screen.
void screenshot(const QString &name)
{
    const QString dir = qEnvironmentVariable("MERCALO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QTest::qWait(200);   // the field's new text painted
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  dir + QLatin1Char('/') + name + QStringLiteral(".png")});
}

struct Emulator {
    QProcess proc;
    QTemporaryDir dir;

    void start(bool rk40, const QString &device, const QStringList &steps)
    {
        QFile f(dir.filePath(QStringLiteral("script.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        f.close();
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                   {QStringLiteral("--model"), rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80"), QStringLiteral("--device"),
                    device, QStringLiteral("--script"), f.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("400")});
        QVERIFY(proc.waitForStarted(5000));
    }
    bool finished() const { return proc.state() == QProcess::NotRunning; }
    bool passed() const { return proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0; }
};

} // namespace

class E2eLinkRecovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
    }

    void registerComesBackWhileTheOtherSells_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << true;
        QTest::newRow("RK80") << false;
    }
    void registerComesBackWhileTheOtherSells()
    {
        QFETCH(bool, rk40);
        TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=2, tipo_cassa='%1', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1")
                      .arg(rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80")));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 100);
        shop.addArticle(QStringLiteral("8009876543210"), QStringLiteral("LECHE"), 220, 1.32, 2, 100);
        shop.exec(QStringLiteral("update magazzino set sottoscorta=0"));

        QTemporaryDir devices;
        const QString linkA = devices.filePath(QStringLiteral("caja-a"));
        auto pairA = std::make_unique<PtyPair>();
        PtyPair pairB;
        QVERIFY(pairA->start(linkA));
        QVERIFY(pairB.start());
        shop.ctx.comDevices[1] = linkA;
        shop.ctx.comDevices[2] = pairB.pc;

        QMap<QString, int> attempts;
        MainWindow::Options options;
        options.exitNow = [] {};
        options.lineOpener = [&](const QString &device, QString *error) -> std::unique_ptr<link::SerialLine> {
            ++attempts[device];
            return link::QtSerialLine::open(device, error);
        };
        startupRoutine(shop.ctx, {});
        MainWindow main(shop.ctx, options);
        main.show();
        main.load();
        QVERIFY(shop.messages.shown.isEmpty());
        StatusLine *status = main.statusLine();
        QVERIFY(status && status->isVisible());
        const QString model = rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80");
        auto fieldA = [&] { return status->text(QStringLiteral("cajaA")); };
        auto fieldB = [&] { return status->text(QStringLiteral("cajaB")); };
        // Open, but no register has spoken yet: an RK40 has nothing to say until the cashier
        // scans, an RK80 has not polled yet.
        const QString waiting = rk40 ? QStringLiteral("En linea") : QStringLiteral("Sin respuesta");
        QCOMPARE(fieldA(), QStringLiteral("Caja A  %1  %2  %3  Articulos hoy: 0").arg(linkA, model, waiting));
        QCOMPARE(fieldB(), QStringLiteral("Caja B  %1  %2  %3  Articulos hoy: 0").arg(pairB.pc, model, waiting));

        const QString panCode = rk40 ? QStringLiteral("8001234567890") : QStringLiteral("800123456789");
        const QString lecheCode = rk40 ? QStringLiteral("8009876543210") : QStringLiteral("800987654321");
        const QString pan = rk40 ? pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000")
                                 : QStringLiteral("0;#S3: 49: 42: 49: 50: 49: 48: 65;*3;$PAN;#A");
        const QString leche = rk40 ? pad18(QStringLiteral("LECHE")) + QStringLiteral("       220C0000")
                                   : QStringLiteral("0;#S3: 49: 42: 50: 50: 48: 66;*3;$LECHE;#A");
        const QString start = rk40 ? QStringLiteral("*P") : QStringLiteral("0;<OPEN;$N. A 1");

        // Register A sells one loaf.
        Emulator a1;
        a1.start(rk40, pairA->reg, {QStringLiteral("poll"), QStringLiteral("expect ") + start,
                                    QStringLiteral("scan ") + panCode + QStringLiteral(" 1"), QStringLiteral("expect ") + pan});
        QTRY_VERIFY_WITH_TIMEOUT(a1.finished(), 30000);
        QVERIFY2(a1.passed(), a1.proc.readAll().constData());
        QTRY_COMPARE_WITH_TIMEOUT(fieldA(), QStringLiteral("Caja A  %1  %2  En linea  Articulos hoy: 1").arg(linkA, model), 3000);

        // Register B sells all along, one milk every two seconds.
        QStringList stepsB;
        if (!rk40) stepsB << QStringLiteral("poll") << QStringLiteral("expect 0;<OPEN;$N. B 1");
        for (int i = 0; i < 9; ++i)
            stepsB << QStringLiteral("scan ") + lecheCode + QStringLiteral(" 1") << QStringLiteral("expect ") + leche
                   << QStringLiteral("wait 1200");
        Emulator b;
        b.start(rk40, pairB.reg, stepsB);

        // A's adapter is pulled out: the status line says so, A's ticks stop, and the port is
        // tried again every 5 seconds with nothing else running for it.
        QTest::qWait(1500);
        pairA.reset();
        QVERIFY(!QFileInfo::exists(linkA));
        QTRY_VERIFY_WITH_TIMEOUT(fieldA().contains(QStringLiteral("  Puerto cerrado  ")), 3000);
        QVERIFY(!main.polling().timer(Cassa::A).isActive());
        QVERIFY(main.polling().reopenTimer(Cassa::A).isActive());
        QVERIFY(status->field(QStringLiteral("cajaA"))->styleSheet().contains(QStringLiteral("#c00000")));
        const int attemptsBefore = attempts.value(linkA);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer gone;
        gone.start();
        QTest::qWait(6000);
        const double cpuShare = (cpuSeconds() - cpuBefore) / (gone.elapsed() / 1000.0);
        QVERIFY2(attempts.value(linkA) - attemptsBefore <= 2, qPrintable(QString::number(attempts.value(linkA) - attemptsBefore)));
        QVERIFY2(cpuShare < 0.5, qPrintable(QString::number(cpuShare)));
        QVERIFY(fieldA().contains(QStringLiteral("  Puerto cerrado  ")));
        // B never stopped.
        QVERIFY(fieldB().contains(QStringLiteral("  En linea  ")));

        // The adapter comes back on the same path: A answers again, from its start state.
        pairA = std::make_unique<PtyPair>();
        QVERIFY(pairA->start(linkA));
        QElapsedTimer back;
        back.start();
        QTRY_VERIFY_WITH_TIMEOUT(fieldA().contains(QStringLiteral("  %1  ").arg(waiting)), 10000);
        const QString restart = rk40 ? QStringLiteral("*P") : QStringLiteral("0;<OPEN;$N. A 2");
        Emulator a2;
        a2.start(rk40, pairA->reg, {QStringLiteral("poll"), QStringLiteral("expect ") + restart,
                                    QStringLiteral("scan ") + lecheCode + QStringLiteral(" 1"), QStringLiteral("expect ") + leche});
        QTRY_VERIFY_WITH_TIMEOUT(a2.finished(), 30000);
        QVERIFY2(a2.passed(), a2.proc.readAll().constData());
        QVERIFY2(back.elapsed() < 10000, qPrintable(QString::number(back.elapsed())));
        QTRY_COMPARE_WITH_TIMEOUT(fieldA(), QStringLiteral("Caja A  %1  %2  En linea  Articulos hoy: 2").arg(linkA, model), 3000);

        QTRY_VERIFY_WITH_TIMEOUT(b.finished(), 60000);
        QVERIFY2(b.passed(), b.proc.readAll().constData());
        QTRY_COMPARE_WITH_TIMEOUT(fieldB(), QStringLiteral("Caja B  %1  %2  En linea  Articulos hoy: 9").arg(pairB.pc, model), 3000);

        auto count = [&](const QString &where) {
            return int(Regional::toNumber(shop.value(QStringLiteral("select count(*) from scontrino where ") + where)));
        };
        QCOMPARE(count(QStringLiteral("flag_reg='A'")), 2);
        QCOMPARE(count(QStringLiteral("flag_reg='B'")), 9);

        // Once B's emulator has gone quiet: an RK80 that stops polling is shown without answers;
        // an RK40 whose last frame was answered is simply idle.
        if (rk40) {
            QTest::qWait(6500);
            QVERIFY(fieldB().contains(QStringLiteral("  En linea  ")));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(fieldB().contains(QStringLiteral("  Sin respuesta  ")), 8000);
        }
        main.polling().stop();
    }

    // A register that has nothing to say is no alarm. The RK40 sells, then waits for the cashier
    // longer than any poll window: its field stays "En linea" all along. The RK80 polls, stops
    // polling for a while (switched off, cable out) and polls again: "Sin respuesta" comes only
    // after several polls' silence and goes with its next poll; while it polls there is none.
    void anIdleRegisterIsNoAlarm_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << true;
        QTest::newRow("RK80") << false;
    }
    void anIdleRegisterIsNoAlarm()
    {
        QFETCH(bool, rk40);
        TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='%1', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1")
                      .arg(rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80")));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 100);
        shop.exec(QStringLiteral("update magazzino set sottoscorta=0"));
        PtyPair pair;
        QVERIFY(pair.start());
        shop.ctx.comDevices[1] = pair.pc;
        MainWindow::Options options;
        options.exitNow = [] {};
        startupRoutine(shop.ctx, {});
        MainWindow main(shop.ctx, options);
        main.resize(1024, 768);
        main.show();
        main.load();
        StatusLine *status = main.statusLine();

        QStringList steps;
        const int quietMs = rk40 ? 8000 : 7000;
        if (rk40) {
            steps << QStringLiteral("poll") << QStringLiteral("expect *P") << QStringLiteral("scan 8001234567890 1")
                  << QStringLiteral("expect ") + pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000")
                  << QStringLiteral("wait %1").arg(quietMs) << QStringLiteral("poll") << QStringLiteral("expect *P");
        } else {
            // Polls every 400 ms (the emulator's gap) for six seconds, a silence, polls again.
            steps << QStringLiteral("poll") << QStringLiteral("expect 0;<OPEN;$N. A 1");
            for (int i = 0; i < 15; ++i) steps << QStringLiteral("poll") << QStringLiteral("expect 0");
            steps << QStringLiteral("wait %1").arg(quietMs);
            for (int i = 0; i < 8; ++i) steps << QStringLiteral("poll") << QStringLiteral("expect 0");
        }

        // The field as the shop sees it, every tenth of a second.
        struct Sample {
            qint64 at;
            QString state;
        };
        QList<Sample> samples;
        QElapsedTimer clock;
        clock.start();
        QTimer sampler;
        bool pictured = false;
        sampler.setInterval(100);
        connect(&sampler, &QTimer::timeout, this, [&] {
            const QString text = status->text(QStringLiteral("cajaA"));
            const QString state = text.contains(QStringLiteral("  En linea  "))        ? QStringLiteral("En linea")
                                  : text.contains(QStringLiteral("  Sin respuesta  ")) ? QStringLiteral("Sin respuesta")
                                                                                      : text;
            if (samples.isEmpty() || samples.last().state != state) samples.append({clock.elapsed(), state});
            // A picture of the line once the RK40 has been idle for some seconds, and when the RK80
            // has fallen silent.
            if (!pictured && (rk40 ? clock.elapsed() > quietMs : samples.size() == 3)) {
                pictured = true;
                screenshot(rk40 ? QStringLiteral("status-rk40-idle") : QStringLiteral("status-rk80-silent"));
            }
        });
        sampler.start();
        Emulator emulator;
        emulator.start(rk40, pair.reg, steps);
        QTRY_VERIFY_WITH_TIMEOUT(emulator.finished(), 60000);
        QVERIFY2(emulator.passed(), emulator.proc.readAll().constData());
        QTest::qWait(1500);   // the status line's next refresh
        sampler.stop();
        main.polling().stop();

        QStringList states;
        for (const Sample &s : samples) states << s.state;
        if (rk40) {
            // Never an alarm: idle for longer than any window of silence.
            QCOMPARE(states, QStringList{QStringLiteral("En linea")});
            QVERIFY(clock.elapsed() > quietMs);
            QVERIFY(status->text(QStringLiteral("cajaA")).endsWith(QStringLiteral("Articulos hoy: 1")));
            QVERIFY(!status->field(QStringLiteral("cajaA"))->styleSheet().contains(QStringLiteral("#8a5a00")));
        } else {
            QCOMPARE(states, (QStringList{QStringLiteral("Sin respuesta"), QStringLiteral("En linea"),
                                          QStringLiteral("Sin respuesta"), QStringLiteral("En linea")}));
            // On line for the whole six seconds of polls, silent only some polls into the quiet.
            QVERIFY2(samples[2].at - samples[1].at >= 6000,
                     qPrintable(QString::number(samples[2].at - samples[1].at)));
            QVERIFY2(samples[3].at - samples[2].at < quietMs, qPrintable(QString::number(samples[3].at - samples[2].at)));
        }
    }

    // "Registrar dialogo con las cajas": off by default; on, the trace holds the very frames
    // the emulator printed, in the same line form; a file that cannot be written is said once.
    void traceReadsSideBySideWithTheEmulator()
    {
        TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='RK40', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 100);
        PtyPair pair;
        QVERIFY(pair.start());
        shop.ctx.comDevices[1] = pair.pc;
        MainWindow::Options options;
        options.exitNow = [] {};
        startupRoutine(shop.ctx, {});
        MainWindow main(shop.ctx, options);
        main.show();
        main.load();
        QAction *entry = main.menuAction(QStringLiteral("&Detalles"), QStringLiteral("Registrar dialogo con las cajas"));
        QVERIFY(entry && entry->isCheckable());
        QVERIFY(!entry->isChecked());
        QVERIFY(!main.traceOn());
        const QString traceFile = QDir(shop.folder()).filePath(QStringLiteral("dialogo-cajas.txt"));
        entry->trigger();
        QVERIFY(entry->isChecked());
        QVERIFY(main.traceOn());
        QCOMPARE(main.traceFile(), traceFile);

        Emulator a;
        a.start(true, pair.reg, {QStringLiteral("poll"), QStringLiteral("expect *P"), QStringLiteral("scan 8001234567890 1"),
                                 QStringLiteral("expect ") + pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000")});
        QTRY_VERIFY_WITH_TIMEOUT(a.finished(), 30000);
        const QString out = QString::fromLatin1(a.proc.readAll());
        QVERIFY2(a.passed(), qPrintable(out));
        entry->trigger();
        QVERIFY(!main.traceOn());

        // The frame lines without their times (and the emulator's payload note) are the same.
        static const QRegularExpression frame(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3} ((?:A|PC) -> (?:PC|A)  [0-9A-F ]+  \\|.*\\|)"));
        QStringList emulatorFrames, traceFrames;
        for (const QString &l : out.split(QLatin1Char('\n')))
            if (auto m = frame.match(l); m.hasMatch()) emulatorFrames << m.captured(1);
        QFile f(traceFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        for (const QString &l : QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            auto m = frame.match(l);
            QVERIFY2(m.hasMatch() && m.captured(1).size() == l.size() - 13, qPrintable(l));
            traceFrames << m.captured(1);
        }
        QCOMPARE(emulatorFrames.size(), 4);
        QCOMPARE(traceFrames, emulatorFrames);

        // A trace file that cannot be written: one message, the entry unchecked.
        QVERIFY(QFile::remove(traceFile));
        QVERIFY(QDir().mkpath(traceFile));   // a folder where the file should go
        entry->trigger();
        QVERIFY(!entry->isChecked());
        QVERIFY(!main.traceOn());
        QCOMPARE(shop.messages.shown.size(), 1);
        QVERIFY(shop.messages.texts().first().startsWith(QStringLiteral("No se puede escribir el registro del dialogo con las cajas")));
        main.polling().stop();
    }
};

QTEST_MAIN(E2eLinkRecovery)
#include "e2e_link_recovery.moc"
