/*
 * Keeps the device name of COM1 to COM4 in an INI file in the shop folder, under keys
 * "puertos/comN". Reading starts from the context's default devices and takes each non-empty,
 * trimmed value from the file. At start, the command-line overrides are then laid on top. Writing
 * sets only the ports given and reports a failed write as a message.
 */
#include "shell/PortDevices.h"

#include "store/Context.h"

#include <QDir>
#include <QSettings>

namespace mercalo::shell {

namespace {

QString fileIn(const QString &shopFolder)
{
    return QDir(shopFolder).filePath(portDevicesFile);
}

QString key(int com)
{
    return QStringLiteral("puertos/com") + QString::number(com);
}

} // namespace

QMap<int, QString> rememberedComDevices(const QString &shopFolder)
{
    QMap<int, QString> devices = Context::defaultComDevices();
    // Without a shop folder no file is read, and the defaults alone count.
    if (shopFolder.isEmpty()) return devices;
    const QSettings file(fileIn(shopFolder), QSettings::IniFormat);
    for (int com = 1; com <= 4; ++com) {
        const QString device = file.value(key(com)).toString().trimmed();
        if (!device.isEmpty()) devices[com] = device;
    }
    return devices;
}

QMap<int, QString> comDevicesForStart(const QString &shopFolder, const QMap<int, QString> &overrides)
{
    QMap<int, QString> devices = rememberedComDevices(shopFolder);
    // Every override wins, whatever its port number, and only for this run.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) devices[it.key()] = it.value();
    return devices;
}

QString rememberComDevices(const QString &shopFolder, const QMap<int, QString> &devices)
{
    const QString path = fileIn(shopFolder);
    QSettings file(path, QSettings::IniFormat);
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        if (it.key() >= 1 && it.key() <= 4 && !it.value().isEmpty()) file.setValue(key(it.key()), it.value());
    // The write is flushed before the status is read, so the status covers it.
    file.sync();
    if (file.status() == QSettings::NoError) return QString();
    return QStringLiteral("No se puede escribir %1: compruebe que la carpeta de la tienda se puede escribir.")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace mercalo::shell
