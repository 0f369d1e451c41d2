// The real program end to end: a shop folder made by `mercalo --create-database`, the program
// started on it with both registers on pseudo-terminals, the register emulator playing register
// A and register B. Sales are answered and recorded, a ticket close takes the goods off stock and
// brings the next number, for RK40 and for RK80, with the shop's database in its folder or on a
// PostgreSQL server.
#include "store/Database.h"
#include "store/Regional.h"
#include "support/OpenFiles.h"
#include "support/PgServer.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace mercalo;
using mercalo::test::openFiles;

namespace {

QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

} // namespace

class E2eProgramRegisters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the program open its ports");
    }

    // Both models, each program then stopped by the system as at shutdown, logout or Ctrl+C:
    // the stop is clean and solvara.mdb alone holds the day's sales.
    void bothRegisters_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<int>("stopSignal");
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<bool>("euro");   // prices with cents: the number text of the frames
        QTest::newRow("RK40, SIGTERM") << true << int(SIGTERM) << false << false;
        QTest::newRow("RK80, SIGHUP") << false << int(SIGHUP) << false << false;
        QTest::newRow("RK40, SIGINT") << true << int(SIGINT) << false << false;
        QTest::newRow("RK40 in euros, SIGTERM") << true << int(SIGTERM) << false << true;
        QTest::newRow("RK80 in euros, SIGTERM") << false << int(SIGTERM) << false << true;
        QTest::newRow("RK40 on PostgreSQL, SIGTERM") << true << int(SIGTERM) << true << false;
        QTest::newRow("RK80 on PostgreSQL, SIGINT") << false << int(SIGINT) << true << false;
    }
    void bothRegisters()
    {
        QFETCH(bool, rk40);
        QFETCH(int, stopSignal);
        QFETCH(bool, onServer);
        QFETCH(bool, euro);
        QTemporaryDir shop;
        QVERIFY(shop.isValid());

        // The shop folder as a new installation makes it, or the shop's tables in an empty
        // database on the server.
        const QString address = onServer ? test::PgServer::shared().createDatabase() : QString();
        QProcess create;
        create.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--create-database"), onServer ? address : shop.path()});
        QVERIFY(create.waitForFinished(30000));
        QCOMPARE(create.exitCode(), 0);
        const QString dbPath = onServer ? address : QDir(shop.path()).filePath(QStringLiteral("solvara.mdb"));
        {
            auto db = Database::open(dbPath);
            db->execute(QStringLiteral("update generale set ser1=1, ser2=2, tipo_cassa='%1', usa_euro=%2, "
                                       "data_euro=datevalue('01/01/2099') where cod_gen=1")
                            .arg(rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80"),
                                 euro ? QStringLiteral("true") : QStringLiteral("false")));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
            // Nothing below its safety stock: the start asks no question.
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, integrazione) "
                                       "values (1, '8001234567890', 'PAN', 'HORNO', 1000, 1210, 6.01, 7.27, 1, false, 0, 10, 0, 0, 0)"));
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, integrazione) "
                                       "values (2, '8009876543210', 'LECHE D''ORO', 'GRANJA', 200, 220, 1.2, 1.32, 2, false, 0, 5, 0, 8, 0)"));
            db->close();
        }

        test::PtyPair pairA, pairB;
        QVERIFY(pairA.start());
        QVERIFY(pairB.start());

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        if (onServer) env.insert(QStringLiteral("MERCALO_DATABASE"), address);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), shop.path(), QStringLiteral("--com1"), pairA.pc,
                                                        QStringLiteral("--com2"), pairB.pc});
        QVERIFY(program.waitForStarted(10000));
        // The splash ends by itself; then the main window's Load opens both ports.
        QTRY_VERIFY_WITH_TIMEOUT(openFiles(program.processId()).contains(pairA.pc)
                                     && openFiles(program.processId()).contains(pairB.pc),
                                 60000);
        // The first start filled the shop folder with the program's files.
        for (const char *file : {"icone/welcome.gif", "about.txt", "leggi.txt"})
            QVERIFY2(QFileInfo::exists(QDir(shop.path()).filePath(QLatin1String(file))), file);

        // RK40: the price right-aligned in 10 characters with a decimal point; RK80: one code per
        // character of the price, the decimal comma sent as 48.
        QString pan, leche;
        if (!euro) {
            pan = rk40 ? pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000")
                       : QStringLiteral("0;#S3: 50: 42: 49: 50: 49: 48: 65;*3;$PAN;#A");
            leche = rk40 ? pad18(QStringLiteral("LECHE D'ORO")) + QStringLiteral("       220C0000")
                         : QStringLiteral("0;#S3: 49: 42: 50: 50: 48: 66;*3;$LECHE D'ORO;#A");
        } else {
            pan = rk40 ? pad18(QStringLiteral("PAN")) + QStringLiteral("      7.27B0000")
                       : QStringLiteral("0;#S3: 50: 42: 55: 48: 50: 55: 65;*3;$PAN;#A");
            leche = rk40 ? pad18(QStringLiteral("LECHE D'ORO")) + QStringLiteral("      1.32C0000")
                         : QStringLiteral("0;#S3: 49: 42: 49: 48: 51: 50: 66;*3;$LECHE D'ORO;#A");
        }
        const QString panCode = rk40 ? QStringLiteral("8001234567890") : QStringLiteral("800123456789");
        const QString lecheCode = rk40 ? QStringLiteral("8009876543210") : QStringLiteral("800987654321");
        QStringList scriptA, scriptB;
        if (rk40) {
            scriptA << "poll" << "expect *P"
                    << "scan " + panCode + " 2" << "expect " + pan
                    << "scan " + lecheCode + " 1" << "expect " + leche
                    << "close" << "expect *TSCASSA A- 2"
                    << "scan " + panCode + " 1" << "expect " + pan;
            scriptB << "scan " + lecheCode + " 1" << "expect " + leche
                    << "close" << "expect *TSCASSA B- 2";
        } else {
            scriptA << "poll" << "expect 0;<OPEN;$N. A 1" << "poll" << "expect 0"
                    << "scan " + panCode + " 2" << "expect " + pan
                    << "scan " + lecheCode + " 1" << "expect " + leche
                    << "close" << "expect 0;$CASSA A- 2"
                    << "scan " + panCode + " 1" << "expect " + pan.left(6) + " 49: 42" + pan.mid(13);
            scriptB << "poll" << "expect 0;<OPEN;$N. B 1"
                    << "scan " + lecheCode + " 1" << "expect " + leche
                    << "close" << "expect 0;$CASSA B- 2";
        }

        QTemporaryDir scripts;
        auto runEmulator = [&](QProcess &proc, const QString &device, const QStringList &steps, const QString &name) {
            QFile f(scripts.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
            f.close();
            proc.setProcessChannelMode(QProcess::MergedChannels);
            proc.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                       {QStringLiteral("--model"), rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80"), QStringLiteral("--device"),
                        device, QStringLiteral("--script"), f.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("400")});
            QVERIFY(proc.waitForStarted(5000));
        };
        QProcess emuA, emuB;
        runEmulator(emuA, pairA.reg, scriptA, QStringLiteral("a.txt"));
        runEmulator(emuB, pairB.reg, scriptB, QStringLiteral("b.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(emuA.state() == QProcess::NotRunning && emuB.state() == QProcess::NotRunning, 90000);
        const QByteArray outA = emuA.readAll(), outB = emuB.readAll();
        QVERIFY2(emuA.exitStatus() == QProcess::NormalExit && emuA.exitCode() == 0, outA.constData());
        QVERIFY2(emuB.exitStatus() == QProcess::NormalExit && emuB.exitCode() == 0, outB.constData());
        QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());

        ::kill(pid_t(program.processId()), stopSignal);
        if (!program.waitForFinished(20000)) {
            program.kill();
            QFAIL("the program did not stop on its signal");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QTemporaryDir stick;
        QString copyPath = dbPath;
        if (!onServer) {
            // The log went back into the file: the folder holds solvara.mdb alone.
            QVERIFY(!QFileInfo::exists(dbPath + QStringLiteral("-wal")));
            QVERIFY(!QFileInfo::exists(dbPath + QStringLiteral("-shm")));
            // What the program recorded is read from a copy of solvara.mdb alone (a backup on
            // a stick).
            copyPath = QDir(stick.path()).filePath(QStringLiteral("solvara.mdb"));
            QVERIFY(QFile::copy(dbPath, copyPath));
        }
        // The sale lines, the stock and the ticket numbers.
        auto db = Database::open(copyPath);
        auto count = [&](const QString &where) {
            return int(Regional::toNumber(db->firstField(QStringLiteral("select count(*) from scontrino where ") + where)));
        };
        QCOMPARE(count(QStringLiteral("flag_reg='A' and cod_sco=1 and cod_art=1 and quanti=2")), 1);
        QCOMPARE(count(QStringLiteral("flag_reg='A' and cod_sco=1 and cod_art=2 and quanti=1")), 1);
        QCOMPARE(count(QStringLiteral("flag_reg='A' and cod_sco=2 and cod_art=1 and quanti=1")), 1);
        QCOMPARE(count(QStringLiteral("flag_reg='A'")), 3);
        QCOMPARE(count(QStringLiteral("flag_reg='B' and cod_sco=1 and cod_art=2 and quanti=1")), 1);
        QCOMPARE(count(QStringLiteral("flag_reg='B'")), 1);
        // Ticket 1 of A (2 loaves, 1 milk) and ticket 1 of B (1 milk) are closed; A's ticket 2 is open.
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select giacenza from magazzino where cod_art=1"))), 8.0);
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select giacenza from magazzino where cod_art=2"))), 3.0);
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select integrazione from magazzino where cod_art=2"))), 5.0);
        // The price each line was charged at, as the register read it.
        const QString charged = euro ? QStringLiteral("prezzo_ivato_e") : QStringLiteral("prezzo_ivato");
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select sum(%1) from scontrino where cod_art=1").arg(charged))),
                 euro ? 2 * 7.27 : 2 * 1210.0);
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select sum(%1) from scontrino where cod_art=2").arg(charged))),
                 euro ? 2 * 1.32 : 2 * 220.0);
        db->close();
    }
};

QTEST_GUILESS_MAIN(E2eProgramRegisters)
#include "e2e_program_registers.moc"
