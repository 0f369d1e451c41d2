/*
 * Drives the serial dialogue with two registers: each register's polling timer ticks the shared
 * RegisterLink over that register's Port. Before the link sees a Port's raw line, it is wrapped in
 * a WatchedLine that records activity and, while a trace is set, a TracedLine. A line that fails
 * to open or is lost is dropped, and the Port's reopen timer retries the same number and device
 * every reopenIntervalMs. A retry that succeeds after startLink restarts that register's dialogue.
 * A third timer flushes the link's kept sale lines between ticks, and notePending reports changes
 * in their count through pendingChanged.
 */
#include "shell/RegisterPolling.h"

#include "link/QtSerialLine.h"

#include <algorithm>

namespace mercalo::shell {

using link::Cassa;
using link::LineState;

RegisterPolling::RegisterPolling(Context &ctx, LineOpener opener, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_opener(std::move(opener)), m_link(std::make_unique<link::RegisterLink>(ctx))
{
    // With no opener passed in, devices are opened through QtSerialLine.
    if (!m_opener) {
        m_opener = [](const QString &device, QString *error) -> std::unique_ptr<link::SerialLine> {
            return link::QtSerialLine::open(device, error);
        };
    }
    // A journal of refused sales is handed to the link only when a database is open to take it.
    if (!ctx.pendingJournal.isEmpty() && ctx.Base_dati) m_link->setJournal(ctx.pendingJournal);
    m_pendingShown = m_link->pendingSaleLines();
    // Sale lines an earlier run kept in its journal hold their ticket numbers too: the day's
    // next number comes after them.
    if (!m_link->pending().isEmpty() && ctx.clock) {
        // Example: the database gives 12 as the next A ticket, but the journal holds today's A
        // ticket 15, so the counter becomes max(12, 15 + 1) = 16.
        ctx.Prossimo_ticket_a = std::max(ctx.Prossimo_ticket_a, m_link->pending().highestTicket(Cassa::A, ctx.today()) + 1);
        ctx.Prossimo_ticket_b = std::max(ctx.Prossimo_ticket_b, m_link->pending().highestTicket(Cassa::B, ctx.today()) + 1);
    }
    m_pendingTimer.setInterval(link::RegisterLink::kFlushEveryMs);
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] {
        // Skipped while a tick runs, so a flush never cuts into a register's dialogue; with
        // nothing kept it does nothing.
        if (m_inTick || m_link->pending().isEmpty()) return;
        m_link->flushPendingNow();
        notePending();
    });
    m_pendingTimer.start();
    m_clock.start();
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&m_timer1, &QTimer::timeout, this, [this] { tick(Cassa::A); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { tick(Cassa::B); });
    // Reopen timers get their interval here but are only started by a failure in openPorts or
    // lineLost.
    for (Cassa c : {Cassa::A, Cassa::B}) {
        QTimer &t = port(c).reopen;
        t.setInterval(reopenIntervalMs);
        connect(&t, &QTimer::timeout, this, [this, c] { retry(c); });
    }
}

RegisterPolling::~RegisterPolling()
{
    stop();
    dropLine(Cassa::A);
    dropLine(Cassa::B);
}

void RegisterPolling::setInterval(int ms)
{
    m_timer1.setInterval(ms);
    m_timer2.setInterval(ms);
}

bool RegisterPolling::openLine(Cassa cassa, int number, const QString &device)
{
    Port &p = port(cassa);
    QTimer &t = timer(cassa);
    p.number = number;
    // A number below 1 means no register on this side: the device is cleared, the timer stopped,
    // the state is Off, and true is returned because nothing needed opening.
    p.device = number < 1 ? QString() : device;
    if (number < 1) {
        t.stop();
        p.failure = LineState::Off;
        return true;
    }
    QString error;
    // With no device known for the COM, the opener is not called at all.
    std::unique_ptr<link::SerialLine> line = p.device.isEmpty() ? nullptr : m_opener(p.device, &error);
    if (!line || !line->isOpen()) {
        // Once a line has been open, every later failure reads Closed; before that, an empty
        // device gives NoDevice and otherwise openFailureOf gives the cause.
        p.failure = p.wasOpen ? LineState::Closed
                    : p.device.isEmpty() ? LineState::NoDevice : link::openFailureOf(p.device);
        return false;
    }
    p.line = std::move(line);
    // The wrapped line reaches the link before the timer starts, so the first tick already has it.
    attach(cassa);
    p.failure = LineState::Off;
    p.wasOpen = true;
    p.reopen.stop();
    t.start();
    return true;
}

bool RegisterPolling::openPorts()
{
    m_openFailure.clear();
    // Register A first; a failure leaves B unopened, as the load goes on without the link.
    const bool a = openLine(Cassa::A, m_ctx.Porta_cassa_a, m_ctx.comDevices.value(m_ctx.Porta_cassa_a));
    // B is only tried when A opened, since && short-circuits.
    if (a && openLine(Cassa::B, m_ctx.Porta_cassa_b, m_ctx.comDevices.value(m_ctx.Porta_cassa_b)))
        return true;
    // When a is true, the failure can only be B's.
    const Cassa failed = a ? Cassa::B : Cassa::A;
    const Port &f = port(failed);
    // Built as "Caja <letter>, COM<number>", then " (<device>)" when a device is known, then ": "
    // and either the no-device text or failureCause of the recorded state.
    m_openFailure = QStringLiteral("Caja %1, COM%2").arg(link::RegisterLink::letter(failed)).arg(f.number)
                    + (f.device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(f.device)) + QStringLiteral(": ")
                    + (f.device.isEmpty() ? QStringLiteral("Ningun dispositivo corresponde a ese puerto")
                                          : link::failureCause(f.failure));
    // When A failed, openLine never ran for B, so B's configured port is filled in here so that
    // status and retry see it; it reads Closed because it was never tried.
    if (!a) {
        port(Cassa::B).number = m_ctx.Porta_cassa_b;
        port(Cassa::B).device = m_ctx.Porta_cassa_b < 1 ? QString() : m_ctx.comDevices.value(m_ctx.Porta_cassa_b);
        port(Cassa::B).failure = m_ctx.Porta_cassa_b < 1 ? LineState::Off : LineState::Closed;
    }
    // This also stops a timer that A's successful open started. Each configured port then gets a
    // reopen timer; for A's still-open line, retry takes its first branch and just resumes
    // polling.
    stop();
    // The registers are served as soon as their ports work again.
    for (Cassa c : {Cassa::A, Cassa::B})
        if (port(c).number >= 1) port(c).reopen.start();
    return false;
}

