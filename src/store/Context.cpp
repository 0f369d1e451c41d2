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

void Context::renewVatSnapshot()
{
    // A new result set, so that a reader positioned on the old one never sees it half renewed.
    std::unique_ptr<Recordset> rates = db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
    if (Elenco_aliquote) Elenco_aliquote->close();
    Elenco_aliquote = std::move(rates);
}

} // namespace mercalo
