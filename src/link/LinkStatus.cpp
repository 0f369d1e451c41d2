#include "link/LinkStatus.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace mercalo::link {

LineState openFailureOf(const QString &device)
{
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    if (::access(path.constData(), F_OK) != 0)
        return LineState::NoDevice;
    if (::access(path.constData(), R_OK | W_OK) != 0)
        return LineState::NoPermission;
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
    return state == LineState::Closed || state == LineState::NoPermission || state == LineState::NoDevice;
}

} // namespace mercalo::link
