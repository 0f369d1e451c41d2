// The real program on a shop folder whose disk is full or read-only at the start: the registers
// are served as always, the sales wait in the program's journal, and once the disk can be
// written again every line acknowledged to a register is recorded with its ticket number, and
// the closed ticket taken off stock exactly once. The shop lives on a small file system of the
// test's own (made as root), which is filled up or remounted read-only and back.
#include "store/Database.h"
#include "store/Regional.h"
#include "support/OpenFiles.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace mercalo;
using mercalo::test::openFiles;

namespace {

bool run(const QString &program, const QStringList &args) { return QProcess::execute(program, args) == 0; }

QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

} // namespace

class E2eRefusedWrites : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to make a small file system full or read-only");
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
    }

    void salesWaitAndAreRecorded_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("read-only") << QStringLiteral("read-only");
    }
    void salesWaitAndAreRecorded()
    {
        QFETCH(QString, cause);
        QTemporaryDir mountPoint, home;
        const QString shop = mountPoint.path();
        QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=16m"), QStringLiteral("tmpfs"), shop}));
        struct Unmount { QString path; ~Unmount() { QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), path}); } } unmount{shop};

        QProcess create;
        create.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--create-database"), shop});
        QVERIFY(create.waitForFinished(30000));
        QCOMPARE(create.exitCode(), 0);
        const QString dbPath = QDir(shop).filePath(QStringLiteral("solvara.mdb"));
        {
            auto db = Database::open(dbPath);
            db->execute(QStringLiteral("update generale set ser1=1, ser2=-1, tipo_cassa='RK40', usa_euro=false, "
                                       "data_euro=datevalue('01/01/2099') where cod_gen=1"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, "
                                       "integrazione) values (1, '8001234567890', 'PAN', 'HORNO', 1000, 1210, 6.01, 7.27, 1, false, 0, 10, 0, 0, 0)"));
            db->close();
        }
        // The shop's other files, as a first start writes them, before the disk is lost.
        QVERIFY(QDir(shop).mkpath(QStringLiteral("copias")));

        const QString filler = QDir(shop).filePath(QStringLiteral("relleno"));
        if (cause == QLatin1String("full")) {
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'x');
            while (f.write(block) == block.size()) {}
        } else {
            QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), shop}));
        }

        test::PtyPair pair;
        QVERIFY(pair.start());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), shop, QStringLiteral("--com1"), pair.pc});
        QVERIFY(program.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(openFiles(program.processId()).contains(pair.pc), 60000);

        // Ticket 1 (2 + 1 loaves) closed, ticket 2 (1 loaf) open: all answered as always.
        const QString pan = pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000");
        QTemporaryDir scripts;
        QFile script(scripts.filePath(QStringLiteral("a.txt")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("poll\nexpect *P\nscan 8001234567890 2\nexpect %1\nscan 8001234567890 1\nexpect %1\n"
                                    "close\nexpect *TSCASSA A- 2\nscan 8001234567890 1\nexpect %1\n").arg(pan).toLatin1());
        script.close();
        QProcess emulator;
        emulator.setProcessChannelMode(QProcess::MergedChannels);
        emulator.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                       {QStringLiteral("--model"), QStringLiteral("RK40"), QStringLiteral("--device"), pair.reg,
                        QStringLiteral("--script"), script.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("400")});
        QVERIFY(emulator.waitForStarted(5000));
        QVERIFY(emulator.waitForFinished(60000));
        QVERIFY2(emulator.exitCode() == 0, emulator.readAll().constData());
        QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());

        auto count = [&](const QString &where) {
            auto db = Database::open(dbPath);
            return int(Regional::toNumber(db->firstField(QStringLiteral("select count(*) from scontrino where ") + where)));
        };
        QCOMPARE(count(QStringLiteral("flag_reg='A'")), 0);   // nothing could be written yet

        // The disk can be written again: within a few seconds every sale is recorded.
        if (cause == QLatin1String("full"))
            QVERIFY(QFile::remove(filler));
        else
            QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), shop}));
        QTRY_COMPARE_WITH_TIMEOUT(count(QStringLiteral("flag_reg='A'")), 3, 20000);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);

        auto db = Database::open(dbPath);
        auto n = [&](const QString &sql) { return Regional::toNumber(db->firstField(sql)); };
        QCOMPARE(n(QStringLiteral("select count(*) from scontrino where cod_sco=1 and quanti=2")), 1.0);
        QCOMPARE(n(QStringLiteral("select count(*) from scontrino where cod_sco=1")), 2.0);
        QCOMPARE(n(QStringLiteral("select count(*) from scontrino where cod_sco=2 and quanti=1")), 1.0);
        // Ticket 1 off stock once; ticket 2 still open.
        QCOMPARE(n(QStringLiteral("select giacenza from magazzino where cod_art=1")), 7.0);
        QCOMPARE(n(QStringLiteral("select count(*) from scontrino where da_scaricare=1")), 1.0);
        QCOMPARE(db->firstField(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    }
};

QTEST_GUILESS_MAIN(E2eRefusedWrites)
#include "e2e_refused_writes.moc"
