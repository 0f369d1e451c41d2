// Both registers at once, over pseudo-terminal pairs: the register emulator on one end, the
// real serial line and dialogue on the other, driven by timers as the main window does.
#include "link/QtSerialLine.h"
#include "link/RegisterLink.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "support/PtyPair.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <ctime>

using namespace mercalo;
using namespace mercalo::link;

namespace {

// Drives both registers at once over two pseudo-terminal pairs, once per model: a scripted
// register emulator runs on each far end, while the program's serial lines and one RegisterLink
// sit on the near ends, ticked by two timers. Once both scripts have passed, the test reads the
// sale lines, stock, reorder quantity and next ticket numbers the dialogue left in the shop. It
// then removes A's far end and expects A's line to close itself while B's stays open and the
// process stays idle.
QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

// std::clock counts processor time used by this process, not wall time, so a difference taken
// across a wait measures only busy work.
double cpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

} // namespace

class E2eLinkPty : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Without socat on the path, every test in this class is skipped rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
    }

    void bothRegisters_data()
    {
        // Each row runs bothRegisters once, with rk40 true for the RK40 and false for the RK80.
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << true;
        QTest::newRow("RK80") << false;
    }
    void bothRegisters()
    {
        QFETCH(bool, rk40);
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        shop.openRates();
        shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                 "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, previsto, integrazione) "
                                 "values (1, '8001234567890', 'PAN', 'HORNO', 1000, 1210, 6.01, 7.27, 1, false, 0, 10, 0, 0)"));
        shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                 "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, previsto, integrazione) "
                                 "values (2, '8009876543210', 'LECHE D''ORO', 'GRANJA', 200, 220, 1.2, 1.32, 2, false, 0, 5, 8, 0)"));
        // The model flag is set before the lines are opened and the link is built, so both see the
        // chosen model.
        shop.ctx.Cassa_rk40 = rk40;

        test::PtyPair pairA, pairB;
        QVERIFY(pairA.start());
        QVERIFY(pairB.start());
        // Register A on COM1, register B on COM3, as --com1 and --com3 would map them.
        QString error;
        shop.ctx.comDevices[1] = pairA.pc;
        shop.ctx.comDevices[3] = pairB.pc;
        // COM numbers with no entry in comDevices (0 and 5 here) yield no line and leave an error
        // text; only 1 and 3 were mapped above.
        QVERIFY(!QtSerialLine::openCom(shop.ctx, 0, &error));
        QVERIFY(!QtSerialLine::openCom(shop.ctx, 5, &error));
        auto lineA = QtSerialLine::openCom(shop.ctx, 1, &error);
        QVERIFY2(lineA, qPrintable(error));
        auto lineB = QtSerialLine::openCom(shop.ctx, 3, &error);
        QVERIFY2(lineB, qPrintable(error));

        RegisterLink link(shop.ctx);
        link.setLine(Cassa::A, lineA.get());
        link.setLine(Cassa::B, lineB.get());
        // The lines are attached first, so the start routine for the chosen model has both
        // registers to talk to.
        if (rk40) link.Avvio_rk40(); else link.Avvio_rk80();
        QTimer timerA, timerB;
        // Both registers are ticked at the same pace: 300 ms for the RK40, 270 ms for the RK80.
        timerA.setInterval(rk40 ? 300 : 270);
        timerB.setInterval(timerA.interval());
        connect(&timerA, &QTimer::timeout, [&] { link.tick(Cassa::A); });
        connect(&timerB, &QTimer::timeout, [&] { link.tick(Cassa::B); });
        timerA.start();
        timerB.start();

        const QString pan = rk40 ? pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000")
                                 : QStringLiteral("0;#S3: 50: 42: 49: 50: 49: 48: 65;*3;$PAN;#A");
        const QString leche = rk40 ? pad18(QStringLiteral("LECHE D'ORO")) + QStringLiteral("       220C0000")
                                   : QStringLiteral("0;#S3: 49: 42: 50: 50: 48: 66;*3;$LECHE D'ORO;#A");
        // The RK80 scripts scan the barcode without its last digit, so the lookup must find the
        // article from 12 digits.
        const QString panCode = rk40 ? QStringLiteral("8001234567890") : QStringLiteral("800123456789");
        const QString lecheCode = rk40 ? QStringLiteral("8009876543210") : QStringLiteral("800987654321");
        QStringList scriptA, scriptB;
        if (rk40) {
            // The unknown code 8000000000000 gets an empty answer and adds no sale line; after the
            // close, the last scan opens ticket 2, which is never closed.
            scriptA << "poll" << "expect *P"
                    << "scan " + panCode + " 2" << "expect " + pan
                    << "scan " + lecheCode + " 1" << "expect " + leche
                    << "scan 8000000000000 1" << "expect "
                    << "close" << "expect *TSCASSA A- 2"
                    << "scan " + panCode + " 1" << "expect " + pan;
            // The second close has no sale open, so it must not use up a ticket number;
            // Prossimo_ticket_b is still 2 at the end.
            scriptB << "scan " + lecheCode + " 0.5"
                    << "expect " + pad18(QStringLiteral("LECHE D'ORO")) + QStringLiteral("       220C0000")
                    << "close" << "expect *TSCASSA B- 2"
                    << "close" << "expect *P";
        } else {
            scriptA << "poll" << "expect 0;<OPEN;$N. A 1" << "poll" << "expect 0"
                    << "scan " + panCode + " 2" << "expect " + pan << "poll" << "expect 0"
                    << "scan " + lecheCode + " 1" << "expect " + leche
                    << "scan 800000000000 1" << "expect 0;<NON DISPONIBILE;>PREMERE C;*3;"
                    << "close" << "expect 0;$CASSA A- 2"
                    << "command B90" << "expect "
                    << "scan " + panCode + " 1" << "expect " + pan.left(6) + " 49: 42" + pan.mid(13);
            scriptB << "poll" << "expect 0;<OPEN;$N. B 1"
                    << "scan " + lecheCode + " 3" << "expect 0;#S3: 51: 42: 50: 50: 48: 66;*3;$LECHE D'ORO;#A"
                    << "close" << "expect 0;$CASSA B- 2"
                    << "close" << "expect 0;$CASSA B- 2";
        }

        QTemporaryDir dir;
        auto runEmulator = [&](QProcess &proc, const QString &device, const QStringList &steps, const QString &name) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script holds one step per line, written as Latin-1.
            f.write((steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
            f.close();
            proc.setProcessChannelMode(QProcess::MergedChannels);
            proc.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                       {QStringLiteral("--model"), rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80"),
                        QStringLiteral("--device"), device, QStringLiteral("--script"), f.fileName(),
                        QStringLiteral("--gap-ms"), QStringLiteral("400")});
            QVERIFY(proc.waitForStarted(5000));
        };
        QProcess emuA, emuB;
        runEmulator(emuA, pairA.reg, scriptA, QStringLiteral("a.txt"));
        runEmulator(emuB, pairB.reg, scriptB, QStringLiteral("b.txt"));
        // QTRY keeps the event loop running while it waits, and that is what lets timerA and
        // timerB fire link.tick during the whole exchange.
        QTRY_VERIFY_WITH_TIMEOUT(emuA.state() == QProcess::NotRunning && emuB.state() == QProcess::NotRunning, 90000);
        const QByteArray outA = emuA.readAll(), outB = emuB.readAll();
        if (qEnvironmentVariableIsSet("MERCALO_E2E_VERBOSE"))
            qInfo().noquote() << "register A:\n" << outA << "register B:\n" << outB;
        QVERIFY2(emuA.exitStatus() == QProcess::NormalExit && emuA.exitCode() == 0, outA.constData());
        QVERIFY2(emuB.exitStatus() == QProcess::NormalExit && emuB.exitCode() == 0, outB.constData());

        // The sale lines, the stock and the next numbers.
        auto count = [&](const QString &where) {
            return shop.value(QStringLiteral("select count(*) from scontrino where ") + where).toInt();
        };
        // Ticket 1 on A holds PAN times 2 and LECHE times 1, and ticket 2 holds PAN times 1; the
        // unknown code makes the three lines the whole of A's.
        QCOMPARE(count("flag_reg='A' and cod_sco=1 and cod_art=1 and quanti=2"), 1);
        QCOMPARE(count("flag_reg='A' and cod_sco=1 and cod_art=2 and quanti=1"), 1);
        QCOMPARE(count("flag_reg='A' and cod_sco=2 and cod_art=1 and quanti=1"), 1);
        QCOMPARE(count("flag_reg='A'"), 3);
        const double soldB = rk40 ? 0.5 : 3;
        QCOMPARE(count("flag_reg='B' and cod_sco=1 and cod_art=2 and quanti=" + Regional::plainDecimal(soldB)), 1);
        QCOMPARE(count("flag_reg='B'"), 1);
        // One LECHE line comes from each register, and its description is the article's nome and
        // descrizione joined by one space.
        QCOMPARE(count("descrizione='LECHE D''ORO GRANJA'"), 2);
        // PAN stock: 10 minus 2 minus 1 leaves 8.
        QCOMPARE(shop.value("select giacenza from magazzino where cod_art=1").toDouble(), 8.0);
        // RK40: 5 - 1 - 0.5 = 3.5 left, so integrazione is 8 - 3.5 = 4.5. RK80: 5 - 1 - 3 = 1
        // left, so integrazione is 7.
        QCOMPARE(shop.value("select giacenza from magazzino where cod_art=2").toDouble(), 5 - 1 - soldB);
        QCOMPARE(shop.value("select integrazione from magazzino where cod_art=2").toDouble(), 8 - (5 - 1 - soldB));
        // A closed ticket 1 and sold on ticket 2 without closing it; B closed ticket 1 and then
        // closed an empty sale. Both next numbers are therefore 2.
        QCOMPARE(shop.ctx.Prossimo_ticket_a, 2.0);
        QCOMPARE(shop.ctx.Prossimo_ticket_b, 2.0);

        // The far end of A goes away: A's line closes itself, B's stays, nothing spins.
        QSignalSpy closedA(lineA.get(), &QtSerialLine::closed);
        pairA.stop();
        // Only A's near end is polled for closing; the spy then proves closed was emitted exactly
        // once, not once per tick.
        QTRY_VERIFY_WITH_TIMEOUT(!lineA->isOpen(), 5000);
        QCOMPARE(closedA.size(), 1);
        QVERIFY(lineB->isOpen());
        const double cpu0 = cpuSeconds();
        QTest::qWait(1500);
        const double cpu = cpuSeconds() - cpu0;
        // Less than 0.75 s of processor time over a 1.5 s wait means the process was busy under
        // half the time, so a loop retrying the dead line would fail here.
        QVERIFY2(cpu < 0.75, qPrintable(QStringLiteral("%1 s of processor time in 1.5 s idle").arg(cpu)));
        timerA.stop();
        timerB.stop();
    }
};

// No widgets are used: a core application supplies the event loop that the timers and serial lines
// need.
QTEST_GUILESS_MAIN(E2eLinkPty)
#include "e2e_link_pty.moc"
