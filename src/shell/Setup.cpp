#include "shell/Setup.h"

#include "shell/Startup.h"
#include "store/Dialect.h"
#include "store/Regional.h"

namespace mercalo::shell {

QStringList portEntries()
{
    return {QStringLiteral("No presente"), QStringLiteral("Com 1"), QStringLiteral("Com 2"), QStringLiteral("Com 3"),
            QStringLiteral("Com 4")};
}

bool storedModelIsRk40(Context &ctx)
{
    auto rs = ctx.db().openRecordset(QStringLiteral("select tipo_cassa from generale where cod_gen=1"), dbOpenSnapshot);
    const bool rk40 = !rs->eof() && modelFor(rs->field(QStringLiteral("tipo_cassa"))).rk40;
    rs->close();
    return rk40;
}

SetupResult storeSetup(Context &ctx, int portA, int portB, bool rk40)
{
    ctx.Cassa_rk40 = rk40;
    const QString model = rk40 ? QStringLiteral("RK40") : QStringLiteral("RK80");

    if (portA <= 0 && portB <= 0) {
        ctx.db().execute(QStringLiteral("update generale set ser1=0, ser2=0, tipo_cassa=") + dialect::quoted(model)
                         + QStringLiteral(" where cod_gen=1"));
        ctx.Porta_cassa_a = 0;
        ctx.Porta_cassa_b = 0;
        return SetupResult::Stored;
    }
    if (portA == portB)
        return SetupResult::SamePort;

    ctx.db().execute(QStringLiteral("update generale set ser1=") + Regional::numberText(portA) + QStringLiteral(", ser2=")
                     + Regional::numberText(portB) + QStringLiteral(", tipo_cassa=") + dialect::quoted(model)
                     + QStringLiteral(" where cod_gen=1"));
    ctx.Porta_cassa_a = portA;
    ctx.Porta_cassa_b = portB;
    return SetupResult::Stored;
}

} // namespace mercalo::shell
