/*
 * Builds a throw-away shop for one test: a new database, either SQLite in the temporary folder or
 * a new database on the shared PostgreSQL server, opened into a Context whose services are the
 * recording test objects. The engine defaults to the process-wide value set by setCurrentEngine().
 * addArticle() inserts into magazzino a row whose net prices are computed from the aliquote table.
 */
#include "support/TestShop.h"

#include "store/Dialect.h"
#include "support/PgServer.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QDir>

namespace mercalo::test {

namespace {
// The process-wide default engine; it is read when a TestShop is built without an explicit engine.
Engine engineOfTests = Engine::Sqlite;
}

Engine currentEngine() { return engineOfTests; }
void setCurrentEngine(Engine engine) { engineOfTests = engine; }

TestShop::TestShop(QDate today, Engine engine) : clock(today), m_engine(engine)
{
    // For PostgreSQL the location is an address URL; for SQLite it is a file path. Both are
    // created and then opened at that location.
    m_location = engine == Engine::Postgres ? PgServer::shared().createDatabase()
                                            : QDir(m_dir.path()).filePath(QStringLiteral("solvara.mdb"));
    Database::create(dbPath());
    ctx.shopFolder = m_dir.path();
    ctx.Base_dati = Database::open(dbPath());
    ctx.clock = &clock;
    ctx.messages = &messages;
    ctx.printing = &printing;
    ctx.outside = &outside;
    ctx.windows = &windows;
    ctx.Cambio_euro = 166.386;
    ctx.comDevices = Context::defaultComDevices();
}

TestShop::~TestShop()
{
    // m_dir is declared after ctx and so is destroyed first; these resets close the recordset,
    // then the database it came from, before the temporary folder is removed.
    ctx.Elenco_aliquote.reset();
    ctx.Base_dati.reset();
}

QString TestShop::dbPath() const
{
    return m_location;
}

void TestShop::openRates()
{
    ctx.Elenco_aliquote = db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
}

int TestShop::addArticle(const QString &codbar, const QString &nome, double prezzoIva, double prezzoIvaE,
                         int aliquota, double giacenza)
{
    // The new code comes from Prossimo_codice; the rate comes from aliquote, and Scorporo_iva
    // applies it to the two given prices to fill prezzo_vendita and prezzo_vendita_e.
    const int code = Prossimo_codice(db(), QStringLiteral("magazzino"), QStringLiteral("cod_art"));
    const double rate = Regional::toNumber(
        value(QStringLiteral("select iva from aliquote where cod_aliquota=") + Regional::numberText(aliquota)));
    exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome, descrizione, prezzo_vendita_iva, "
                        "prezzo_vendita_iva_e, prezzo_vendita, prezzo_vendita_e, aliquota, giacenza, sconto, offerta, previsto) values (")
         + Regional::numberText(code) + QLatin1Char(',') + dialect::quoted(codbar) + QLatin1Char(',') + dialect::quoted(nome)
         + QStringLiteral(", '',") + Regional::numberText(prezzoIva) + QLatin1Char(',') + Regional::numberText(prezzoIvaE)
         + QLatin1Char(',') + Regional::numberText(Scorporo_iva(prezzoIva, rate)) + QLatin1Char(',')
         + Regional::numberText(Scorporo_iva(prezzoIvaE, rate)) + QLatin1Char(',') + Regional::numberText(aliquota)
         + QLatin1Char(',') + Regional::numberText(giacenza) + QStringLiteral(", 0, false, 0)"));
    return code;
}

} // namespace mercalo::test
