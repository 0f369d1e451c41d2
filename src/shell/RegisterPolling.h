#pragma once
// The main window's two polling timers and serial lines: Timer1 and the first line serve
// register A, Timer2 and the second line register B. Each tick hands the register to the link.
// A line that fails (an unplugged adapter, a port that cannot be opened) is tried again every
// 5 seconds, on the device of the Load (the setup window's choices wait for the next start);
// when it opens, that register's link restarts in its start state.
#include "link/LinkStatus.h"
#include "link/LinkTrace.h"
#include "link/RegisterLink.h"
#include "link/SerialLine.h"
#include "store/Context.h"

#include <QElapsedTimer>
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

    // How often a failed port is tried again.
    static constexpr int reopenIntervalMs = 5000;

    explicit RegisterPolling(Context &ctx, LineOpener opener = {}, QObject *parent = nullptr);
    ~RegisterPolling() override;

    void setInterval(int ms);
    // Opens the port of each register with a port number of 1 or more and starts its timer.
    // Returns false when a port could not be opened: both timers are then stopped, and every
    // register set up is tried again after reopenIntervalMs.
    bool openPorts();
    // Which register's port openPorts() could not open, on which device and why:
    // "Caja A, COM1 (/dev/ttyUSB0): Sin permiso: ...". Empty when all opened.
    QString openFailure() const { return m_openFailure; }
    // The link's start state for the chosen model.
    void startLink();

    QTimer &timer(link::Cassa cassa) { return cassa == link::Cassa::A ? m_timer1 : m_timer2; }
    QTimer &reopenTimer(link::Cassa cassa) { return port(cassa).reopen; }
    link::SerialLine *line(link::Cassa cassa) const { return port(cassa).line.get(); }
    link::RegisterLink &registerLink() { return *m_link; }

    // One tick of a register. A tick that comes while another is still running (a nested event
    // loop inside it) is skipped: ticks never overlap. A tick that finds its line closed stops
    // the register's timer and waits for the port to come back.
    void tick(link::Cassa cassa);
    // Stops the ticks and the reopening of failed ports (the program is leaving).
    void stop();

    // Writes the dialogue of both registers to `trace` (nullptr: no trace). The trace is the
    // caller's; off, the link talks to its lines directly.
    void setTrace(link::LinkTrace *trace);
    link::LinkTrace *trace() const { return m_trace; }

    // The register's link as the status line shows it.
    link::RegisterStatus status(link::Cassa cassa) const;

    // Sale lines the database refused so far and the link keeps until it takes them.
    int pendingSaleLines() const { return m_link->pendingSaleLines(); }

signals:
    // A register's line failed or came back (the status line need not wait for its refresh).
    void lineChanged(link::Cassa cassa);
    // The count of sale lines waiting to be recorded changed.
    void pendingChanged(int count);

private:
    struct Port {
        int number = 0;                   // COM port number; below 1: no register
        QString device;
        std::unique_ptr<link::SerialLine> line;
        std::unique_ptr<link::WatchedLine> watched;   // the line as the link uses it
        std::unique_ptr<link::TracedLine> traced;   // the line as the trace sees it, while on
        link::LinkActivity activity;      // frames in, answers out: on line or silent
        link::LineState failure = link::LineState::Off;   // why the line is not served
        bool wasOpen = false;             // once open, a failure reads "Puerto cerrado" until it is back
        QTimer reopen;
    };

    Port &port(link::Cassa cassa) { return cassa == link::Cassa::A ? m_portA : m_portB; }
    const Port &port(link::Cassa cassa) const { return cassa == link::Cassa::A ? m_portA : m_portB; }
    bool openLine(link::Cassa cassa, int number, const QString &device);
    void dropLine(link::Cassa cassa);
    void lineLost(link::Cassa cassa);
    void retry(link::Cassa cassa);
    void attach(link::Cassa cassa);   // hands the line (traced or not) to the link
    void notePending();

    Context &m_ctx;
    LineOpener m_opener;
    std::unique_ptr<link::RegisterLink> m_link;
    Port m_portA;
    Port m_portB;
    QTimer m_timer1;
    QTimer m_timer2;
    link::LinkTrace *m_trace = nullptr;
    bool m_inTick = false;
    int m_pendingShown = 0;
    QTimer m_pendingTimer;   // writes what is kept also while no register ticks
    bool m_started = false;   // the link has its start state: a line that comes back restarts it
    QElapsedTimer m_clock;    // the time of the lines' activity
    QString m_openFailure;
};

} // namespace mercalo::shell
