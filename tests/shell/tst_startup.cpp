// Start-up routine and the main window's Load, without windows.
#include "FakeLine.h"
#include "link/Frames.h"
#include "shell/PortDevices.h"
#include "shell/RegisterPolling.h"
#include "shell/Setup.h"
#include "shell/Startup.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "support/TestShop.h"

#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;
using link::Cassa;

class StartupTest : public QObject {
    Q_OBJECT

    // Runs the Load with fake ports, recording the order of what it shows.
    struct Loaded {
        // Owns the poller that mainLoad drives. Each test reads its timers, lines, reopen timers
        // and register status after the Load returns.
        std::unique_ptr<RegisterPolling> polling;
        // Tags in the order the Load called the hooks and the message box: "frdate", "caption",
        // "frpalette", then "message:" followed by each message's text.
        QStringList events;
        // The last text passed to setCaption, kept so tests can compare it apart from its place in
        // the event order.
        QString caption;
    };
    // Builds a RegisterPolling on the fake ports' opener and runs mainLoad with hooks that only
    // record. Every port the Load opens therefore lands in ports.opened and ports.lines, and
    // nothing touches a real device.
    Loaded load(TestShop &shop, FakePorts &ports)
    {
        Loaded l;
        l.polling = std::make_unique<RegisterPolling>(shop.ctx, ports.opener());
        LoadHooks hooks;
        // The hook lambdas capture the local Loaded by reference. They are used only while
        // mainLoad runs, and the hooks object dies at the end of this call.
        hooks.showDateBar = [&] { l.events << QStringLiteral("frdate"); };
        hooks.setCaption = [&](const QString &c) { l.events << QStringLiteral("caption"); l.caption = c; };
        hooks.showPalette = [&] { l.events << QStringLiteral("frpalette"); };
        // Messages shown during the Load go into the same event list, so their place relative to
        // the date bar, caption and palette can be checked.
        shop.messages.onShow = [&](const RecordingMessages::Shown &s) { l.events << QStringLiteral("message:") + s.text; };
        mainLoad(shop.ctx, *l.polling, hooks);
        // Cleared before returning, because the handler refers to this call's local Loaded. A
        // message shown later by a test would otherwise be recorded through a dangling reference.
        shop.messages.onShow = nullptr;
        return l;
    }
    // Writes both registers' port numbers and the model into the single generale row (cod_gen=1),
    // from which startupRoutine and mainLoad take them. The model defaults to RK40.
    static void setPorts(TestShop &shop, int ser1, int ser2, const QString &model = QStringLiteral("RK40"))
    {
        shop.exec(QStringLiteral("update generale set ser1=%1, ser2=%2, tipo_cassa='%3' where cod_gen=1")
                      .arg(ser1).arg(ser2).arg(model));
    }

private slots:
    // With the database as TestShop creates it, startupRoutine must call the setup callback
    // exactly once. By then the database and rate list must be open and Cliente_nuovo must be -1.
    void freshDatabaseShowsTheSetupFirst()
    {
        TestShop shop;
        int setupCalls = 0;
        startupRoutine(shop.ctx, [&] {
            ++setupCalls;
            // Everything before the setup is in place when it shows.
            QVERIFY(shop.ctx.Base_dati);
            QVERIFY(shop.ctx.Elenco_aliquote);
            QCOMPARE(shop.ctx.Cliente_nuovo, -1);
        });
        // After the setup, both register ports read 0, and the guide message has a fixed first
        // line and exactly five CRLF line breaks.
        QCOMPARE(setupCalls, 1);
        QCOMPARE(shop.ctx.Porta_cassa_a, 0);
        QCOMPARE(shop.ctx.Porta_cassa_b, 0);
        QVERIFY(shop.ctx.Messaggio_guida.startsWith(QStringLiteral("Bienvenido en Mercalo.\r\n")));
        QCOMPARE(shop.ctx.Messaggio_guida.count(QStringLiteral("\r\n")), 5);
    }

    // Register A is set to 0 and B to -1. Neither value makes the start ask for the setup, and
    // startupRoutine copies both into the context unchanged. The Load then opens no port, starts
    // neither poll timer and shows no message.
    void oneRegisterNotConfiguredSkipsSetupAndTimersStayOff()
    {
        TestShop shop;
        setPorts(shop, 0, -1);
        int setupCalls = 0;
        startupRoutine(shop.ctx, [&] { ++setupCalls; });
        QCOMPARE(setupCalls, 0);
        QCOMPARE(shop.ctx.Porta_cassa_a, 0);
        QCOMPARE(shop.ctx.Porta_cassa_b, -1);

        FakePorts ports;
        Loaded l = load(shop, ports);
        QVERIFY(ports.opened.isEmpty());
        QVERIFY(!l.polling->timer(Cassa::A).isActive());
        QVERIFY(!l.polling->timer(Cassa::B).isActive());
        QVERIFY(shop.messages.shown.isEmpty());
    }

    // Only the A row is dated on the shop clock's day, so A's next ticket is 6 + 1 = 7. B's ticket
    // 9 is from another day and is ignored, so B starts at 1.
    void todaysTicketNumbersPerRegister()
    {
        TestShop shop;
        shop.exec(QStringLiteral("insert into scontrino (cod_sco, data, flag_reg) values (6, datevalue('13/12/2026'), 'A')"));
        shop.exec(QStringLiteral("insert into scontrino (cod_sco, data, flag_reg) values (9, datevalue('12/12/2026'), 'B')"));
        setPorts(shop, 0, 0);
        // An empty callback is enough here: ports 0 and 0 are already set, so the setup is not
        // expected.
        startupRoutine(shop.ctx, {});
        QCOMPARE(shop.ctx.Prossimo_ticket_a, 7.0);
        QCOMPARE(shop.ctx.Prossimo_ticket_b, 1.0);
    }

