#pragma once
// Which device each COM is on this PC, remembered in the shop folder's puertos.ini, so that a
// start without arguments (the desktop's menu entry) opens the ports the setup window chose.
// Kept in the shop folder, not in the database: the devices belong to the PC (two PCs on one
// server database each have their own), and a copy of the database taken to another PC must
// not bring along devices that PC does not have.
#include <QMap>
#include <QString>

namespace mercalo::shell {

inline const QString portDevicesFile = QStringLiteral("puertos.ini");

// COM1-COM4 as the folder remembers them, the system's defaults for those it does not.
QMap<int, QString> rememberedComDevices(const QString &shopFolder);

// The devices of a start: the remembered ones, with the command line's --comN for this run.
QMap<int, QString> comDevicesForStart(const QString &shopFolder, const QMap<int, QString> &overrides);

// Remembers the device of each COM given, keeping the others. Returns why it could not be
// written, empty when it was.
QString rememberComDevices(const QString &shopFolder, const QMap<int, QString> &devices);

} // namespace mercalo::shell
