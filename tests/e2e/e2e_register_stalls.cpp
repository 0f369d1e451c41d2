// The registers are never held up, and nothing is recorded that a register did not get.
// With the real binary on a shop whose database is on a PostgreSQL server: the server hangs (its
// processes stopped) while register A keeps scanning; the emulator waits for each answer as
// long as a register does, and fails on an answer that comes after it stopped waiting. Through
// the real main window: a price list of 300,000 lines imported while register A sells.
// Afterwards, the lines recorded are exactly the lines the register was answered for.
#include "shell/Startup.h"
#include "shell/ui/MainWindow.h"
#include "stock/ui/PriceListImport.h"
#include "store/Database.h"
#include "store/Regional.h"
#include "support/OpenFiles.h"
#include "support/PgServer.h"
#include "support/PtyPair.h"
#include "support/TestShop.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace mercalo;
using mercalo::test::openFiles;

namespace {

const QString kBarcode = QStringLiteral("8001234567890");

// The payloads of the replies register A got, in order, from the emulator's frame lines.
QStringList repliesIn(const QString &output)
{
    static const QRegularExpression reply(QStringLiteral("PC -> A .* payload \"(.*)\"$"));
    QStringList payloads;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const auto m = reply.match(line.trimmed());
        if (m.hasMatch()) payloads << m.captured(1);
    }
    return payloads;
}

// The replies that sold the article: RK40 its description and price, RK80 the price keys.
int itemsSold(const QStringList &payloads, bool rk40)
{
    int n = 0;
    for (const QString &p : payloads)
        if (rk40 ? p.startsWith(QStringLiteral("PAN ")) : p.startsWith(QStringLiteral("0;#S3:"))) ++n;
    return n;
}

// The emulator's output gathered while it runs.
struct Emulator {
    QProcess process;
    QString output;
    explicit Emulator()
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { output += QString::fromLocal8Bit(process.readAllStandardOutput()); });
    }
    bool start(bool rk40, const QString &device, const QString &script)
    {
        // A register waits two seconds for its answer.
        process.start(QStringLiteral(MERCALO_REGISTER_EMULATOR),
                      {QStringLiteral("--model"), rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80"), QStringLiteral("--device"),
                       device, QStringLiteral("--script"), script, QStringLiteral("--timeout-ms"), QStringLiteral("2000")});
        return process.waitForStarted(5000);
    }
};

bool writeScript(const QString &path, const QStringList &steps)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write((steps.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    return true;
}

QString priceListLine(int i)
{
    auto pad = [](const QString &s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); };
    auto num = [](const QString &s) { return s.rightJustified(10, QLatin1Char(' '), true); };
    return pad(QStringLiteral("77%1").arg(i, 11, 10, QLatin1Char('0')), 20) + QLatin1Char(' ') + pad(QStringLiteral("UNIDAD"), 10)
           + QLatin1Char(' ') + pad(QStringLiteral("ART %1").arg(i), 20) + QLatin1Char(' ') + pad(QStringLiteral("PRODUCTOR"), 50)
           + QLatin1Char(' ') + pad(QStringLiteral("XL"), 5) + QLatin1Char(' ') + pad(QStringLiteral("ROJO"), 15) + QLatin1Char(' ')
           + num(QStringLiteral("24.79")) + QLatin1Char(' ') + num(QStringLiteral("12.02")) + QLatin1Char(' ')
           + num(QStringLiteral("30.00")) + QLatin1Char(' ') + num(QStringLiteral("4125")) + QLatin1Char(' ')
           + num(QStringLiteral("2000")) + QLatin1Char(' ') + num(QStringLiteral("4992")) + QStringLiteral(" 21");
}

class FixedChooser : public stock::FileChooser {
public:
    QString path;
    QString choosePriceList(const QString &, const QString &) override { return path; }
};

} // namespace

