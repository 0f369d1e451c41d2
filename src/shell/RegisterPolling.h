#pragma once
// The main window's two polling timers and serial lines: Timer1 and the first line serve
// register A, Timer2 and the second line register B. Each tick hands the register to the link.
#include "link/RegisterLink.h"
#include "link/SerialLine.h"
#include "store/Context.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace mercalo::shell {

class RegisterPolling : public QObject {
    Q_OBJECT
public:
    // Opens a serial device; nullptr (with a reason) when it cannot be opened.
    using LineOpener = std::function<std::unique_ptr<link::SerialLine>(const QString &device, QString *error)>;

    explicit RegisterPolling(Context &ctx, LineOpener opener = {}, QObject *parent = nullptr);
    ~RegisterPolling() override;

    void setInterval(int ms);
    // Opens the port of each register with a port number of 1 or more and starts its timer.
    // Returns false when a port could not be opened: both timers are then stopped.
    bool openPorts();
    // The link's start state for the chosen model.
    void startLink();

    QTimer &timer(link::Cassa cassa) { return cassa == link::Cassa::A ? m_timer1 : m_timer2; }
    link::SerialLine *line(link::Cassa cassa) const { return cassa == link::Cassa::A ? m_lineA.get() : m_lineB.get(); }
    link::RegisterLink &registerLink() { return *m_link; }

    // One tick of a register. A tick that comes while another is still running (a nested event
    // loop inside it) is skipped: ticks never overlap.
    void tick(link::Cassa cassa);
    void stop();

private:
    bool openLine(link::Cassa cassa, int port);

    Context &m_ctx;
    LineOpener m_opener;
    std::unique_ptr<link::RegisterLink> m_link;
    std::unique_ptr<link::SerialLine> m_lineA;
    std::unique_ptr<link::SerialLine> m_lineB;
    QTimer m_timer1;
    QTimer m_timer2;
    bool m_inTick = false;
};

} // namespace mercalo::shell
