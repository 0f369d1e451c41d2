/*
 * Backs the register setup window: the port list, the stored model, saving the chosen ports and
 * model, and the texts shown about each device. storeSetup refuses a choice that puts both
 * registers on one COM or on one device reached by two names. It writes the chosen devices to the
 * shop folder before touching the configuration row, and updates the context's ports and device
 * map only after both are written.
 */
#include "shell/Setup.h"

#include "shell/PortDevices.h"
#include "shell/Startup.h"
#include "store/Dialect.h"
#include "store/Regional.h"

#include <QFileInfo>

namespace mercalo::shell {

namespace {

// Two names of one device (a by-id link and its node) are one device.
QString sameDeviceKey(const QString &device)
{
    // canonicalFilePath follows symlinks, so a by-id link and its node give the same key; it is
    // empty for a missing file, and the absolute path is compared instead.
    const QFileInfo info(device);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

QStringList portEntries()
{
    return {QStringLiteral("No presente"), QStringLiteral("Com 1"), QStringLiteral("Com 2"), QStringLiteral("Com 3"),
            QStringLiteral("Com 4")};
}

bool storedModelIsRk40(Context &ctx)
{
    auto rs = ctx.db().openRecordset(QStringLiteral("select tipo_cassa from generale where cod_gen=1"), dbOpenSnapshot);
    // A missing configuration row reads as RK80.
    const bool rk40 = !rs->eof() && modelFor(rs->field(QStringLiteral("tipo_cassa"))).rk40;
    rs->close();
    return rk40;
}

SetupResult storeSetup(Context &ctx, int portA, int portB, bool rk40, const QMap<int, QString> &devices, QString *why)
{
    // The flag is set before any check, so even a refused setup changes the model for this run.
    ctx.Cassa_rk40 = rk40;
    const QString model = rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80");

    // Both registers off is stored at once; this also keeps 0 and 0 from being refused as the same
    // port below.
    if (portA <= 0 && portB <= 0) {
        ctx.db().execute(QStringLiteral("update generale set ser1=0, ser2=0, tipo_cassa=") + dialect::quoted(model)
                         + QStringLiteral(" where cod_gen=1"));
        ctx.Porta_cassa_a = 0;
        ctx.Porta_cassa_b = 0;
        return SetupResult::Stored;
    }
    // Example: A on port 2 and B on port 2 are refused; A on -1 and B on 0 are handled by the case
    // above.
    if (portA == portB)
        return SetupResult::SamePort;
    const QString deviceA = devices.value(portA), deviceB = devices.value(portB);
    // Example: COM1 mapped to a by-id link and COM2 mapped to the node it points at give equal
    // keys and are refused.
    if (portA > 0 && portB > 0 && !deviceA.isEmpty() && !deviceB.isEmpty() && sameDeviceKey(deviceA) == sameDeviceKey(deviceB))
        return SetupResult::SamePort;

    QMap<int, QString> used;
    // Only ports that are on and have a device chosen are remembered.
    for (int port : {portA, portB})
        if (port > 0 && !devices.value(port).isEmpty()) used.insert(port, devices.value(port));
    if (!used.isEmpty()) {
        const QString error = rememberComDevices(ctx.shopFolder, used);
        if (!error.isEmpty()) {
            if (why) *why = error;
            return SetupResult::DevicesNotStored;
        }
    }

    ctx.db().execute(QStringLiteral("update generale set ser1=") + Regional::numberText(portA) + QStringLiteral(", ser2=")
                     + Regional::numberText(portB) + QStringLiteral(", tipo_cassa=") + dialect::quoted(model)
                     + QStringLiteral(" where cod_gen=1"));
    ctx.Porta_cassa_a = portA;
    ctx.Porta_cassa_b = portB;
    // The ports that are open keep their devices until the next start; what opens from now on
    // (the first start's Load) opens these.
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (!ctx.comOverrides.contains(it.key())) ctx.comDevices[it.key()] = it.value();
    return SetupResult::Stored;
}

QString deviceEntryText(const link::SerialDevice &device)
{
    // The by-id names are long and all begin alike: the part that tells them apart, and the
    // node each stands for.
    if (!device.byId) return device.shownPath;
    // Example: a by-id path ending in "usb-X-port0" whose kernel name is ttyUSB0 is shown as
    // "by-id/usb-X-port0  (ttyUSB0)".
    return QStringLiteral("by-id/") + QFileInfo(device.path).fileName() + QStringLiteral("  (") + device.kernelName
           + QLatin1Char(')');
}

QString deviceNote(const link::SerialDeviceScan &scan, const QString &device, int com, const QMap<int, QString> &overrides)
{
    QStringList lines;
    if (!device.isEmpty() && scan.access) {
        const link::LineState access = scan.access(device);
        // Only these two access states get a note; other states of an existing device add nothing.
        if (access == link::LineState::NoPermission || access == link::LineState::NoDevice)
            lines << link::failureCause(access);
    }
    if (overrides.contains(com))
        lines << QStringLiteral("En esta sesion se usa %1 (--com%2)").arg(scan.shown(overrides.value(com))).arg(com);
    return lines.join(QLatin1Char('\n'));
}

} // namespace mercalo::shell
