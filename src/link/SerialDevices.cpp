/*
 * Lists the serial device nodes under a chosen root's dev folder, together with the by-id links
 * that point at them. present() first maps each by-id symlink's target file name to its link
 * names. It then collects the ttyS, ttyUSB and ttyACM nodes, drops ttyS nodes whose sysfs type
 * reads 0, and sorts them by family, then number. Each node is emitted followed by its by-id links
 * in name order. shown() strips the root so a path reads as it would on "/", and both methods
 * treat an empty root as "/".
 */
#include "link/SerialDevices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMultiMap>
#include <QRegularExpression>

#include <algorithm>
#include <tuple>

namespace mercalo::link {

namespace {

// The position in this list is the family rank used for sorting: indexOf gives ttyS 0, ttyUSB 1,
// ttyACM 2.
const QStringList families = {QStringLiteral("ttyS"), QStringLiteral("ttyUSB"), QStringLiteral("ttyACM")};

// A built-in port the kernel made a node for without a UART behind it: sysfs says type 0.
bool noUartBehind(const QDir &root, const QString &name)
{
    QFile type(root.filePath(QStringLiteral("sys/class/tty/") + name + QStringLiteral("/type")));
    if (!type.open(QIODevice::ReadOnly)) return false;   // nothing known: offered
    // trimmed() drops the line end, so a file holding "0" plus newline hides the port; any other
    // content keeps it.
    return type.readAll().trimmed() == "0";
}

} // namespace

QList<SerialDevice> SerialDeviceScan::present() const
{
    const QDir rootDir(root.isEmpty() ? QStringLiteral("/") : root);
    const QDir dev(rootDir.filePath(QStringLiteral("dev")));

    // The by-id names, by the device node they point at.
    QMultiMap<QString, QString> byId;
    const QDir byIdDir(dev.filePath(QStringLiteral("serial/by-id")));
    for (const QFileInfo &link : byIdDir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!link.isSymLink()) continue;
        // The key is only the target's file name, so a link to ../../ttyUSB0 is filed under
        // ttyUSB0, the same form as the node names below; the multimap keeps several links to one
        // node.
        byId.insert(QFileInfo(link.symLinkTarget()).fileName(), link.fileName());
    }

    struct Node {
        int family;
        int number;
        QString name;
    };
    QList<Node> nodes;
    // The anchors keep names such as ttyUSB or ttyS0x out, and the captured digits become an int
    // so numbers sort numerically.
    static const QRegularExpression nodeName(QStringLiteral("^(ttyS|ttyUSB|ttyACM)(\\d+)$"));
    for (const QString &name : dev.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch m = nodeName.match(name);
        if (!m.hasMatch()) continue;
        if (m.captured(1) == QLatin1String("ttyS") && noUartBehind(rootDir, name)) continue;
        nodes.append({int(families.indexOf(m.captured(1))), m.captured(2).toInt(), name});
    }
    // Example: ttyACM0, ttyUSB10, ttyS1, ttyUSB2 come out as ttyS1, ttyUSB2, ttyUSB10, ttyACM0.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node &a, const Node &b) { return std::tie(a.family, a.number) < std::tie(b.family, b.number); });

    QList<SerialDevice> out;
    for (const Node &n : nodes) {
        const QString path = dev.filePath(n.name);
        out.append({path, shown(path), n.name, false});
        // values() does not return the links in name order, hence the sort.
        QStringList names = byId.values(n.name);
        names.sort();
        for (const QString &id : names) {
            const QString idPath = byIdDir.filePath(id);
            out.append({idPath, shown(idPath), n.name, true});
        }
    }
    return out;
}

QString SerialDeviceScan::shown(const QString &path) const
{
    const QString r = QDir::cleanPath(root.isEmpty() ? QStringLiteral("/") : root);
    // cleanPath lets root "/tmp/r/" and "/tmp/r" both turn "/tmp/r/dev/ttyUSB0" into
    // "/dev/ttyUSB0"; the added slash stops root "/tmp/r" from matching "/tmp/r2/dev"; a path
    // outside the root comes back unchanged.
    if (r == QLatin1String("/") || !path.startsWith(r + QLatin1Char('/'))) return path;
    return path.mid(r.size());
}

} // namespace mercalo::link
