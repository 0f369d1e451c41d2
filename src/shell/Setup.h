#pragma once
// The register setup: which serial port each register hangs on, the device behind each port on
// this PC, and the register model.
#include "link/SerialDevices.h"
#include "store/Context.h"

#include <QStringList>

namespace mercalo::shell {

// The entries of both port lists; the position is the port number.
QStringList portEntries();

// The model stored in the configuration row: true for RK40 (trailing blanks allowed).
bool storedModelIsRk40(Context &ctx);

enum class SetupResult { Stored, SamePort, DevicesNotStored };

// The OK of the setup window. The model flag takes effect at once, before any check; two
// registers on one port (one COM, or two COMs on one device) are refused and nothing is stored.
// `devices` holds the device chosen for each port used: remembered in the shop folder first
// (DevicesNotStored, with the reason in *why, when that fails: nothing stored), and from then
// on the device of that COM, unless the command line gave another for this run. Throws DbError.
SetupResult storeSetup(Context &ctx, int portA, int portB, bool rk40, const QMap<int, QString> &devices = {},
                       QString *why = nullptr);

// A device as the setup window lists it: "/dev/ttyUSB0", "by-id/usb-FTDI_...-port0  (ttyUSB0)".
QString deviceEntryText(const link::SerialDevice &device);

// What the setup window says under a register's device: why it cannot be opened, and the
// device this run uses instead when the command line named one for the COM.
QString deviceNote(const link::SerialDeviceScan &scan, const QString &device, int com, const QMap<int, QString> &overrides);

inline const QString samePortMessage = QStringLiteral("No se puede conectar dos cajas,\nen la misma COM");

} // namespace mercalo::shell