class E2eRegisterStalls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
            QSKIP("needs /proc to see the program open its ports");
    }

    void frozenServer_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<int>("frozenMs");
        QTest::newRow("RK40, 15 s") << true << 15000;
        QTest::newRow("RK80, 15 s") << false << 15000;
    }
    void frozenServer()
    {
        QFETCH(bool, rk40);
        QFETCH(int, frozenMs);
        test::PgServer &server = test::PgServer::shared();
        const QString address = server.createDatabase();
        Database::create(address);
        {
            auto db = Database::open(address);
            db->execute(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='%1', usa_euro=false, "
                                       "data_euro=datevalue('01/01/2099') where cod_gen=1").arg(rk40 ? "RK40" : "RK80"));
            db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
            db->execute(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, "
                                       "prezzo_vendita_e, prezzo_vendita_iva_e, aliquota, offerta, sconto, giacenza, sottoscorta, previsto, "
                                       "integrazione) values (1, '8001234567890', 'PAN', 'HORNO', 1000, 1210, 6.01, 7.27, 1, false, 0, 100, 0, 0, 0)"));
            db->close();
        }
        QTemporaryDir folder;
        test::PtyPair com1;
        QVERIFY(com1.start());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MERCALO_DATABASE"), address);
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), folder.path(), QStringLiteral("--com1"), com1.pc});
        QVERIFY(program.waitForStarted(10000));
        struct Stop {
            QProcess &p;
            ~Stop() { if (p.state() != QProcess::NotRunning) { p.kill(); p.waitForFinished(5000); } }
        } stop{program};
        struct Thaw { ~Thaw() { test::PgServer::shared().freeze(false); } } thaw;
        QTRY_VERIFY_WITH_TIMEOUT(openFiles(program.processId()).contains(com1.pc), 60000);

        // Scans all along, the server hanging in between; the ticket is closed at the end.
        QStringList steps{QStringLiteral("poll")};
        // An RK80 sends the barcode without its check digit.
        const QString scanned = rk40 ? kBarcode : kBarcode.left(12);
        for (int i = 0; i < 40; ++i) steps << QStringLiteral("scan ") + scanned + QStringLiteral(" 1");
        steps << QStringLiteral("close");
        QTemporaryDir scripts;
        const QString script = scripts.filePath(QStringLiteral("a.txt"));
        QVERIFY(writeScript(script, steps));
        Emulator emulator;
        QVERIFY(emulator.start(rk40, com1.reg, script));

        QTRY_VERIFY2_WITH_TIMEOUT(itemsSold(repliesIn(emulator.output), rk40) >= 3, qPrintable(emulator.output), 30000);
        server.freeze(true);
        const int soldBefore = itemsSold(repliesIn(emulator.output), rk40);
        QTest::qWait(frozenMs);
        const int soldWhileFrozen = itemsSold(repliesIn(emulator.output), rk40) - soldBefore;
        server.freeze(false);
        QTRY_VERIFY_WITH_TIMEOUT(emulator.process.state() == QProcess::NotRunning, 120000);
        emulator.output += QString::fromLocal8Bit(emulator.process.readAll());

        // No answer came after the register stopped waiting, none was malformed or out of turn.
        QVERIFY2(emulator.process.exitStatus() == QProcess::NormalExit && emulator.process.exitCode() == 0, qPrintable(emulator.output));
        const QStringList replies = repliesIn(emulator.output);
        const int sold = itemsSold(replies, rk40);
        // At most the request under way when the server stopped was answered for the article.
        QVERIFY2(soldWhileFrozen <= 1, qPrintable(emulator.output));
        // Selling went on once the server did.
        QVERIFY2(sold >= soldBefore + soldWhileFrozen + 5, qPrintable(emulator.output));
        QVERIFY2(!replies.isEmpty() && replies.last() == (rk40 ? QStringLiteral("*TSCASSA A- 2") : QStringLiteral("0;$CASSA A- 2")),
                 qPrintable(emulator.output));
        QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(20000));

        // Every line the register was answered for is recorded, once; no other; all taken off
        // stock with the close.
        auto db = Database::open(address);
        auto number = [&](const QString &sql) { return Regional::toNumber(db->firstField(sql)); };
        QCOMPARE(number(QStringLiteral("select count(*) from scontrino")), double(sold));
        QCOMPARE(number(QStringLiteral("select count(*) from scontrino where cod_sco=1 and flag_reg='A' and da_scaricare=0")), double(sold));
        QCOMPARE(number(QStringLiteral("select giacenza from magazzino where cod_art=1")), 100.0 - sold);
        db->close();
    }

    // A price list of 300,000 lines imported from the main window's menu while register A sells:
    // the import stops between its batches, so every request is answered in time, with its
    // article, and recorded.
    void importWhileARegisterSells()
    {
        test::TestShop shop(QDate::currentDate());
        shop.exec(QStringLiteral("update generale set ser1=1, ser2=0, tipo_cassa='RK40', usa_euro=false, "
                                 "data_euro=datevalue('01/01/2099') where cod_gen=1"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(kBarcode, QStringLiteral("PAN"), 1210, 7.27, 1, 1000);
        constexpr int kLines = 300000;
        QTemporaryDir files;
        FixedChooser chooser;
        chooser.path = QDir(files.path()).filePath(QStringLiteral("LISTINO.TXT"));
        {
            QFile f(chooser.path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 1; i <= kLines; ++i) f.write((priceListLine(i) + QStringLiteral("\r\n")).toLatin1());
        }
        test::PtyPair pair;
        QVERIFY(pair.start());
        shop.ctx.comDevices[1] = pair.pc;
        shell::MainWindow::Options options;
        options.exitNow = [] {};
        shell::MainWindow *window = nullptr;
        options.importPriceList = [&](Context &c) { stock::runPriceListImport(c, window, &chooser); };
        shell::startupRoutine(shop.ctx, {});
        shell::MainWindow main(shop.ctx, options);
        window = &main;
        main.show();
        main.load();
        QVERIFY(shop.messages.shown.isEmpty());

        QStringList steps;
        for (int i = 0; i < 30; ++i) steps << QStringLiteral("scan ") + kBarcode + QStringLiteral(" 1") << QStringLiteral("expect PAN                     1210B0000");
        steps << QStringLiteral("close") << QStringLiteral("expect *TSCASSA A- 2");
        QTemporaryDir scripts;
        const QString script = scripts.filePath(QStringLiteral("a.txt"));
        QVERIFY(writeScript(script, steps));
        Emulator emulator;
        QVERIFY(emulator.start(true, pair.reg, script));
        auto lines = [&] { return int(Regional::toNumber(shop.value(QStringLiteral("select count(*) from scontrino")))); };
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= 2, 20000);

        // While the lines go in, the user sees that the import is under way.
        bool noteShown = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (auto *note = main.findChild<QProgressDialog *>(QStringLiteral("listinEnCurso")))
                noteShown = noteShown || (note->isVisible() && note->isModal());
        });
        look.start(100);
        const int soldBefore = lines();
        QAction *entry = main.menuAction(QStringLiteral("&Archivio"), QStringLiteral("&Lectura Listin"));
        QVERIFY(entry);
        entry->trigger();   // returns when the import is done
        look.stop();
        QCOMPARE(shop.messages.texts(), QStringList({QStringLiteral("Introducir el floppy con el file LISTINO.TXT"),
                                                     QStringLiteral("Introducion listin completada")}));
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select count(*) from magazzino")))), kLines + 1);
        QVERIFY(noteShown);
        QVERIFY(!main.findChild<QProgressDialog *>(QStringLiteral("listinEnCurso")));
        // The register sold meanwhile.
        QVERIFY2(lines() > soldBefore, qPrintable(emulator.output));

        QTRY_VERIFY_WITH_TIMEOUT(emulator.process.state() == QProcess::NotRunning, 90000);
        emulator.output += QString::fromLocal8Bit(emulator.process.readAll());
        QVERIFY2(emulator.process.exitCode() == 0, qPrintable(emulator.output));
        QCOMPARE(itemsSold(repliesIn(emulator.output), true), 30);
        QCOMPARE(lines(), 30);
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select giacenza from magazzino where codbar='8001234567890'")))), 1000 - 30);
        main.polling().stop();
    }
};

QTEST_MAIN(E2eRegisterStalls)
#include "e2e_register_stalls.moc"
