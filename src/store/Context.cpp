#include "store/Context.h"

namespace mercalo {

QMap<int, QString> Context::defaultComDevices()
{
    QMap<int, QString> m;
    for (int i = 1; i <= 4; ++i) {
#ifdef Q_OS_WIN
        m.insert(i, QStringLiteral("COM%1").arg(i));
#else
        m.insert(i, QStringLiteral("/dev/ttyS%1").arg(i - 1));
#endif
    }
    return m;
}

} // namespace mercalo