    // Cases for modelFor. Trailing blanks are dropped before the comparison, which is
    // case-sensitive and exact: "RK40 " matches, but "rk40" and "RK400" do not. Empty, null and
    // any other value give the non-RK40 choice with the 270 ms interval.
    void modelAndInterval_data()
    {
        QTest::addColumn<QVariant>("tipoCassa");
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<int>("interval");
        QTest::newRow("RK40") << QVariant(QStringLiteral("RK40")) << true << 300;
        QTest::newRow("RK40 trailing blank") << QVariant(QStringLiteral("RK40 ")) << true << 300;
        QTest::newRow("RK80") << QVariant(QStringLiteral("RK80")) << false << 270;
        QTest::newRow("empty") << QVariant(QString()) << false << 270;
        QTest::newRow("Null") << QVariant() << false << 270;
        QTest::newRow("lower case") << QVariant(QStringLiteral("rk40")) << false << 270;
        QTest::newRow("other") << QVariant(QStringLiteral("RK400")) << false << 270;
    }
    // modelFor returns the model flag and the poll interval together, so one lookup decides both
    // for the Load.
    void modelAndInterval()
    {
        QFETCH(QVariant, tipoCassa);
        QFETCH(bool, rk40);
        QFETCH(int, interval);
        const ModelChoice m = modelFor(tipoCassa);
        QCOMPARE(m.rk40, rk40);
        QCOMPARE(m.intervalMs, interval);
    }

