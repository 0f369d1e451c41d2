// Copies of the shop's database end to end. Through the real main window: "Copia de
// seguridad..." while register A sells over a pseudo-terminal. With the real binary: the copy
// of the day at the first start, and `--restore`, refused while the program runs on the folder.
#include "link/QtSerialLine.h"
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"
#include "store/Backup.h"
#include "store/Regional.h"
#include "support/PtyPair.h"
#include "support/TestShop.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;

namespace {

// Hashes the file with SHA-256, or returns an empty array if it cannot be opened. It proves that a
// refused restore left the database byte for byte unchanged.
QByteArray digestOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

// Only register A lines are collected. The 200000 seeded lines are tagged B, so they never count
// as sales from the emulator.
QSet<int> saleIds(Database &db)
{
    QSet<int> ids;
    auto rs = db.openRecordset(QStringLiteral("select id_sco from scontrino where flag_reg='A'"), dbOpenSnapshot);
    while (!rs->eof()) {
        ids << int(Regional::toNumber(rs->field(0)));
        rs->moveNext();
    }
    return ids;
}

// Runs the program binary on the offscreen platform, so no display is needed. The channels are
// merged, so out holds standard output and error together.
struct Run {
    QProcess proc;
    int exitCode = -1;
    QString out;
    void start(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc.setProcessEnvironment(env);
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral(MERCALO_PROGRAM), args);
    }
    bool finish()
    {
        // After 30 s it returns false, leaving exitCode at -1 and out empty.
        if (!proc.waitForFinished(30000)) return false;
        exitCode = proc.exitCode();
        out = QString::fromLocal8Bit(proc.readAll());
        return true;
    }
};

} // namespace

