/*
 * Judges each register's link from counters and maps line states to the texts the user sees.
 * WatchedLine wraps the real line and feeds a LinkActivity: each read of more than 3 bytes calls
 * frameIn with the shared clock's time, and each write to a line that is still open calls
 * answerOut. state() later compares those counters and times, only when the status is asked for.
 */
#include "link/LinkStatus.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace mercalo::link {

void LinkActivity::frameIn(qint64 ms)
{
    // The first frame has nothing before it, so no gap is recorded; -1 marks that no frame has
    // come yet.
    if (m_lastFrameMs >= 0) {
        // A ring of the last 8 gaps: m_nextGap wraps from 7 back to 0, and m_gapCount stops at 8
        // so only filled slots are ever read.
        m_gaps[m_nextGap] = ms - m_lastFrameMs;
        m_nextGap = (m_nextGap + 1) % kGaps;
        m_gapCount = std::min(m_gapCount + 1, kGaps);
    }
    m_lastFrameMs = ms;
    ++m_frames;
}

void LinkActivity::answerOut()
{
    // Marks every frame received so far as answered; a frame that arrives after this leaves
    // lastFrameAnswered false until the next write.
    m_answeredUpTo = m_frames;
}

qint64 LinkActivity::pollPeriodMs() const
{
    // A few gaps are needed to tell polls from a command and the poll right after it; the
    // median leaves out both those and a silence the register came back from.
    if (m_gapCount < 3) return assumedPollMs;
    std::array<qint64, kGaps> gaps = m_gaps;
    // Works on a copy and only over the filled slots. Example: gaps 1000, 1010, 40, 990, 6000 put
    // index 2 in place, giving 1000.
    std::nth_element(gaps.begin(), gaps.begin() + m_gapCount / 2, gaps.begin() + m_gapCount);
    return std::clamp<qint64>(gaps[m_gapCount / 2], 1, longestPollMs);
}

qint64 LinkActivity::silentAfterMs() const
{
    // Example: a period of 1000 gives 5 × 1000 = 5000. A period of 400 gives 2000, which is raised
    // to 3000.
    return std::max(minSilenceMs, rk80SilentPolls * pollPeriodMs());
}

LineState LinkActivity::state(bool rk40, qint64 nowMs) const
{
    if (rk40) return lastFrameAnswered() ? LineState::Online : LineState::Silent;
    // An RK80 that has sent no frame yet is always Silent.
    return anyFrame() && nowMs - m_lastFrameMs < silentAfterMs() ? LineState::Online : LineState::Silent;
}

QByteArray WatchedLine::readAll()
{
    QByteArray in = m_line.readAll();
    if (in.size() > 3) m_activity.frameIn(m_clock.elapsed());
    return in;
}

void WatchedLine::write(const QByteArray &bytes)
{
    m_line.write(bytes);
    if (m_line.isOpen()) m_activity.answerOut();
}

LineState openFailureOf(const QString &device)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    // Existence is checked first, so a missing device is told apart from one that is there but
    // cannot be read and written.
    if (::access(path.constData(), F_OK) != 0)
        // A folder on the way that we may not enter hides the device as well as its own mode.
        return errno == EACCES ? LineState::NoPermission : LineState::NoDevice;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return LineState::NoPermission;
    // The device is there and readable and writable, so the cause of the failure lies beyond the
    // file system.
    return LineState::Closed;
#else
    // COM1-COM4 are names, not files: the system alone knows why they failed.
    Q_UNUSED(device);
    return LineState::Closed;
#endif
}

QString stateText(LineState state)
{
    switch (state) {
    case LineState::Off: return QStringLiteral("Sin caja");
    case LineState::Online: return QStringLiteral("En linea");
    case LineState::Silent: return QStringLiteral("Sin respuesta");
    case LineState::Closed: return QStringLiteral("Puerto cerrado");
    case LineState::NoPermission: return QStringLiteral("Sin permiso");
    case LineState::NoDevice: return QStringLiteral("No existe");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QString failureCause(LineState state)
{
    switch (state) {
    case LineState::NoPermission: return QStringLiteral("Sin permiso: añada el usuario al grupo dialout y vuelva a entrar");
    case LineState::NoDevice: return QStringLiteral("No existe: compruebe el cable o el adaptador, o elija otro dispositivo");
    case LineState::Closed: return QStringLiteral("No se puede abrir: lo usa otro programa o no es un puerto serie");
    case LineState::Off:
    case LineState::Online:
    case LineState::Silent: break;
    }
    return QString();
}

QString statusText(Cassa cassa, const RegisterStatus &status)
{
    const QString name = cassa == Cassa::A ? QStringLiteral("Caja A") : QStringLiteral("Caja B");
    return name + QStringLiteral("  ") + status.device + QStringLiteral("  ") + status.model + QStringLiteral("  ")
           + stateText(status.state) + QStringLiteral("  Articulos hoy: ") + QString::number(status.itemsToday);
}

bool isAlarm(LineState state)
{
    // Off, Online and Silent mean the port itself works, so they raise no alarm.
    return state == LineState::Closed || state == LineState::NoPermission || state == LineState::NoDevice;
}

} // namespace mercalo::link
