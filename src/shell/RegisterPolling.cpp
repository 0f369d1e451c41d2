#include "shell/RegisterPolling.h"

#include "link/QtSerialLine.h"

namespace mercalo::shell {

using link::Cassa;
using link::LineState;

RegisterPolling::RegisterPolling(Context &ctx, LineOpener opener, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_opener(std::move(opener)), m_link(std::make_unique<link::RegisterLink>(ctx))
{
    if (!m_opener) {
        m_opener = [](const QString &device, QString *error) -> std::unique_ptr<link::SerialLine> {
            return link::QtSerialLine::open(device, error);
        };
    }
    if (!ctx.pendingJournal.isEmpty() && ctx.Base_dati) m_link->setJournal(ctx.pendingJournal);
    m_pendingShown = m_link->pendingSaleLines();
    m_pendingTimer.setInterval(link::RegisterLink::kFlushEveryMs);
    connect(&m_pendingTimer, &QTimer::timeout, this, [this] {
        if (m_inTick || m_link->pending().isEmpty()) return;
        m_link->flushPendingNow();
        notePending();
    });
    m_pendingTimer.start();
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&m_timer1, &QTimer::timeout, this, [this] { tick(Cassa::A); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { tick(Cassa::B); });
    for (Cassa c : {Cassa::A, Cassa::B}) {
        QTimer &t = port(c).reopen;
        t.setInterval(reopenIntervalMs);
        connect(&t, &QTimer::timeout, this, [this, c] { retry(c); });
    }
}

RegisterPolling::~RegisterPolling()
{
    stop();
    m_link->setLine(Cassa::A, nullptr);
    m_link->setLine(Cassa::B, nullptr);
    m_portA.traced.reset();
    m_portB.traced.reset();
}

void RegisterPolling::setInterval(int ms)
{
    m_timer1.setInterval(ms);
    m_timer2.setInterval(ms);
}

bool RegisterPolling::openLine(Cassa cassa, int number)
{
    Port &p = port(cassa);
    QTimer &t = timer(cassa);
    p.number = number;
    p.device = number < 1 ? QString() : m_ctx.comDevices.value(number);
    if (number < 1) {
        t.stop();
        p.failure = LineState::Off;
        return true;
    }
    QString error;
    std::unique_ptr<link::SerialLine> line = p.device.isEmpty() ? nullptr : m_opener(p.device, &error);
    if (!line || !line->isOpen()) {
        p.failure = p.wasOpen ? LineState::Closed
                    : p.device.isEmpty() ? LineState::NoDevice : link::openFailureOf(p.device);
        return false;
    }
    p.line = std::move(line);
    attach(cassa);
    p.failure = LineState::Off;
    p.wasOpen = true;
    p.reopen.stop();
    t.start();
    return true;
}

bool RegisterPolling::openPorts()
{
    // Register A first; a failure leaves B unopened, as the load goes on without the link.
    const bool a = openLine(Cassa::A, m_ctx.Porta_cassa_a);
    if (a && openLine(Cassa::B, m_ctx.Porta_cassa_b))
        return true;
    if (!a) {
        port(Cassa::B).number = m_ctx.Porta_cassa_b;
        port(Cassa::B).device = m_ctx.Porta_cassa_b < 1 ? QString() : m_ctx.comDevices.value(m_ctx.Porta_cassa_b);
        port(Cassa::B).failure = m_ctx.Porta_cassa_b < 1 ? LineState::Off : LineState::Closed;
    }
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
        struct Release { bool &flag; ~Release() { flag = false; } } release{m_inTick};
        m_link->tick(cassa);
    }
    notePending();
}

void RegisterPolling::notePending()
{
    const int n = m_link->pendingSaleLines();
    if (n == m_pendingShown) return;
    m_pendingShown = n;
    emit pendingChanged(n);
}

void RegisterPolling::lineLost(Cassa cassa)
{
    // No ticks on a dead line: the reopen timer alone runs until the device is back.
    Port &p = port(cassa);
    timer(cassa).stop();
    m_link->setLine(cassa, nullptr);
    p.traced.reset();
    p.line.reset();
    p.failure = LineState::Closed;
    if (p.number >= 1) p.reopen.start();
    emit lineChanged(cassa);
}

void RegisterPolling::retry(Cassa cassa)
{
    Port &p = port(cassa);
    if (p.line && p.line->isOpen()) {
        // Open but left unserved by a failure of the other register's port at the Load.
        p.reopen.stop();
        p.failure = LineState::Off;
        timer(cassa).start();
        emit lineChanged(cassa);
        return;
    }
    m_link->setLine(cassa, nullptr);
    p.traced.reset();
    p.line.reset();
    const LineState before = p.failure;
    if (!openLine(cassa, p.number)) {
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
    p.traced.reset();
    if (p.line && m_trace) p.traced = std::make_unique<link::TracedLine>(*p.line, *m_trace, cassa);
    m_link->setLine(cassa, p.traced ? static_cast<link::SerialLine *>(p.traced.get()) : p.line.get());
}

void RegisterPolling::setTrace(link::LinkTrace *trace)
{
    m_trace = trace;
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
        const qint64 since = m_link->msSinceFrame(cassa);
        s.state = since >= 0 && since < link::onlineWindowMs ? LineState::Online : LineState::Silent;
    } else {
        s.state = p.failure == LineState::Off ? LineState::Closed : p.failure;
    }
    return s;
}

} // namespace mercalo::shell