    void loadTakesModelFromTheDatabase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<int>("interval");
        QTest::newRow("RK40 with a blank") << QStringLiteral("RK40 ") << true << 300;
        QTest::newRow("empty") << QString() << false << 270;
        QTest::newRow("RK80") << QStringLiteral("RK80") << false << 270;
    }
    // The same choice, made end to end from the stored tipo_cassa. Both registers use ports 1 and
    // 2 so that both timers exist and can be checked.
    void loadTakesModelFromTheDatabase()
    {
        QFETCH(QString, stored);
        QFETCH(bool, rk40);
        QFETCH(int, interval);
        TestShop shop;
        setPorts(shop, 1, 2, stored);
        // The flag is preset to the opposite of the expected value, so the comparison below only
        // passes if the Load really overwrote it from the database.
        shop.ctx.Cassa_rk40 = !rk40;
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        QCOMPARE(shop.ctx.Cassa_rk40, rk40);
        // Both registers share the one model, so both timers carry the same interval.
        QCOMPARE(l.polling->timer(Cassa::A).interval(), interval);
        QCOMPARE(l.polling->timer(Cassa::B).interval(), interval);
        // The link's start state follows the model: idle "*P" or the OPEN reply with the ticket.
        QCOMPARE(l.polling->registerLink().risposta(Cassa::A),
                 rk40 ? QStringLiteral("*P") : QStringLiteral("0;<OPEN;$N. A 1"));
    }

    // Port 2 for A and 0 for B: the Load opens exactly COM2's device, runs only A's timer, and
    // gives a line to A only.
    void onlyRegisterAsPortOpens()
    {
        TestShop shop;
        setPorts(shop, 2, 0);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        QCOMPARE(ports.opened, QStringList{shop.ctx.comDevices.value(2)});
        QVERIFY(l.polling->timer(Cassa::A).isActive());
        QVERIFY(!l.polling->timer(Cassa::B).isActive());
        QVERIFY(l.polling->line(Cassa::A));
        QVERIFY(!l.polling->line(Cassa::B));
    }

    // When a register's port fails, opening stops there. If A's port (COM1) fails, COM2 is never
    // tried; if B's fails, both devices were asked. The literal paths here are the devices the
    // context is expected to list for COM1 and COM2.
    void aPortThatFailsStopsBothTimers_data()
    {
        QTest::addColumn<int>("failingPort");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("register B's port") << 2 << QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyS1")};
        QTest::newRow("register A's port") << 1 << QStringList{QStringLiteral("/dev/ttyS0")};
    }
    void aPortThatFailsStopsBothTimers()
    {
        QFETCH(int, failingPort);
        QFETCH(QStringList, asked);
        TestShop shop;
        setPorts(shop, 1, 2);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        // Only the chosen COM number's device refuses to open. The other one opens normally.
        ports.failing << shop.ctx.comDevices.value(failingPort);
        Loaded l = load(shop, ports);
        QCOMPARE(ports.opened, asked);
        // Even if A's port opened, one failure leaves both poll timers stopped.
        QVERIFY(!l.polling->timer(Cassa::A).isActive());
        QVERIFY(!l.polling->timer(Cassa::B).isActive());
        // The Italian lines, then the register and its device (why it failed depends on this
        // machine's /dev: whyTheLoadSaysAPortFailed has its own devices).
        QCOMPARE(shop.messages.shown.size(), 1);
        // The check is a prefix match because the text after the colon gives a reason that depends
        // on the device. QVERIFY2 prints the full text when the match fails.
        QVERIFY2(shop.messages.texts().first().startsWith(
                     QStringLiteral("Porte seriali non valide. Le perifiriche non saranno attivate\n"
                                    "Lanciare il programma di Setup ed eseguire di nuovo Mercalo per renderle attive.\n"
                                    "Caja %1, COM%2 (%3): ")
                         .arg(failingPort == 1 ? QStringLiteral("A") : QStringLiteral("B"))
                         .arg(failingPort)
                         .arg(shop.ctx.comDevices.value(failingPort))),
                 qPrintable(shop.messages.texts().first()));
        // The port message offers only OK.
        QCOMPARE(shop.messages.shown.first().buttons, Messages::Ok);
        // The Load goes on: the link's start state and the palette come after the message.
        QCOMPARE(l.events.indexOf(QStringLiteral("frpalette")), l.events.size() - 1);
        // The default model RK40 puts the link into its idle start reply even though the ports
        // were not served.
        QCOMPARE(l.polling->registerLink().risposta(Cassa::A), QStringLiteral("*P"));
    }

    void aPortThatFailedAtTheLoadIsServedWhenItWorks_data()
    {
        QTest::addColumn<int>("failingPort");
        QTest::addColumn<QString>("model");
        QTest::newRow("A, RK40") << 1 << QStringLiteral("RK40");
        QTest::newRow("B, RK40") << 2 << QStringLiteral("RK40");
        QTest::newRow("A, RK80") << 1 << QStringLiteral("RK80");
    }
    // One device fails at the Load and then recovers. This covers A and B on RK40, and A on RK80,
    // whose start state differs.
    void aPortThatFailedAtTheLoadIsServedWhenItWorks()
    {
        QFETCH(int, failingPort);
        QFETCH(QString, model);
        TestShop shop;
        setPorts(shop, 1, 2, model);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        const QString failing = shop.ctx.comDevices.value(failingPort);
        ports.failing << failing;
        Loaded l = load(shop, ports);
        RegisterPolling &p = *l.polling;
        // The load reports it as before; both registers wait for the next try.
        QCOMPARE(shop.messages.shown.size(), 1);
        QVERIFY(!p.timer(Cassa::A).isActive());
        QVERIFY(!p.timer(Cassa::B).isActive());
        // Both reopen timers run after a failure, including the one for the register whose port
        // did open, and they retry every 5000 ms.
        QVERIFY(p.reopenTimer(Cassa::A).isActive());
        QVERIFY(p.reopenTimer(Cassa::B).isActive());
        QCOMPARE(p.reopenTimer(Cassa::A).interval(), 5000);
        // Only the register whose device failed is expected to be in an alarm state.
        QVERIFY(link::isAlarm(p.status(failingPort == 1 ? Cassa::A : Cassa::B).state));

        // Still failing: tried again, nothing served.
        p.reopenTimer(Cassa::A).setInterval(20);
        p.reopenTimer(Cassa::B).setInterval(20);
        // At least three attempts on the failing device: one at the Load and two or more retries.
        // While it keeps failing, that register's poll timer stays off.
        QTRY_VERIFY(ports.opened.count(failing) >= 3);
        QVERIFY(!p.timer(failingPort == 1 ? Cassa::A : Cassa::B).isActive());

        // The device works again: both registers are served, each port opened once more at most.
        ports.failing.clear();
        // Once the fake stops failing, the next retry brings both registers back: both poll timers
        // run and both reopen timers stop.
        QTRY_VERIFY(p.timer(Cassa::A).isActive() && p.timer(Cassa::B).isActive());
        QVERIFY(!p.reopenTimer(Cassa::A).isActive());
        QVERIFY(!p.reopenTimer(Cassa::B).isActive());
        QVERIFY(p.line(Cassa::A) && p.line(Cassa::B));
        // 3 - failingPort gives the other COM number: 1 becomes 2 and 2 becomes 1.
        const QString other = shop.ctx.comDevices.value(3 - failingPort);
        // The device that worked from the start is opened only at the Load. Recovery reuses its
        // line instead of reopening it.
        QVERIFY(ports.opened.count(other) == 1);
        // An RK40 is on line as soon as its port is open; an RK80 once it polls.
        for (Cassa c : {Cassa::A, Cassa::B})
            QCOMPARE(p.status(c).state, model == QLatin1String("RK40") ? link::LineState::Online : link::LineState::Silent);
        const QString start = model == QLatin1String("RK40") ? QStringLiteral("*P") : QStringLiteral("0;<OPEN;$N. A 1");
        QCOMPARE(p.registerLink().risposta(Cassa::A), start);
    }

    void aLineThatFailsIsReopenedInItsStartState_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("start");
        QTest::newRow("RK40") << QStringLiteral("RK40") << QStringLiteral("*P");
        // Ticket 1 of A has a line: the register comes back on ticket 2.
        QTest::newRow("RK80") << QStringLiteral("RK80") << QStringLiteral("0;<OPEN;$N. A 2");
    }
    // A line that breaks during service is closed and retried, and it reopens in the model's start
    // state. The day's item count survives the break.
    void aLineThatFailsIsReopenedInItsStartState()
    {
        QFETCH(QString, model);
        QFETCH(QString, start);
        TestShop shop;
        setPorts(shop, 1, 2, model);
        // A rate and an article with this barcode exist, so a sale frame from the register can be
        // resolved to a stock item.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("PAN"), 1210, 7.27, 1, 10);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        RegisterPolling &p = *l.polling;
        FakeLine *a = ports.lines.value(shop.ctx.comDevices.value(1));
        QVERIFY(a);
        const bool isRk40 = model == QLatin1String("RK40");
        // Before any traffic an RK40 already counts as online, while an RK80 stays silent until it
        // polls. No items are counted yet.
        QCOMPARE(p.status(Cassa::A).state, isRk40 ? link::LineState::Online : link::LineState::Silent);
        QCOMPARE(p.status(Cassa::A).itemsToday, 0);

        // A sale: the register is on line and one item is counted.
        a->input = isRk40 ? link::rk40::frame('1', "0000000000I8001234567890  0001000")
                          : link::rk80::frame('1', "B01:800123456789:1");
        p.tick(Cassa::A);
        QCOMPARE(p.status(Cassa::A).state, link::LineState::Online);
        QCOMPARE(p.status(Cassa::A).itemsToday, 1);
        // RK80 keeps the item's reply staged for the next poll; RK40 is back to its idle reply.
        if (!isRk40) QVERIFY(p.registerLink().risposta(Cassa::A) != start);

        // The device goes away: the next tick stops A and the port is tried every 5 s.
        a->open = false;
        p.tick(Cassa::A);
        QVERIFY(!p.timer(Cassa::A).isActive());
        // Only A is affected: B's timer keeps running.
        QVERIFY(p.timer(Cassa::B).isActive());
        QVERIFY(!p.line(Cassa::A));
        QVERIFY(p.reopenTimer(Cassa::A).isActive());
        QCOMPARE(p.status(Cassa::A).state, link::LineState::Closed);
        // The item counted before the break is kept while A is closed.
        QCOMPARE(p.status(Cassa::A).itemsToday, 1);

        // It comes back: a new line, A's timer runs again, the dialogue starts afresh.
        p.reopenTimer(Cassa::A).setInterval(20);
        QTRY_VERIFY(p.timer(Cassa::A).isActive());
        QVERIFY(p.line(Cassa::A));
        // The reopened line is the fake most recently created for COM1's device. The cast puts
        // both pointers in the line() return type so they can be compared.
        QCOMPARE(p.line(Cassa::A), static_cast<link::SerialLine *>(ports.lines.value(shop.ctx.comDevices.value(1))));
        // Two opens of COM1's device in total: the Load and the single successful retry.
        QCOMPARE(ports.opened.count(shop.ctx.comDevices.value(1)), 2);
        QCOMPARE(p.registerLink().risposta(Cassa::A), start);
        // The item count still holds after the reopen, so the count does not come from the line
        // object.
        QCOMPARE(p.status(Cassa::A).itemsToday, 1);
    }

    // The count of today's items is the number of A's recorded lines for today, not the sum of
    // quanti. Two lines with quantities 1 and 3 give 2, not 4.
    void itemsOfTodayCountFromTheRecordedLines()
    {
        TestShop shop;
        setPorts(shop, 1, 2);
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg, quanti) values "
                                 "(1, 1, datevalue('13/12/2026'), 'A', 1)"));
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg, quanti) values "
                                 "(2, 1, datevalue('13/12/2026'), 'A', 3)"));
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg, quanti) values "
                                 "(3, 1, datevalue('12/12/2026'), 'B', 1)"));
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        QCOMPARE(l.polling->status(Cassa::A).itemsToday, 2);
        // B's only line is from another day, so B counts 0.
        QCOMPARE(l.polling->status(Cassa::B).itemsToday, 0);
        // A new day starts from nothing.
        shop.clock.set(QDate(2026, 12, 14));
        QCOMPARE(l.polling->status(Cassa::A).itemsToday, 0);
    }

    void whyAPortDoesNotOpen_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no such device") << QStringLiteral("missing") << QStringLiteral("No existe");
        QTest::newRow("not ours to open") << QStringLiteral("locked") << QStringLiteral("Sin permiso");
        QTest::newRow("there but failing") << QStringLiteral("file") << QStringLiteral("Puerto cerrado");
    }
    // A device that fails to open is classified from the filesystem: a path that does not exist, a
    // file with no permissions, or a file that exists but still fails in the fake opener.
    void whyAPortDoesNotOpen()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        // A process with effective uid 0 ignores file permissions, so the no-permission case
        // cannot be built there and is skipped.
        if (kind == QLatin1String("locked") && ::geteuid() == 0)
            QSKIP("the superuser may open any device");
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
        if (kind != QLatin1String("missing")) {
            QFile f(device);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            // An empty permission set removes every read and write bit from the file.
            if (kind == QLatin1String("locked")) QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        }
        TestShop shop;
        setPorts(shop, 1, 0);
        startupRoutine(shop.ctx, {});
        // The device path is replaced after startupRoutine and before the Load, so the Load tries
        // this temporary path.
        shop.ctx.comDevices[1] = device;
        FakePorts ports;
        ports.failing << device;
        Loaded l = load(shop, ports);
        const link::RegisterStatus st = l.polling->status(Cassa::A);
        QCOMPARE(link::stateText(st.state), text);
        // The status line puts the register, device, model, state text and today's count in one
        // string, separated by double spaces.
        QCOMPARE(link::statusText(Cassa::A, st), QStringLiteral("Caja A  ") + device + QStringLiteral("  RK40  ") + text
                                                     + QStringLiteral("  Articulos hoy: 0"));
        // B, on port 0, is reported as Off rather than as an error.
        QCOMPARE(l.polling->status(Cassa::B).state, link::LineState::Off);
    }

    // COM7 has no entry in the device map, so the Load tries no open at all. It reports the
    // register and COM number with a fixed reason and no device in brackets.
    void aPortNumberWithoutDeviceFails()
    {
        TestShop shop;
        setPorts(shop, 7, 0);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        QVERIFY(ports.opened.isEmpty());
        QVERIFY(!l.polling->timer(Cassa::A).isActive());
        // invalidPortsMessage holds the two Italian lines without a trailing newline. The newline
        // that joins it to the register line is added here.
        QCOMPARE(shop.messages.texts(), QStringList{invalidPortsMessage + QStringLiteral("\nCaja A, COM7: Ningun dispositivo corresponde a ese puerto.")});
    }

    // The start's message about ports: the Italian lines where they always were, then which
    // register, on which device, and why, in Spanish.
    void whyTheLoadSaysAPortFailed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("failingPort");
        QTest::addColumn<QString>("cause");
        QTest::newRow("A, missing") << QStringLiteral("missing") << 1
                                    << QStringLiteral("No existe: compruebe el cable o el adaptador, o elija otro dispositivo");
        QTest::newRow("A, not ours") << QStringLiteral("locked") << 1
                                     << QStringLiteral("Sin permiso: añada el usuario al grupo dialout y vuelva a entrar");
        QTest::newRow("B, busy") << QStringLiteral("file") << 2
                                 << QStringLiteral("No se puede abrir: lo usa otro programa o no es un puerto serie");
    }
    // This checks the complete message text, unlike aPortThatFailsStopsBothTimers. The reason is
    // fixed by the temporary device this test creates.
    void whyTheLoadSaysAPortFailed()
    {
        QFETCH(QString, kind);
        QFETCH(int, failingPort);
        QFETCH(QString, cause);
        if (kind == QLatin1String("locked") && ::geteuid() == 0)
            QSKIP("the superuser may open any device (tst_link_status judges it as another user)");
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyUSB0"));
        if (kind != QLatin1String("missing")) {
            QFile f(device);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            if (kind == QLatin1String("locked")) QVERIFY(f.setPermissions(QFileDevice::Permissions()));
        }
        TestShop shop;
        setPorts(shop, 1, 2);
        startupRoutine(shop.ctx, {});
        // The failing register's COM number is pointed at the temporary device. The other port
        // keeps its listed device, which the fake opens normally.
        shop.ctx.comDevices[failingPort] = device;
        FakePorts ports;
        ports.failing << device;
        load(shop, ports);
        QCOMPARE(shop.messages.texts(),
                 QStringList{QStringLiteral("Porte seriali non valide. Le perifiriche non saranno attivate\n"
                                            "Lanciare il programma di Setup ed eseguire di nuovo Mercalo per renderle attive.\n")
                             + QStringLiteral("Caja %1, COM%2 (%3): %4.")
                                   .arg(failingPort == 1 ? QStringLiteral("A") : QStringLiteral("B"))
                                   .arg(failingPort)
                                   .arg(device, cause)});
    }

    // An RK40 whose answer could not be written is waiting for one: no longer on line.
    void anRk40LeftWithoutAnswerIsSilent()
    {
        TestShop shop;
        setPorts(shop, 1, 0);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        // Stopping the poller keeps its timers from firing by themselves, so every tick below is a
        // direct call.
        l.polling->stop();
        FakeLine *a = ports.lines.value(shop.ctx.comDevices.value(1));
        QVERIFY(a);
        l.polling->timer(Cassa::A).start();   // served, though ticked by hand
        QCOMPARE(l.polling->status(Cassa::A).state, link::LineState::Online);
        // The write throws, so nothing is recorded as written. The register is left waiting for an
        // answer and is reported Silent.
        a->onWrite = [] { throw std::runtime_error("the driver refused the bytes"); };
        a->input = link::rk40::frame('1', "0000000000P");
        l.polling->tick(Cassa::A);
        QVERIFY(a->written.isEmpty());
        QCOMPARE(l.polling->status(Cassa::A).state, link::LineState::Silent);
        a->onWrite = nullptr;
        // The next frame, with the write allowed again, produces one written answer, and the
        // register is back online.
        a->input = link::rk40::frame('2', "0000000000P");
        l.polling->tick(Cassa::A);
        QCOMPARE(a->written.size(), 1);
        QCOMPARE(l.polling->status(Cassa::A).state, link::LineState::Online);
        l.polling->stop();
    }

    // A device chosen in the setup window while the program runs is opened from the next start:
    // a port that failed is tried again on the device of the Load.
    void aFailedPortIsTriedAgainOnItsOwnDevice()
    {
        // The device is read from the context after startupRoutine, which is when the Load will
        // use it.
        TestShop shop;
        setPorts(shop, 1, 0);
        startupRoutine(shop.ctx, {});
        const QString device = shop.ctx.comDevices.value(1);
        FakePorts ports;
        ports.failing << device;
        Loaded l = load(shop, ports);
        // The context's device is changed after the Load. Retries must keep using the device
        // captured at the Load and never open the new path.
        shop.ctx.comDevices[1] = QStringLiteral("/dev/ttyUSB9");
        l.polling->reopenTimer(Cassa::A).setInterval(10);
        // At least three attempts (the Load plus retries), none of them on the new path. status()
        // still reports the Load's device.
        QTRY_VERIFY(ports.opened.size() >= 3);
        QCOMPARE(ports.opened.count(QStringLiteral("/dev/ttyUSB9")), 0);
        QCOMPARE(l.polling->status(Cassa::A).device, device);
        l.polling->stop();
    }

    // Which device each COM is: remembered in the shop folder, the defaults for the others, the
    // command line's devices for one run.
    void comDevicesRememberedInTheShopFolder()
    {
        QTemporaryDir folder;
        const QMap<int, QString> defaults = Context::defaultComDevices();
        // With no file in the folder, the remembered map equals Context's defaults.
        QCOMPARE(rememberedComDevices(folder.path()), defaults);
        // rememberComDevices returns an empty string on success. Each call merges its entries into
        // what is already stored, so COM3 from the first call survives the second, which only
        // rewrites COM1.
        QCOMPARE(rememberComDevices(folder.path(), {{1, QStringLiteral("/dev/serial/by-id/usb-FTDI-if00-port0")},
                                                    {3, QStringLiteral("/dev/ttyACM0")}}),
                 QString());
        QCOMPARE(rememberComDevices(folder.path(), {{1, QStringLiteral("/dev/ttyUSB1")}}), QString());
        QMap<int, QString> expected = defaults;
        expected[1] = QStringLiteral("/dev/ttyUSB1");
        expected[3] = QStringLiteral("/dev/ttyACM0");
        QCOMPARE(rememberedComDevices(folder.path()), expected);
        // A start with --com3: that one for this run, the file as it was.
        expected[3] = QStringLiteral("/dev/pts/4");
        // comDevicesForStart lays the command-line devices over the remembered map for this run
        // only. The check on the next line shows the file still holds COM3's stored device.
        QCOMPARE(comDevicesForStart(folder.path(), {{3, QStringLiteral("/dev/pts/4")}}), expected);
        QCOMPARE(rememberedComDevices(folder.path()).value(3), QStringLiteral("/dev/ttyACM0"));

        // A folder that cannot be written: said, with the file's name.
        QFile blocker(folder.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString why = rememberComDevices(blocker.fileName(), {{1, QStringLiteral("/dev/ttyUSB0")}});
        QVERIFY2(why.startsWith(QStringLiteral("No se puede escribir ")) && why.contains(portDevicesFile), qPrintable(why));
    }

    // The setup's OK with the devices chosen: remembered for the next start, used by this run
    // unless the command line named another; one device for two registers is refused.
    void setupStoresTheDevices_data()
    {
        QTest::addColumn<int>("portB");
        QTest::addColumn<QString>("deviceB");      // "link-to-A": a second name of A's device
        QTest::addColumn<bool>("overrideA");
        QTest::addColumn<int>("result");           // SetupResult
        QTest::newRow("A alone") << 0 << QString() << false << int(SetupResult::Stored);
        QTest::newRow("A and B on two devices") << 2 << QStringLiteral("ttyACM0") << false << int(SetupResult::Stored);
        QTest::newRow("A with --com1 this run") << 0 << QString() << true << int(SetupResult::Stored);
        QTest::newRow("B on A's device by another name") << 2 << QStringLiteral("link-to-A") << false << int(SetupResult::SamePort);
    }
    // storeSetup is given A on COM1 and optionally B, along with each COM's chosen path. It
    // returns a SetupResult and writes ser1 and ser2 plus the devices file.
    void setupStoresTheDevices()
    {
        QFETCH(int, portB);
        QFETCH(QString, deviceB);
        QFETCH(bool, overrideA);
        QFETCH(int, result);
        TestShop shop;
        QTemporaryDir dev;
        const QString deviceA = dev.filePath(QStringLiteral("ttyUSB0"));
        QFile f(deviceA);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QString pathB;
        // A symlink gives A's file a second name, so refusing the pair requires resolving links
        // and not just comparing path strings.
        if (deviceB == QLatin1String("link-to-A")) {
            pathB = dev.filePath(QStringLiteral("usb-FTDI-if00-port0"));
            QVERIFY(QFile::link(deviceA, pathB));
        } else if (!deviceB.isEmpty()) {
            pathB = dev.filePath(deviceB);
        }
        // A command-line device for COM1 is put in place, as a start with --com1 would do.
        if (overrideA) {
            shop.ctx.comOverrides[1] = QStringLiteral("/dev/pts/7");
            shop.ctx.comDevices[1] = QStringLiteral("/dev/pts/7");
        }
        const QMap<int, QString> before = shop.ctx.comDevices;
        QMap<int, QString> devices{{1, deviceA}};
        if (portB > 0) devices[portB] = pathB;
        QCOMPARE(int(storeSetup(shop.ctx, 1, portB, true, devices)), result);

        auto stored = [&](const char *column) {
            // The stored value is converted through Regional::toNumber before being compared as an
            // integer.
            return int(Regional::toNumber(shop.value(QStringLiteral("select %1 from generale where cod_gen=1").arg(QLatin1String(column)))));
        };
        const QMap<int, QString> remembered = rememberedComDevices(shop.folder());
        // When both registers share one device, nothing is written: ser1 keeps -1, the file keeps
        // the defaults, and the context's devices are unchanged.
        if (result == int(SetupResult::SamePort)) {
            QCOMPARE(stored("ser1"), -1);
            QCOMPARE(remembered, Context::defaultComDevices());
            QCOMPARE(shop.ctx.comDevices, before);
            return;
        }
        QCOMPARE(stored("ser1"), 1);
        QCOMPARE(stored("ser2"), portB);
        QCOMPARE(remembered.value(1), deviceA);
        // The file records the chosen device, while this run keeps the command-line device for
        // COM1.
        QCOMPARE(shop.ctx.comDevices.value(1), overrideA ? QStringLiteral("/dev/pts/7") : deviceA);
        if (portB > 0) {
            QCOMPARE(remembered.value(portB), pathB);
            QCOMPARE(shop.ctx.comDevices.value(portB), pathB);
        }
    }

    // A shop folder that cannot take the devices: nothing stored, the reason given.
    void setupWithAFolderThatCannotBeWritten()
    {
        // A file is put in place of the shop folder so that saving the devices fails.
        TestShop shop;
        QFile blocker(shop.ctx.path(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        shop.ctx.shopFolder = blocker.fileName();
        QString why;
        // The optional out-parameter receives the reason. The result is DevicesNotStored, ser1
        // keeps -1 and the context's register A port stays 0.
        QCOMPARE(storeSetup(shop.ctx, 1, 0, false, {{1, QStringLiteral("/dev/ttyUSB0")}}, &why), SetupResult::DevicesNotStored);
        QVERIFY(why.contains(portDevicesFile));
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser1 from generale where cod_gen=1")))), -1);
        QCOMPARE(shop.ctx.Porta_cassa_a, 0);
        // The model flag has taken effect all the same, as for two registers on one port.
        QVERIFY(!shop.ctx.Cassa_rk40);
    }

    void loadOrderAndCaption_data()
    {
        // "(null)" is a sentinel meaning SQL NULL. Any other text is written literally into
        // generale.custom.
        QTest::addColumn<QString>("custom");   // "(null)" for Null
        QTest::addColumn<QString>("caption");
        // The caption is "Mercalo" and two blanks followed by the trimmed custom text. A NULL
        // custom leaves just the two trailing blanks.
        QTest::newRow("Null") << QStringLiteral("(null)") << QStringLiteral("Mercalo  ");
        QTest::newRow("text with blanks") << QStringLiteral("  Ultramarinos Sol  ") << QStringLiteral("Mercalo  Ultramarinos Sol");
    }
    void loadOrderAndCaption()
    {
        QFETCH(QString, custom);
        QFETCH(QString, caption);
        TestShop shop;
        setPorts(shop, 0, 0);
        shop.exec(custom == QLatin1String("(null)") ? QStringLiteral("update generale set custom=null where cod_gen=1")
                                                    : QStringLiteral("update generale set custom='%1' where cod_gen=1").arg(custom));
        shop.addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1, 1, 1, 0);
        // With the stock at 0 and the safety stock at 5, the article is below its level, so the
        // Load asks about printing the list.
        shop.exec(QStringLiteral("update magazzino set sottoscorta=5"));
        startupRoutine(shop.ctx, {});
        // A pending label barcode is set before the Load, which must clear it.
        shop.ctx.Barcode_etichetta = QStringLiteral("123");
        FakePorts ports;
        Loaded l = load(shop, ports);
        QCOMPARE(l.caption, caption);
        // The Load order: date bar, caption, palette, and then the safety-stock question.
        QCOMPARE(l.events, (QStringList{QStringLiteral("frdate"), QStringLiteral("caption"), QStringLiteral("frpalette"),
                                        QStringLiteral("message:Imprentar cantidad de seguridad?")}));
        QVERIFY(shop.ctx.Barcode_etichetta.isEmpty());
    }

    // The changeover date is stored in generale. It takes effect from that day onward, not from
    // the day after, and never before.
    void euroSwitchOnTheChangeoverDate_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("switched");
        QTest::newRow("the day before") << QDate(2026, 12, 31) << false;
        QTest::newRow("the day itself") << QDate(2027, 1, 1) << true;
        QTest::newRow("a day after") << QDate(2027, 3, 2) << true;
    }
    void euroSwitchOnTheChangeoverDate()
    {
        QFETCH(QDate, today);
        QFETCH(bool, switched);
        // The TestShop's clock is set to this row's day.
        TestShop shop(today);
        shop.exec(QStringLiteral("update generale set usa_euro=false, data_euro=datevalue('01/01/2027'), "
                                 "sottoscrta=3, reg_euro=true, cambio_euro=166.386 where cod_gen=1"));
        readEuroSettings(shop.ctx);
        QCOMPARE(shop.ctx.Usa_euro, switched);
        // When the switch happens, readEuroSettings also writes usa_euro back to the database, not
        // just to the context.
        QCOMPARE(Regional::toNumber(shop.value(QStringLiteral("select usa_euro from generale where cod_gen=1"))) != 0, switched);
        QCOMPARE(shop.ctx.Sottoscorta_default, 3);
        QVERIFY(shop.ctx.Euro_in_cassa);
        QCOMPARE(shop.ctx.Cambio_euro, 166.386);
        // The changeover date's text keeps the day/month/year form it was stored in.
        QCOMPARE(shop.ctx.Data_euro_testo, QStringLiteral("01/01/2027"));
    }

    // A stored default outside a whole number 0-32767 is read as its nearest limit, never wrapped.
    void safetyStockDefaultWithinRange_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("read");
        QTest::newRow("40000") << QStringLiteral("40000") << 32767;
        QTest::newRow("32767") << QStringLiteral("32767") << 32767;
        QTest::newRow("-5") << QStringLiteral("-5") << 0;
        QTest::newRow("6.5 half to even") << QStringLiteral("6.5") << 6;
        QTest::newRow("Null") << QStringLiteral("Null") << 0;
    }
    void safetyStockDefaultWithinRange()
    {
        QFETCH(QString, stored);
        QFETCH(int, read);
        TestShop shop;
        // The text is spliced into the SQL, so the "Null" row stores SQL NULL rather than a
        // string.
        shop.exec(QStringLiteral("update generale set sottoscrta=") + stored + QStringLiteral(" where cod_gen=1"));
        readEuroSettings(shop.ctx);
        QCOMPARE(shop.ctx.Sottoscorta_default, read);
    }

    // With a NULL changeover date the switch never happens, even at a much later clock day, and
    // the date text stays empty.
    void aNullChangeoverDateNeverSwitches()
    {
        TestShop shop(QDate(2030, 1, 1));
        shop.exec(QStringLiteral("update generale set usa_euro=false, data_euro=null where cod_gen=1"));
        readEuroSettings(shop.ctx);
        QVERIFY(!shop.ctx.Usa_euro);
        QVERIFY(shop.ctx.Data_euro_testo.isEmpty());
    }

    // Both articles have a safety stock of 5. A stock of exactly 5 is not below it, so there is no
    // question and no print. A stock of 4 is below, so the question is asked once, and only Yes
    // prints.
    void safetyStockQuestion_data()
    {
        QTest::addColumn<double>("giacenza");
        QTest::addColumn<int>("answer");       // Messages::Answer
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("prints");
        QTest::newRow("nothing below") << 5.0 << int(Messages::AnswerYes) << 0 << 0;
        QTest::newRow("one below, No") << 4.0 << int(Messages::AnswerNo) << 1 << 0;
        QTest::newRow("one below, Yes") << 4.0 << int(Messages::AnswerYes) << 1 << 1;
    }
    void safetyStockQuestion()
    {
        QFETCH(double, giacenza);
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(int, prints);
        TestShop shop;
        shop.addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1, 1, 1, giacenza);
        shop.addArticle(QStringLiteral("8002"), QStringLiteral("SAL"), 1, 1, 1, 9);
        shop.exec(QStringLiteral("update magazzino set sottoscorta=5"));
        // One answer is queued for every row. The first row never asks, so its Yes is never used.
        shop.messages.answers.enqueue(Messages::Answer(answer));
        offerSafetyStockList(shop.ctx);
        QCOMPARE(shop.messages.shown.size(), questions);
        if (questions) {
            QCOMPARE(shop.messages.shown.first().text, QStringLiteral("Imprentar cantidad de seguridad?"));
            QCOMPARE(shop.messages.shown.first().buttons, Messages::YesNo);
        }
        QCOMPARE(shop.printing.jobs.size(), prints);
        if (prints) {
            // The print goes to destination 1, uses the shop folder's sottoscorta.rpt report, and
            // applies a formula that keeps only articles strictly below their safety stock.
            QCOMPARE(shop.printing.jobs.first().destination, 1);
            QCOMPARE(shop.printing.jobs.first().reportFile, shop.ctx.path(QStringLiteral("sottoscorta.rpt")));
            QCOMPARE(shop.printing.jobs.first().selectionFormula, QStringLiteral("{magazzino.giacenza} < {magazzino.sottoscorta}"));
        }
    }

    // Once the stock table has been dropped, the query fails and offerSafetyStockList shows
    // nothing and prints nothing.
    void safetyStockErrorsAreIgnored()
    {
        TestShop shop;
        shop.exec(QStringLiteral("drop table magazzino"));
        offerSafetyStockList(shop.ctx);
        QVERIFY(shop.messages.shown.isEmpty());
        QVERIFY(shop.printing.jobs.isEmpty());
    }

    void timerTickAnswersTheRegister()
    {
        TestShop shop;
        setPorts(shop, 1, 0);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        FakeLine *line = ports.lines.value(shop.ctx.comDevices.value(1));
        QVERIFY(line);
        // Raw bytes are placed on the line as the register's input. The length is passed
        // explicitly, so exactly these four bytes are used.
        line->input = QByteArray("\x03\x24" "1x", 4);
        // The timer's own tick, as the event loop delivers it.
        l.polling->timer(Cassa::A).setInterval(0);
        QTRY_COMPARE(line->written.size(), 1);
        // The single answer must match these bytes exactly.
        QCOMPARE(line->written.first(), QByteArray::fromHex("0328312A50233604"));
    }

    void ticksNeverOverlap()
    {
        TestShop shop;
        setPorts(shop, 1, 2);
        startupRoutine(shop.ctx, {});
        FakePorts ports;
        Loaded l = load(shop, ports);
        // Timers are stopped so that only the direct tick calls below run.
        l.polling->stop();
        FakeLine *a = ports.lines.value(shop.ctx.comDevices.value(1));
        FakeLine *b = ports.lines.value(shop.ctx.comDevices.value(2));
        // A tick that comes while another runs (a nested event loop) is skipped.
        a->onRead = [&] { l.polling->tick(Cassa::A); l.polling->tick(Cassa::B); };
        l.polling->tick(Cassa::A);
        QCOMPARE(a->reads, 1);
        QCOMPARE(b->reads, 0);
        a->onRead = nullptr;
        // Once the hook is removed, B's tick is no longer nested and reads normally.
        l.polling->tick(Cassa::B);
        QCOMPARE(b->reads, 1);
    }

    // mainUnload must release both the rate list and the database, leaving both handles empty.
    void unloadClosesRatesThenDatabase()
    {
        TestShop shop;
        setPorts(shop, 0, 0);
        startupRoutine(shop.ctx, {});
        QVERIFY(shop.ctx.Elenco_aliquote->isOpen());
        mainUnload(shop.ctx);
        QVERIFY(!shop.ctx.Elenco_aliquote);
        QVERIFY(!shop.ctx.Base_dati);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