class E2eBackup : public QObject {
    Q_OBJECT
private slots:
    void copyOnDemandWhileARegisterSells()
    {
        // The test is skipped where socat cannot be found.
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) QSKIP("socat is not installed");
        TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='RK40', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 1000);
        // A few months of sales already in the file: the copy takes many steps.
        shop.db().executeNative(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
            "INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo) "
            "SELECT 1000000 + i, 1 + i / 20, date('2026-06-01', '+' || (i / 1500) || ' days'), 'B', 1, 'PAN HORNO', 1, 1000 FROM n"));
        PtyPair pair;
        QVERIFY(pair.start());
        // The program talks on the pc end of the pair, and the emulator is given the reg end.
        shop.ctx.comDevices[1] = pair.pc;
        QTemporaryDir usb;
        MainWindow::Options options;
        // The exit hook does nothing, so the window cannot end the test process. The folder
        // chooser returns the temporary folder instead of opening a dialog.
        options.exitNow = [] {};
        options.chooseBackupFolder = [&] { return usb.path(); };
        // The startup routine runs on the context before the main window is built and loaded.
        startupRoutine(shop.ctx, {});
        MainWindow main(shop.ctx, options);
        main.show();
        main.load();
        QVERIFY(shop.messages.shown.isEmpty());

        QTemporaryDir scripts;
        QFile script(scripts.filePath(QStringLiteral("a.txt")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Twelve scans, each with the reply the register must receive. With a 350 ms gap, the
        // sales go on while the copy is being made.
        for (int i = 0; i < 12; ++i) script.write("scan 8001234567890 1\nexpect PAN                     1210B0000\n");
        script.close();
        QProcess emulator;
        emulator.setProcessChannelMode(QProcess::MergedChannels);
        emulator.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                       {QStringLiteral("--model"), QStringLiteral("RK40"), QStringLiteral("--device"), pair.reg, QStringLiteral("--script"),
                        script.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("350")});
        QVERIFY(emulator.waitForStarted(5000));
        // The copy starts only after at least three sales have been recorded.
        QTRY_VERIFY_WITH_TIMEOUT(saleIds(shop.db()).size() >= 3, 20000);

        // Every line the register had its answer for is in the copy.
        const QSet<int> answered = saleIds(shop.db());
        QAction *entry = main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("Copia de seguridad..."));
        QVERIFY(entry);
        entry->trigger();
        auto *progress = main.findChild<QProgressDialog *>(QStringLiteral("copiaProgreso"));
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        // The progress dialog is not modal, so the window keeps serving the register during the
        // copy.
        QVERIFY(!progress->isModal());
        // The single message marks the end of the copy.
        QTRY_COMPARE_WITH_TIMEOUT(shop.messages.shown.size(), 1, 60000);
        const QStringList files = QDir(usb.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString copy = QDir(usb.path()).filePath(files.first());
        QVERIFY(files.first().startsWith(QStringLiteral("solvara-")) && files.first().endsWith(QStringLiteral(".mdb")));
        QCOMPARE(shop.messages.texts().first(), QStringLiteral("Copia de seguridad hecha en:\n") + copy);

        // The register kept being served all along.
        QTRY_VERIFY_WITH_TIMEOUT(emulator.state() == QProcess::NotRunning, 60000);
        // Exit code 0 means every expect line in the script matched its reply.
        QVERIFY2(emulator.exitCode() == 0, emulator.readAll().constData());

        QCOMPARE(backup::checkCopy(copy), QString());
        auto copied = Database::open(copy);
        const QSet<int> inCopy = saleIds(*copied);
        // The copy must hold at least every line recorded before it started; later lines may or
        // may not be in it.
        QVERIFY(inCopy.contains(answered));
        // All 200000 seeded B lines made it into the copy.
        QCOMPARE(int(Regional::toNumber(copied->firstField(QStringLiteral("select count(*) from scontrino where flag_reg='B'")))), 200000);
        copied->close();
        main.polling().stop();
    }

    // A folder that cannot be written: one clear message, no file left, the database untouched.
    void copyOnDemandIntoAFolderThatCannotBeWritten()
    {
        // The target is a regular file named USB, not a folder.
        TestShop shop;
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0 where cod_gen=1"));
        QTemporaryDir usb;
        QFile notAFolder(usb.filePath(QStringLiteral("USB")));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        MainWindow::Options options;
        options.exitNow = [] {};
        options.chooseBackupFolder = [&] { return notAFolder.fileName(); };
        startupRoutine(shop.ctx, {});
        MainWindow main(shop.ctx, options);
        main.show();
        main.load();
        main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("Copia de seguridad..."))->trigger();
        QTRY_COMPARE(shop.messages.shown.size(), 1);
        const QString text = shop.messages.texts().first();
        QVERIFY2(text.startsWith(QStringLiteral("No se ha podido hacer la copia de seguridad en ") + notAFolder.fileName()), qPrintable(text));
        QVERIFY(text.endsWith(QStringLiteral("La base de datos no ha sido modificada.")));
        // Only the USB file remains, so no partial copy was left behind.
        QCOMPARE(QDir(usb.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("USB")});
        // The progress dialog was either never created or is no longer visible.
        QVERIFY(!main.findChild<QProgressDialog *>(QStringLiteral("copiaProgreso")) ||
                !main.findChild<QProgressDialog *>(QStringLiteral("copiaProgreso"))->isVisible());
        // A write after the failed copy shows the database is still usable.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 4)"));
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select count(*) from aliquote where cod_aliquota=3")))), 1);
    }

    void dailyCopyAndRestoreWithTheProgram()
    {
        QTemporaryDir shop;
        Run create;
        // The database is created by the program itself, in the same folder the later runs use.
        create.start({QStringLiteral("--create-database"), shop.path()});
        QVERIFY(create.finish());
        QCOMPARE(create.exitCode, 0);
        const QString dbPath = QDir(shop.path()).filePath(QStringLiteral("solvara.mdb"));
        {
            auto db = Database::open(dbPath);
            db->execute(QStringLiteral("update generale set ser1=0, ser2=0, data_euro=datevalue('01/01/2099') where cod_gen=1"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
            db->close();
        }

        // The first start of the day copies the database before the main window loads.
        Run program;
        program.start({QStringLiteral("--folder"), shop.path()});
        QVERIFY(program.proc.waitForStarted(10000));
        const QString copias = QDir(shop.path()).filePath(QStringLiteral("copias"));
        // The daily copy goes into the copias subfolder; the wait allows up to 30 s.
        QTRY_COMPARE_WITH_TIMEOUT(backup::copiesIn(copias).size(), 1, 30000);
        const QString daily = backup::copiesIn(copias).first();
        // The copy's name begins with today's date as yyyyMMdd.
        QVERIFY(QFileInfo(daily).fileName().startsWith(QStringLiteral("solvara-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(backup::checkCopy(daily), QString());

        // While the program runs on the folder, a restore is refused and changes nothing.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(backup::inUseLockFile(shop.path())), 10000);
        Run refused;
        refused.start({QStringLiteral("--restore"), daily, QStringLiteral("--folder"), shop.path()});
        QVERIFY(refused.finish());
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.out.contains(QStringLiteral("esta abierto en la carpeta")), qPrintable(refused.out));
        // No solvara.mdb.antes-* file means nothing was moved aside.
        QCOMPARE(QDir(shop.path()).entryList({QStringLiteral("solvara.mdb.antes-*")}, QDir::Files).size(), 0);

        program.proc.terminate();
        QVERIFY(program.proc.waitForFinished(15000));

        // A file that is not ours is refused.
        QTemporaryDir other;
        const QString foreign = other.filePath(QStringLiteral("listino.mdb"));
        {
            QFile f(foreign);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The file has an .mdb name but plain text content, and the restore refuses it.
            f.write("8001234567890 PAN 1,00\n");
        }
        const QByteArray before = digestOf(dbPath);
        Run wrong;
        wrong.start({QStringLiteral("--restore"), foreign, QStringLiteral("--folder"), shop.path()});
        QVERIFY(wrong.finish());
        QVERIFY(wrong.exitCode != 0);
        QVERIFY2(wrong.out.contains(QStringLiteral("no es una copia de una base de datos de Mercalo")), qPrintable(wrong.out));
        QCOMPARE(digestOf(dbPath), before);

        // With the program closed, the day's copy goes back in place; the former file is kept.
        {
            auto db = Database::open(dbPath);
            // The extra rate is added after the daily copy was taken. After the restore, the
            // database holds one rate and the file that was moved aside holds two.
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
            db->close();
        }
        Run restore;
        restore.start({QStringLiteral("--restore"), daily, QStringLiteral("--folder"), shop.path()});
        QVERIFY(restore.finish());
        QVERIFY2(restore.exitCode == 0, qPrintable(restore.out));
        const QStringList kept = QDir(shop.path()).entryList({QStringLiteral("solvara.mdb.antes-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        // The output names the solvara.mdb.antes-* file that kept the former database.
        QVERIFY(restore.out.contains(kept.first()));
        auto count = [](const QString &file) {
            auto db = Database::open(file);
            const int n = int(Regional::toNumber(db->firstField(QStringLiteral("select count(*) from aliquote"))));
            db->close();
            return n;
        };
        QCOMPARE(count(dbPath), 1);
        QCOMPARE(count(QDir(shop.path()).filePath(kept.first())), 2);
    }
};

QTEST_MAIN(E2eBackup)
#include "e2e_backup.moc"