void RegisterPolling::startLink()
{
    if (m_ctx.Cassa_rk40)
        m_link->Avvio_rk40();
    else
        m_link->Avvio_rk80();
    m_link->countItemsToday();
    m_started = true;
}

void RegisterPolling::tick(Cassa cassa)
{
    if (m_inTick) return;
    link::SerialLine *l = line(cassa);
    if (!l || !l->isOpen()) {
        lineLost(cassa);
        return;
    }
    {
        m_inTick = true;
        // The destructor clears m_inTick even if the link's tick throws, so one failed tick cannot
        // block every later one.
        struct Release { bool &flag; ~Release() { flag = false; } } release{m_inTick};
        m_link->tick(cassa);
    }
    // Runs after the flag is cleared, so the flush timer may act again from here on.
    notePending();
}

void RegisterPolling::notePending()
{
    const int n = m_link->pendingSaleLines();
    // Emits only on a change; m_pendingShown starts at the count the link held at construction.
    if (n == m_pendingShown) return;
    m_pendingShown = n;
    emit pendingChanged(n);
}

void RegisterPolling::lineLost(Cassa cassa)
{
    // No ticks on a dead line: the reopen timer alone runs until the device is back.
    Port &p = port(cassa);
    timer(cassa).stop();
    dropLine(cassa);
    p.failure = LineState::Closed;
    // Only a configured register retries; with number below 1 the line simply stays down.
    if (p.number >= 1) p.reopen.start();
    emit lineChanged(cassa);
}

void RegisterPolling::retry(Cassa cassa)
{
    Port &p = port(cassa);
    // This happens when openPorts opened this line but then stopped everything because the other
    // register's port failed.
    if (p.line && p.line->isOpen()) {
        // Open but left unserved by a failure of the other register's port at the Load.
        p.reopen.stop();
        p.failure = LineState::Off;
        timer(cassa).start();
        emit lineChanged(cassa);
        return;
    }
    dropLine(cassa);
    const LineState before = p.failure;
    if (!openLine(cassa, p.number, p.device)) {
        // Comparing with the state before the attempt keeps a device that is still missing from
        // signalling every reopenIntervalMs.
        if (p.failure != before) emit lineChanged(cassa);
        return;
    }
    // A register that comes back starts its dialogue afresh, as at the program's start.
    if (m_started) m_link->restart(cassa);
    emit lineChanged(cassa);
}

void RegisterPolling::attach(Cassa cassa)
{
    Port &p = port(cassa);
    // The link lets go of the old wrappers before they are destroyed, so it never holds a pointer
    // to a freed line.
    m_link->setLine(cassa, nullptr);
    p.traced.reset();
    p.watched.reset();
    if (!p.line) return;
    p.watched = std::make_unique<link::WatchedLine>(*p.line, p.activity, m_clock);
    // The trace layer is built over the watched line, so activity is recorded whether or not a
    // trace is on.
    if (m_trace) p.traced = std::make_unique<link::TracedLine>(*p.watched, *m_trace, cassa);
    m_link->setLine(cassa, p.traced ? static_cast<link::SerialLine *>(p.traced.get()) : p.watched.get());
}

void RegisterPolling::dropLine(Cassa cassa)
{
    Port &p = port(cassa);
    // Torn down from the link outward: link pointer, then traced, then watched, then the raw line,
    // because each wrapper was built on the one beneath it.
    m_link->setLine(cassa, nullptr);
    p.traced.reset();
    p.watched.reset();
    p.line.reset();
}

void RegisterPolling::setTrace(link::LinkTrace *trace)
{
    m_trace = trace;
    // Rebuilding the wrappers makes a trace change take effect on lines already open; activity
    // survives because it lives in the Port.
    for (Cassa c : {Cassa::A, Cassa::B})
        if (port(c).line) attach(c);
}

void RegisterPolling::stop()
{
    m_timer1.stop();
    m_timer2.stop();
    m_portA.reopen.stop();
    m_portB.reopen.stop();
}

link::RegisterStatus RegisterPolling::status(Cassa cassa) const
{
    const Port &p = port(cassa);
    link::RegisterStatus s;
    s.device = p.device;
    s.model = m_ctx.Cassa_rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80");
    s.itemsToday = m_link->itemsToday(cassa);
    if (p.number < 1) {
        s.state = LineState::Off;
    } else if (p.line && p.line->isOpen() && (cassa == Cassa::A ? m_timer1 : m_timer2).isActive()) {
        s.state = p.activity.state(m_ctx.Cassa_rk40, m_clock.elapsed());
    } else {
        // A configured register that is not being served is never shown as Off; an Off failure
        // becomes Closed.
        s.state = p.failure == LineState::Off ? LineState::Closed : p.failure;
    }
    return s;
}

} // namespace mercalo::shell
