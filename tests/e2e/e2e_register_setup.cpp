// A register set up in the window and found again at the next start: the setup window is opened
// from the real main window's menu and driven by keys, a USB adapter is chosen by its stable
// by-id name (a pseudo-terminal standing in for it, under a device folder of the test's own);
// then the real program, started as the desktop's menu entry starts it (no arguments but the
// shop folder), opens that device and serves the register the emulator plays.
#include "shell/PortDevices.h"
#include "shell/Startup.h"
#include "shell/ui/FrmSetup.h"
#include "shell/ui/MainWindow.h"
#include "store/Regional.h"
#include "support/OpenFiles.h"
#include "support/PtyPair.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;

namespace {

QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

// MERCALO_SCREENSHOTS=DIR (under Xvfb, with the xcb platform) leaves a picture of the screen.
void screenshot(const QString &name)
{
    const QString dir = qEnvironmentVariable("MERCALO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    QTest::qWait(150);
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  dir + QLatin1Char('/') + name + QStringLiteral(".png")});
}

} // namespace

class E2eRegisterSetup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the program open its ports");
    }

    void chosenInTheWindowOpenedAtTheNextStart()
    {
        TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0, tipo_cassa='RK40', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 100);
        shop.exec(QStringLiteral("update magazzino set sottoscorta=0"));

        // The PC's devices: a built-in port and a USB adapter with its by-id name.
        PtyPair pair;
        QVERIFY(pair.start());
        QTemporaryDir root;
        const QString dev = root.path() + QStringLiteral("/dev/");
        QVERIFY(QDir().mkpath(dev + QStringLiteral("serial/by-id")));
        QVERIFY(QFile::link(pair.pc, dev + QStringLiteral("ttyUSB0")));
        const QString byId = dev + QStringLiteral("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB0"), byId));
        {
            QFile builtIn(dev + QStringLiteral("ttyS0"));
            QVERIFY(builtIn.open(QIODevice::WriteOnly));
        }

        shop.ctx.comDevices = comDevicesForStart(shop.folder(), {});
        startupRoutine(shop.ctx, {});
        MainWindow::Options options;
        options.exitNow = [] {};
        options.serialDevices.root = root.path();
        // The built-in port belongs to the dialout group, which this user is not in (the test runs
        // as the superuser, who may open anything: the window is told so here).
        options.serialDevices.access = [](const QString &path) {
            return path.endsWith(QStringLiteral("/ttyS0")) ? link::LineState::NoPermission : link::openFailureOf(path);
        };
        auto main = std::make_unique<MainWindow>(shop.ctx, options);
        main->resize(1024, 768);
        main->show();
        main->load();
        QVERIFY(shop.messages.shown.isEmpty());

        QString chosen;
        bool ran = false;
        QTimer::singleShot(0, main.get(), [&] {
            auto *setup = qobject_cast<FrmSetup *>(QApplication::activeModalWidget());
            if (!setup) return;
            ran = true;
            if (!QTest::qWaitForWindowActive(setup)) qWarning("the setup window is not active");
            // Caja A on Com 1, then its device: the by-id name of the adapter.
            QTest::keyClick(setup->combo1(), Qt::Key_Down);
            QTest::keyClick(setup->combo1(), Qt::Key_Tab);
            QComboBox *device = setup->deviceList(0);
            QTest::keyClick(device, Qt::Key_Home);
            screenshot(QStringLiteral("frmsetup-sin-permiso"));
            while (device->currentData().toString() != byId && device->currentIndex() < device->count() - 1)
                QTest::keyClick(device, Qt::Key_Down);
            chosen = device->currentText();
            screenshot(QStringLiteral("frmsetup-by-id"));
            QTest::keyClick(device, Qt::Key_Return);
            if (setup->isVisible()) setup->reject();
        });
        main->menuAction(QStringLiteral("&Detalles"), QStringLiteral("&Formado"))->trigger();
        QVERIFY(ran);
        QCOMPARE(chosen, QStringLiteral("by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0  (ttyUSB0)"));
        QVERIFY(shop.messages.shown.isEmpty());
        QCOMPARE(rememberedComDevices(shop.folder()).value(1), byId);
        main.reset();
        mainUnload(shop.ctx);

        // The next start, as the desktop's menu entry makes it.
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), shop.folder()});
        QVERIFY(program.waitForStarted(10000));
        const auto stopProgram = qScopeGuard([&program] {
            if (program.state() == QProcess::NotRunning) return;
            program.kill();
            program.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(openFiles(program.processId()).contains(pair.pc), 60000);

        QTemporaryDir scripts;
        QFile script(scripts.filePath(QStringLiteral("a.txt")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("poll\nexpect *P\nscan 8001234567890 2\nexpect %1      1210B0000\nclose\nexpect *TSCASSA A- 2\n")
                         .arg(pad18(QStringLiteral("PAN")))
                         .toLatin1());
        script.close();
        QProcess emulator;
        emulator.setProcessChannelMode(QProcess::MergedChannels);
        emulator.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                       {QStringLiteral("--model"), QStringLiteral("RK40"), QStringLiteral("--device"), pair.reg, QStringLiteral("--script"),
                        script.fileName(), QStringLiteral("--gap-ms"), QStringLiteral("400")});
        QVERIFY(emulator.waitForStarted(5000));
        QTRY_VERIFY_WITH_TIMEOUT(emulator.state() == QProcess::NotRunning, 60000);
        const QByteArray out = emulator.readAll();
        QVERIFY2(emulator.exitStatus() == QProcess::NormalExit && emulator.exitCode() == 0, out.constData());

        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(20000)) {
            program.kill();
            QFAIL("the program did not stop on its signal");
        }
        QCOMPARE(program.exitCode(), 0);
        auto db = Database::open(shop.dbPath());
        QCOMPARE(int(Regional::toNumber(db->firstField(
                     QStringLiteral("select count(*) from scontrino where flag_reg='A' and cod_sco=1 and quanti=2")))),
                 1);
        QCOMPARE(Regional::toNumber(db->firstField(QStringLiteral("select giacenza from magazzino"))), 98.0);
        db->close();
        // The start took the device from the folder and changed nothing of it.
        QCOMPARE(rememberedComDevices(shop.folder()).value(1), byId);
    }
};

QTEST_MAIN(E2eRegisterSetup)
#include "e2e_register_setup.moc"
