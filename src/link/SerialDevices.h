#pragma once
// The serial devices of this PC a register can hang on, for the setup window: the built-in
// ports that have a UART behind them (/dev/ttyS*), USB adapters (/dev/ttyUSB*, /dev/ttyACM*),
// and the stable names udev gives them under /dev/serial/by-id/ (ttyUSB0 may be ttyUSB1 after
// the next plug-in; its by-id name stays).
#include "link/LinkStatus.h"

#include <QList>
#include <QString>
#include <functional>

namespace mercalo::link {

struct SerialDevice {
    QString path;        // what the program opens: <root>/dev/ttyUSB0, <root>/dev/serial/by-id/usb-...
    QString shownPath;   // the same without the root: /dev/ttyUSB0
    QString kernelName;  // the device node it is: ttyUSB0 (for a by-id name, the one it points at)
    bool byId = false;
};

// Where the devices are looked for and how their access is judged. The shop's PC looks at "/";
// tests point the root at a folder of their own and judge access as they need.
struct SerialDeviceScan {
    QString root = QStringLiteral("/");
    // NoDevice, NoPermission, or Closed for a device the user may open (openFailureOf).
    std::function<LineState(const QString &path)> access = openFailureOf;

    // The devices present, in the order ttyS, ttyUSB, ttyACM (each by number), every device
    // followed by its by-id names.
    QList<SerialDevice> present() const;
    // A device path as the user reads it (without the root).
    QString shown(const QString &path) const;
};

} // namespace mercalo::link
