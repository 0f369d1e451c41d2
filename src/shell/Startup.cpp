/*
 * Runs the program's start-up steps and the main window's Load and Unload against the Context,
 * with window actions passed in as callbacks. startupRoutine opens the database, sets today's next
 * ticket numbers for both registers, and reads the configured ports, asking for setup when none
 * was ever set. mainLoad then reads the model and caption, sets the polling interval, opens the
 * ports and starts the link, and reads the euro settings. It finally offers the safety-stock list.
 * mainUnload closes the rate snapshot before the database.
 */
#include "shell/Startup.h"

#include "shell/RegisterPolling.h"
#include "store/Regional.h"
#include "store/Solvara.h"

namespace mercalo::shell {

QString welcomeText()
{
    return QStringLiteral(
        "Bienvenido en Mercalo.\r\n"
        "Mercalo: programa de gestion para las cajas RK-40 y RK-80.\r\n"
        "Almacen, clientes, proveedores, facturas e imprentas en un solo programa.\r\n"
        "Las cajas se conectan a las COM del Pc: menu Detalles, Formado.\r\n"
        "Asistencia: el servicio tecnico que ha instalado el programa.\r\n"
        "Lea el menu Informacion para los requisitos y la lectura de listin.");
}

namespace {

const QString configRow = QStringLiteral(" from generale where cod_gen=1");

// The configuration row's fields may be Null (or the row may be missing in a damaged file):
// they then read as 0, the empty text or false, and the program goes on.
QVariant fieldOf(Recordset &rs, const QString &name)
{
    // A missing row gives an invalid QVariant instead of reading from an empty recordset.
    return rs.eof() ? QVariant() : rs.field(name);
}

} // namespace

void startupRoutine(Context &ctx, const std::function<void()> &showSetup, const Database::Progress &progress)
{
    ctx.Messaggio_guida = welcomeText();
    ctx.Cliente_nuovo = -1;
    ctx.Base_dati = Database::open(ctx.databaseLocation(), progress);

    // Each register numbers its own tickets, told apart by flag_reg.
    ctx.Prossimo_ticket_a = Prossimo_del_giorno(ctx.db(), ctx.today(), QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                                QStringLiteral("data"), QStringLiteral(" and flag_reg='A'"));
    ctx.Prossimo_ticket_b = Prossimo_del_giorno(ctx.db(), ctx.today(), QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                                QStringLiteral("data"), QStringLiteral(" and flag_reg='B'"));

    ctx.renewVatSnapshot();

    auto config = ctx.db().openRecordset(QStringLiteral("select ser1, ser2") + configRow, dbOpenDynaset);
    if (!config->eof()) config->moveFirst();
    const int ser1 = int(Regional::toNumber(fieldOf(*config, QStringLiteral("ser1"))));
    const int ser2 = int(Regional::toNumber(fieldOf(*config, QStringLiteral("ser2"))));

    // The ports are zeroed before showSetup runs, so anything the setup stores in the context
    // stays; otherwise both registers remain off.
    ctx.Porta_cassa_a = 0;
    ctx.Porta_cassa_b = 0;
    // Only both values below 0 count as never set up; a missing row reads 0 and 0 and leaves both
    // registers off without asking.
    if (ser1 < 0 && ser2 < 0) {
        if (showSetup) showSetup();
    } else {
        ctx.Porta_cassa_a = ser1;
        ctx.Porta_cassa_b = ser2;
    }
    config->close();
}

ModelChoice modelFor(const QVariant &tipoCassa)
{
    // Trimmed, so "RK40 " matches too. RK40 polls every 300 ms; anything else, Null included, is
    // RK80 at 270 ms.
    if (Null_a_default(tipoCassa, 0).toString().trimmed() == QLatin1String("RK40"))
        return {true, 300};
    return {false, 270};
}

QString captionFor(const QVariant &custom)
{
    return QStringLiteral("Mercalo  ") + Null_a_default(custom, 0).toString().trimmed();
}

void mainLoad(Context &ctx, RegisterPolling &polling, const LoadHooks &hooks)
{
    if (hooks.showDateBar) hooks.showDateBar();
    ctx.Barcode_etichetta.clear();

    auto config = ctx.db().openRecordset(QStringLiteral("select tipo_cassa, custom") + configRow, dbOpenDynaset);
    if (!config->eof()) config->moveFirst();
    if (hooks.setCaption) hooks.setCaption(captionFor(fieldOf(*config, QStringLiteral("custom"))));

    const ModelChoice model = modelFor(fieldOf(*config, QStringLiteral("tipo_cassa")));
    ctx.Cassa_rk40 = model.rk40;
    polling.setInterval(model.intervalMs);

    // A port failure only informs the user; the load goes on and the link still starts, while the
    // failed ports retry in the background.
    if (!polling.openPorts())
        ctx.messages->inform(invalidPortsMessage + QLatin1Char('\n') + polling.openFailure() + QLatin1Char('.'));

    config->close();
    // Runs after openPorts, so a line reopened later restarts the link instead of finding it
    // unstarted.
    polling.startLink();
    if (hooks.finishEuroPass) hooks.finishEuroPass();
    if (hooks.showPalette) hooks.showPalette();

    readEuroSettings(ctx);
    offerSafetyStockList(ctx);
}

void readEuroSettings(Context &ctx)
{
    auto euro = ctx.db().openRecordset(
        QStringLiteral("select sottoscrta,data_euro,usa_euro,cambio_euro,reg_euro") + configRow, dbOpenDynaset);
    if (euro->eof()) {
        euro->close();
        return;
    }
    euro->moveFirst();
    const QVariant dataEuro = euro->field(QStringLiteral("data_euro"));
    // A data_euro that is not a date means no changeover.
    const QDate changeover = dataEuro.typeId() == QMetaType::QDate ? dataEuro.toDate() : QDate();
    // Example: with a changeover on the first of a month, that day and every day after it switch
    // to euro.
    const bool changeoverCame = changeover.isValid() && ctx.today() >= changeover;
    if (changeoverCame) {
        try {
            euro->edit();
            euro->setField(QStringLiteral("usa_euro"), true);
            euro->update();
        } catch (const DbError &e) {
            // A file that cannot be written still switches for this run; anything else stops.
            euro->cancelUpdate();
            if (!e.isTransient()) throw;
        }
    }
    ctx.Sottoscorta_default = safetyStockDefault(euro->field(QStringLiteral("sottoscrta")));
    // The switch holds for this run even when writing usa_euro failed with a transient error.
    ctx.Usa_euro = changeoverCame || Regional::toNumber(euro->field(QStringLiteral("usa_euro"))) != 0;
    ctx.Euro_in_cassa = Regional::toNumber(euro->field(QStringLiteral("reg_euro"))) != 0;
    ctx.Cambio_euro = Regional::toNumber(euro->field(QStringLiteral("cambio_euro")));
    ctx.Data_euro_testo = changeover.isValid() ? Regional::formatDate(changeover) : QString();
    euro->close();
}

void offerSafetyStockList(Context &ctx)
{
    try {
        // Prompts only when at least one article's stock is below its safety level; any DbError,
        // from the count or the print, is swallowed.
        const QVariant below = ctx.db().firstField(QStringLiteral("select count(*) from magazzino where giacenza < sottoscorta"));
        if (Regional::toNumber(below) > 0 && ctx.messages->ask(safetyStockQuestion)) {
            PrintJob job;
            job.destination = 1;
            job.reportFile = ctx.path(QStringLiteral("sottoscorta.rpt"));
            job.selectionFormula = safetyStockFormula;
            if (ctx.printing) ctx.printing->run(job);
        }
    } catch (const DbError &) {
        // A failure here leaves the main window open and nothing printed.
    }
}

void mainUnload(Context &ctx)
{
    // The rate snapshot is closed before the database it came from.
    if (ctx.Elenco_aliquote) {
        ctx.Elenco_aliquote->close();
        ctx.Elenco_aliquote.reset();
    }
    if (ctx.Base_dati) {
        ctx.Base_dati->close();
        ctx.Base_dati.reset();
    }
}

} // namespace mercalo::shell
