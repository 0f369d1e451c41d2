#include "shell/RegisterPolling.h"

#include "link/QtSerialLine.h"

namespace mercalo::shell {

using link::Cassa;

RegisterPolling::RegisterPolling(Context &ctx, LineOpener opener, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_opener(std::move(opener)), m_link(std::make_unique<link::RegisterLink>(ctx))
{
    if (!m_opener) {
        m_opener = [](const QString &device, QString *error) -> std::unique_ptr<link::SerialLine> {
            return link::QtSerialLine::open(device, error);
        };
    }
    if (!ctx.pendingJournal.isEmpty() && ctx.Base_dati) m_link->setJournal(ctx.pendingJournal);
    m_timer1.setObjectName(QStringLiteral("Timer1"));
    m_timer2.setObjectName(QStringLiteral("Timer2"));
    connect(&m_timer1, &QTimer::timeout, this, [this] { tick(Cassa::A); });
    connect(&m_timer2, &QTimer::timeout, this, [this] { tick(Cassa::B); });
}

RegisterPolling::~RegisterPolling()
{
    stop();
    m_link->setLine(Cassa::A, nullptr);
    m_link->setLine(Cassa::B, nullptr);
}

void RegisterPolling::setInterval(int ms)
{
    m_timer1.setInterval(ms);
    m_timer2.setInterval(ms);
}

bool RegisterPolling::openLine(Cassa cassa, int port)
{
    QTimer &t = timer(cassa);
    if (port < 1) {
        t.stop();
        return true;
    }
    QString error;
    const QString device = m_ctx.comDevices.value(port);
    std::unique_ptr<link::SerialLine> line = device.isEmpty() ? nullptr : m_opener(device, &error);
    if (!line || !line->isOpen())
        return false;
    m_link->setLine(cassa, line.get());
    (cassa == Cassa::A ? m_lineA : m_lineB) = std::move(line);
    t.start();
    return true;
}

bool RegisterPolling::openPorts()
{
    // Register A first; a failure leaves B unopened, as the load goes on without the link.
    if (openLine(Cassa::A, m_ctx.Porta_cassa_a) && openLine(Cassa::B, m_ctx.Porta_cassa_b))
        return true;
    stop();
    return false;
}

void RegisterPolling::startLink()
{
    if (m_ctx.Cassa_rk40)
        m_link->Avvio_rk40();
    else
        m_link->Avvio_rk80();
}

void RegisterPolling::tick(Cassa cassa)
{
    if (m_inTick) return;
    m_inTick = true;
    struct Release { bool &flag; ~Release() { flag = false; } } release{m_inTick};
    m_link->tick(cassa);
}

void RegisterPolling::stop()
{
    m_timer1.stop();
    m_timer2.stop();
}

} // namespace mercalo::shell
