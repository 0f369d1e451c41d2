// Two PCs on one PostgreSQL database: two real programs, each with a folder of its own, started
// on the same server; "Caja A" is cabled to the first PC and "Caja B" to the second (each PC's
// other port is there but silent). Both registers sell the same articles and close tickets at
// the same time. Afterwards every sale line is there with an id of its own, each register's
// tickets are numbered 1, 2, 3... once each, and the stock fell by exactly what was sold.
#include "store/Database.h"
#include "store/Regional.h"
#include "support/OpenFiles.h"
#include "support/PgServer.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace mercalo;
using mercalo::test::openFiles;

namespace {

QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

constexpr int kTickets = 5;

// One PC: a program with its own folder and both ports on pseudo-terminals, the register it
// serves played by the emulator on one of them.
struct Pc {
    QTemporaryDir folder;
    test::PtyPair com1, com2;
    QProcess program;
    QProcess emulator;
};

} // namespace

class E2eTwoPcs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the program open its ports");
    }

    void bothPcsSellAtOnce()
    {
        const QString address = test::PgServer::shared().createDatabase();
        QProcess create;
        create.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--create-database"), address});
        QVERIFY(create.waitForFinished(30000));
        QCOMPARE(create.exitCode(), 0);
        {
            auto db = Database::open(address);
            db->execute(QStringLiteral("update generale set ser1=1, ser2=2, tipo_cassa='RK40', usa_euro=false, "
                                       "data_euro=datevalue('01/01/2099') where cod_gen=1"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, integrazione) "
                                       "values (1, '8001234567890', 'PAN', 'HORNO', 1000, 1210, 6.01, 7.27, 1, false, 0, 100, 0, 0, 0)"));
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, integrazione) "
                                       "values (2, '8009876543210', 'LECHE D''ORO', 'GRANJA', 200, 220, 1.2, 1.32, 2, false, 0, 50, 0, 80, 0)"));
            db->close();
        }

        Pc pcs[2];
        for (Pc &pc : pcs) {
            QVERIFY(pc.folder.isValid());
            QVERIFY(pc.com1.start());
            QVERIFY(pc.com2.start());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            env.insert(QStringLiteral("MERCALO_DATABASE"), address);
            pc.program.setProcessEnvironment(env);
            pc.program.setProcessChannelMode(QProcess::MergedChannels);
            pc.program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), pc.folder.path(), QStringLiteral("--com1"),
                                                               pc.com1.pc, QStringLiteral("--com2"), pc.com2.pc});
            QVERIFY(pc.program.waitForStarted(10000));
        }
        for (Pc &pc : pcs)
            QTRY_VERIFY_WITH_TIMEOUT(openFiles(pc.program.processId()).contains(pc.com1.pc)
                                         && openFiles(pc.program.processId()).contains(pc.com2.pc),
                                     60000);

        // Each register: tickets of two loaves and one milk, closed one after the other; the
        // next ticket's number comes with each close.
        const QString pan = pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000");
        const QString leche = pad18(QStringLiteral("LECHE D'ORO")) + QStringLiteral("       220C0000");
        QTemporaryDir scripts;
        const char *letters[2] = {"A", "B"};
        for (int i = 0; i < 2; ++i) {
            QStringList steps{QStringLiteral("poll"), QStringLiteral("expect *P")};
            for (int t = 1; t <= kTickets; ++t)
                steps << QStringLiteral("scan 8001234567890 2") << QStringLiteral("expect ") + pan
                      << QStringLiteral("scan 8009876543210 1") << QStringLiteral("expect ") + leche
                      << QStringLiteral("close") << QStringLiteral("expect *TSCASSA %1- %2").arg(QLatin1String(letters[i])).arg(t + 1);
            QFile f(scripts.filePath(QStringLiteral("caja%1.txt").arg(QLatin1String(letters[i]))));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write((steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
            f.close();
            // Caja A on the first PC's COM1, Caja B on the second PC's COM2.
            const QString device = i == 0 ? pcs[0].com1.reg : pcs[1].com2.reg;
            QProcess &emu = pcs[i].emulator;
            emu.setProcessChannelMode(QProcess::MergedChannels);
            emu.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                      {QStringLiteral("--model"), QStringLiteral("RK40"), QStringLiteral("--device"), device, QStringLiteral("--script"),
                       f.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("50"), QStringLiteral("--name"),
                       QLatin1String(letters[i])});
            QVERIFY(emu.waitForStarted(5000));
        }
        QTRY_VERIFY_WITH_TIMEOUT(pcs[0].emulator.state() == QProcess::NotRunning && pcs[1].emulator.state() == QProcess::NotRunning,
                                 90000);
        for (Pc &pc : pcs) {
            const QByteArray out = pc.emulator.readAll();
            QVERIFY2(pc.emulator.exitStatus() == QProcess::NormalExit && pc.emulator.exitCode() == 0, out.constData());
            QVERIFY2(pc.program.state() == QProcess::Running, pc.program.readAll().constData());
        }
        for (Pc &pc : pcs) {
            ::kill(pid_t(pc.program.processId()), SIGTERM);
            if (!pc.program.waitForFinished(20000)) {
                pc.program.kill();
                QFAIL("the program did not stop on its signal");
            }
            QCOMPARE(pc.program.exitCode(), 0);
        }

        auto db = Database::open(address);
        auto number = [&](const QString &statement) { return Regional::toNumber(db->firstField(statement)); };
        // Every sale line, each with an id of its own.
        QCOMPARE(number(QStringLiteral("select count(*) from scontrino")), 2.0 * kTickets * 2);
        {
            auto rs = db->openRecordset(QStringLiteral("select id_sco from scontrino"), dbOpenSnapshot);
            QSet<int> ids;
            for (; !rs->eof(); rs->moveNext()) ids.insert(int(Regional::toNumber(rs->field(0))));
            QCOMPARE(ids.size(), 2 * kTickets * 2);
        }
        // Each register's tickets 1..k, once each, with their two lines.
        for (const char *reg : letters) {
            const QString where = QStringLiteral("select count(*) from scontrino where flag_reg='") + QLatin1String(reg) + QLatin1Char('\'');
            for (int t = 1; t <= kTickets; ++t) {
                QCOMPARE(number(where + QStringLiteral(" and cod_sco=%1 and cod_art=1 and quanti=2").arg(t)), 1.0);
                QCOMPARE(number(where + QStringLiteral(" and cod_sco=%1 and cod_art=2 and quanti=1").arg(t)), 1.0);
            }
            QCOMPARE(number(where), 2.0 * kTickets);
            QCOMPARE(number(where + QStringLiteral(" and da_scaricare=1")), 0.0);
        }
        // Stock: 2 loaves and 1 milk per ticket, 2k tickets; the milk's reorder quantity follows.
        QCOMPARE(number(QStringLiteral("select giacenza from magazzino where cod_art=1")), 100.0 - 2 * 2 * kTickets);
        QCOMPARE(number(QStringLiteral("select giacenza from magazzino where cod_art=2")), 50.0 - 1 * 2 * kTickets);
        QCOMPARE(number(QStringLiteral("select integrazione from magazzino where cod_art=2")), 80.0 - (50.0 - 2 * kTickets));
        db->close();
    }
};

QTEST_GUILESS_MAIN(E2eTwoPcs)
#include "e2e_two_pcs.moc"
