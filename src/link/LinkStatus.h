#pragma once
// What the shop sees of one register's link: the port, the model, whether the link works and
// how many items were answered today. Computed on demand from counters the ticks keep, so a
// tick pays next to nothing for it.
#include "link/SerialLine.h"

#include <QElapsedTimer>
#include <QString>

#include <array>

namespace mercalo::link {

enum class LineState {
    Off,            // no port set up for this register
    Online,         // the register is served (see LinkActivity::state)
    Silent,         // port open, but the register is not served as it should be
    Closed,         // the port failed, was unplugged or could not be opened
    NoPermission,   // the device exists but this user may not open it
    NoDevice,       // there is no such device
};

// When one register's frames came in and were answered: what tells an idle register from one
// that has gone silent. Times are milliseconds on one steady clock.
//
// An RK40 speaks only when the cashier scans or closes, and every frame it sends is answered in
// the tick that reads it: it is on line while its last frame was answered, however long ago
// that was (and before its first frame). An RK80 polls all the time: it is on line while its
// last frame is younger than a few of its polls.
class LinkActivity {
public:
    // Polls an RK80 may miss before it counts as silent.
    static constexpr int rk80SilentPolls = 5;
    // Never silent sooner than this (ticks and the status refresh have their own rhythm).
    static constexpr qint64 minSilenceMs = 3000;
    // The poll period assumed until enough frames came to measure it, and the longest counted.
    static constexpr qint64 assumedPollMs = 1000;
    static constexpr qint64 longestPollMs = 2000;

    void frameIn(qint64 ms);
    void answerOut();

    bool anyFrame() const { return m_frames > 0; }
    bool lastFrameAnswered() const { return m_answeredUpTo == m_frames; }
    // The register's poll period as its recent frames show it: the median of the last gaps.
    qint64 pollPeriodMs() const;
    // How long an RK80 may stay quiet before it counts as silent.
    qint64 silentAfterMs() const;
    // Online or Silent, for a register whose port is open and served.
    LineState state(bool rk40, qint64 nowMs) const;

private:
    static constexpr int kGaps = 8;
    std::array<qint64, kGaps> m_gaps{};
    int m_gapCount = 0;      // gaps recorded, up to kGaps
    int m_nextGap = 0;
    qint64 m_lastFrameMs = -1;
    quint64 m_frames = 0;
    quint64 m_answeredUpTo = 0;   // frames received when the last answer went out
};

// A register's line as the link sees it, noting in a LinkActivity each frame read and each
// answer written. A read of 3 bytes or fewer is no frame (the link drops it unanswered); an
// answer counts once it was handed to a line that is still open.
class WatchedLine : public SerialLine {
public:
    WatchedLine(SerialLine &line, LinkActivity &activity, const QElapsedTimer &clock)
        : m_line(line), m_activity(activity), m_clock(clock)
    {
    }
    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    void clearInput() override { m_line.clearInput(); }
    bool isOpen() const override { return m_line.isOpen(); }

private:
    SerialLine &m_line;
    LinkActivity &m_activity;
    const QElapsedTimer &m_clock;
};

struct RegisterStatus {
    LineState state = LineState::Off;
    QString device;
    QString model;        // "RK40" or "RK80"
    int itemsToday = 0;
};

// Why a device could not be opened, as far as the file system tells: missing, not ours to
// open, or something else (busy, not a serial port): closed.
LineState openFailureOf(const QString &device);

// "En linea", "Sin respuesta", "Puerto cerrado", "Sin permiso", "No existe".
QString stateText(LineState state);

// Why a port did not open, for the user: "sin permiso: añada el usuario al grupo dialout y
// vuelva a entrar", "no existe", ...
QString failureCause(LineState state);

// "Caja A  /dev/ttyUSB0  RK40  En linea  Articulos hoy: 12".
QString statusText(Cassa cassa, const RegisterStatus &status);

// Whether the state asks for the user's attention (the port is not working at all).
bool isAlarm(LineState state);

} // namespace mercalo::link
