#pragma once
// What the shop sees of one register's link: the port, the model, whether frames arrive and
// how many items were answered today. Computed on demand from the link's own counters, so a
// tick pays nothing for it.
#include "link/SerialLine.h"

#include <QString>

namespace mercalo::link {

enum class LineState {
    Off,            // no port set up for this register
    Online,         // a frame came in the last 5 s
    Silent,         // port open, nothing received for 5 s or more
    Closed,         // the port failed, was unplugged or could not be opened
    NoPermission,   // the device exists but this user may not open it
    NoDevice,       // there is no such device
};

// A register counts as answering while its last frame is younger than this.
inline constexpr qint64 onlineWindowMs = 5000;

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

// "Caja A  /dev/ttyUSB0  RK40  En linea  Articulos hoy: 12".
QString statusText(Cassa cassa, const RegisterStatus &status);

// Whether the state asks for the user's attention (the port is not working at all).
bool isAlarm(LineState state);

} // namespace mercalo::link
