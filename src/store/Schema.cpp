#include "store/Schema.h"

#include <QHash>

namespace mercalo::schema {

namespace {

// `since`: the schema version that brought the column; older files get it at their first start.
struct Column { const char *name; ColumnKind kind; int since = 1; };

struct Table { const char *name; std::initializer_list<Column> columns; };

using K = ColumnKind;

const std::initializer_list<Table> &tables()
{
    static const std::initializer_list<Table> t = {
        {"generale", {{"cod_gen", K::Integer}, {"nome", K::Text}, {"indirizzo", K::Text}, {"citta", K::Text},
                      {"telfax", K::Text}, {"cod_fisc", K::Text}, {"custom", K::Text}, {"ser1", K::Integer},
                      {"ser2", K::Integer}, {"tipo_cassa", K::Text}, {"sottoscrta", K::Number},
                      {"data_euro", K::Date}, {"usa_euro", K::Boolean}, {"cambio_euro", K::Number},
                      {"reg_euro", K::Boolean}}},
        {"magazzino", {{"cod_art", K::Integer}, {"nome", K::Text}, {"descrizione", K::Text}, {"codbar", K::Text},
                       {"un_misura", K::Text}, {"colore", K::Text}, {"taglia", K::Text},
                       {"prezzo_acquisto", K::Number}, {"prezzo_acquisto_e", K::Number},
                       {"prezzo_vendita", K::Number}, {"prezzo_vendita_e", K::Number},
                       {"prezzo_vendita_iva", K::Number}, {"prezzo_vendita_iva_e", K::Number},
                       {"aliquota", K::Integer}, {"sconto", K::Number}, {"offerta", K::Boolean},
                       {"reparto", K::Integer}, {"giacenza", K::Number}, {"sottoscorta", K::Number},
                       {"previsto", K::Number}, {"integrazione", K::Number}, {"cod_for", K::Integer}}},
        {"clienti", {{"cod_cli", K::Integer}, {"nome", K::Text}, {"indirizzo", K::Text}, {"citta", K::Text},
                     {"cod_fiscale", K::Text}, {"telefono", K::Text}, {"fax", K::Text}, {"e-mail", K::Text},
                     {"sconto", K::Number}}},
        {"fornitori", {{"cod_for", K::Integer}, {"nome", K::Text}, {"indirizzo", K::Text}, {"citta", K::Text},
                       {"cod_fiscale", K::Text}, {"telefono", K::Text}, {"fax", K::Text}, {"e-mail", K::Text}}},
        {"aliquote", {{"cod_aliquota", K::Integer}, {"iva", K::Number}}},
        {"for_art", {{"cod_for", K::Integer}, {"cod_art", K::Integer}}},
        {"scontrino", {{"id_sco", K::Integer}, {"cod_sco", K::Integer}, {"data", K::Date}, {"flag_reg", K::Text},
                       {"cod_art", K::Integer}, {"descrizione", K::Text}, {"quanti", K::Number},
                       {"prezzo", K::Number}, {"prezzo_e", K::Number}, {"iva", K::Number}, {"sconto", K::Number},
                       {"ptot", K::Number}, {"ptot_e", K::Number}, {"flag_fat", K::Integer},
                       // The unit price the register was told (VAT and discount included), in the
                       // currency the register sold in; empty for typed lines and older lines.
                       {"prezzo_ivato", K::Number, 2}, {"prezzo_ivato_e", K::Number, 2}}},
        {"acquisti", {{"cod_art", K::Integer}, {"quanti", K::Number}, {"prezzo", K::Number},
                      {"prezzo_e", K::Number}, {"data", K::Date}}},
        {"new_fattura", {{"cod_fat", K::Integer}, {"data_fat", K::Date}, {"cod_sco", K::Integer},
                         {"cod_sco2", K::Integer}, {"cod_ddt", K::Integer}, {"data_ddt", K::Date},
                         {"flag_reg", K::Text}, {"euro", K::Boolean}, {"nome_p", K::Text},
                         {"indirizzo_p", K::Text}, {"citta_p", K::Text}, {"cod_fisc_p", K::Text},
                         {"nome_c", K::Text}, {"indirizzo_c", K::Text}, {"citta_c", K::Text},
                         {"cod_fisc_c", K::Text}, {"pagamento", K::Text}, {"colli", K::Text},
                         {"peso", K::Text}, {"porto", K::Text}, {"mezzo", K::Text}}},
        {"new_ddt", {{"cod_ddt", K::Integer}, {"data_ddt", K::Date}, {"cod_sco", K::Integer},
                     {"flag_reg", K::Text}, {"flag_fat", K::Integer}, {"nome_p", K::Text},
                     {"indirizzo_p", K::Text}, {"citta_p", K::Text}, {"cod_fisc_p", K::Text},
                     {"nome_c", K::Text}, {"indirizzo_c", K::Text}, {"citta_c", K::Text},
                     {"cod_fisc_c", K::Text}, {"mezzo", K::Text}, {"mezzo2", K::Text}, {"vettore", K::Text},
                     {"ora_rit", K::Text}, {"data_rit", K::Date}, {"ora_rit2", K::Text}, {"data_rit2", K::Date},
                     {"luogo_dest", K::Text}, {"est_beni", K::Text}, {"n_colli", K::Text}, {"peso", K::Text},
                     {"porto", K::Text}, {"annotazioni", K::Text}, {"cau_tra", K::Text},
                     {"pagamento", K::Text}}},
        {"barcode", {{"id_bar", K::Integer}, {"descrizione", K::Text}}},
    };
    return t;
}

QString sqlType(ColumnKind k)
{
    switch (k) {
    case K::Integer: return QStringLiteral("INTEGER");
    case K::Number: return QStringLiteral("REAL");
    case K::Boolean: return QStringLiteral("INTEGER");
    case K::Date: return QStringLiteral("TEXT");   // ISO YYYY-MM-DD
    case K::Text: return QStringLiteral("TEXT COLLATE NOCASE");
    }
    return {};
}

// Dates arrive as ISO text, or as a text 'dd/mm/yyyy' (or dd/mm/yy) written by a statement:
// those are stored as the date they name. A true written as -1 (or any non-zero number) is
// kept as 1.
QStringList columnTriggers(const QString &tn, const Column &c)
{
    QStringList st;
    const QString cn = QString::fromLatin1(c.name);
    if (c.kind == K::Date) {
        const QString conv4 = QStringLiteral(
            "substr(NEW.\"%1\",7,4)||'-'||substr(NEW.\"%1\",4,2)||'-'||substr(NEW.\"%1\",1,2)").arg(cn);
        const QString conv2 = QStringLiteral(
            "(CASE WHEN CAST(substr(NEW.\"%1\",7,2) AS INTEGER) < 30 THEN '20' ELSE '19' END)"
            "||substr(NEW.\"%1\",7,2)||'-'||substr(NEW.\"%1\",4,2)||'-'||substr(NEW.\"%1\",1,2)").arg(cn);
        for (const char *ev : {"INSERT", "UPDATE"}) {
            const QString e = QString::fromLatin1(ev);
            const QString on = e == QLatin1String("UPDATE") ? QStringLiteral("UPDATE OF \"%1\"").arg(cn) : e;
            st << QStringLiteral(
                "CREATE TRIGGER %1_%2_%3_dmy4 AFTER %4 ON %1 "
                "WHEN NEW.\"%2\" GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' "
                "BEGIN UPDATE %1 SET \"%2\" = %5 WHERE rowid = NEW.rowid; END")
                .arg(tn, cn, e.toLower(), on, conv4);
            st << QStringLiteral(
                "CREATE TRIGGER %1_%2_%3_dmy2 AFTER %4 ON %1 "
                "WHEN NEW.\"%2\" GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]' "
                "BEGIN UPDATE %1 SET \"%2\" = %5 WHERE rowid = NEW.rowid; END")
                .arg(tn, cn, e.toLower(), on, conv2);
        }
    }
    if (c.kind == K::Boolean) {
        for (const char *ev : {"INSERT", "UPDATE"}) {
            const QString e = QString::fromLatin1(ev);
            const QString on = e == QLatin1String("UPDATE") ? QStringLiteral("UPDATE OF \"%1\"").arg(cn) : e;
            st << QStringLiteral(
                "CREATE TRIGGER %1_%2_%3_bool AFTER %4 ON %1 "
                "WHEN NEW.\"%2\" IS NOT NULL AND NEW.\"%2\" NOT IN (0, 1) "
                "BEGIN UPDATE %1 SET \"%2\" = (NEW.\"%2\" <> 0) WHERE rowid = NEW.rowid; END")
                .arg(tn, cn, e.toLower(), on);
        }
    }
    return st;
}

} // namespace

ColumnKind kindOf(const QString &column)
{
    static const QHash<QString, ColumnKind> kinds = [] {
        QHash<QString, ColumnKind> h;
        for (const Table &t : tables())
            for (const Column &c : t.columns)
                h.insert(QString::fromLatin1(c.name), c.kind);
        return h;
    }();
    return kinds.value(column.toLower(), ColumnKind::Text);
}

QStringList tableNames()
{
    QStringList names;
    for (const Table &t : tables()) names << QString::fromLatin1(t.name);
    return names;
}

QStringList createStatements()
{
    QStringList st;
    st << QStringLiteral("PRAGMA application_id = %1").arg(applicationId)
       << QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion);
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(c.name), sqlType(c.kind));
        st << QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", ")));

        for (const Column &c : t.columns)
            st << columnTriggers(QString::fromLatin1(t.name), c);
    }
    // Indexes: the register's barcode look-up, max+1 of every key, today's next ticket per
    // register, the day and month sums, the per-article month sums.
    st << QStringLiteral("CREATE INDEX magazzino_codbar ON magazzino (codbar)")
       << QStringLiteral("CREATE INDEX magazzino_cod_art ON magazzino (cod_art)")
       << QStringLiteral("CREATE INDEX magazzino_nome ON magazzino (nome)")
       << QStringLiteral("CREATE INDEX magazzino_aliquota ON magazzino (aliquota)")
       << QStringLiteral("CREATE INDEX clienti_cod_cli ON clienti (cod_cli)")
       << QStringLiteral("CREATE INDEX clienti_nome ON clienti (nome)")
       << QStringLiteral("CREATE INDEX fornitori_cod_for ON fornitori (cod_for)")
       << QStringLiteral("CREATE INDEX fornitori_nome ON fornitori (nome)")
       << QStringLiteral("CREATE INDEX aliquote_cod ON aliquote (cod_aliquota)")
       << QStringLiteral("CREATE INDEX for_art_cod_art ON for_art (cod_art)")
       << QStringLiteral("CREATE INDEX for_art_cod_for ON for_art (cod_for)")
       << QStringLiteral("CREATE INDEX scontrino_id_sco ON scontrino (id_sco)")
       << QStringLiteral("CREATE INDEX scontrino_ticket ON scontrino (data, flag_reg, cod_sco)")
       << QStringLiteral("CREATE INDEX scontrino_day_sums ON scontrino (data, ptot, ptot_e)")
       << QStringLiteral("CREATE INDEX scontrino_article ON scontrino (cod_art, data, ptot, ptot_e)")
       << QStringLiteral("CREATE INDEX acquisti_day_sums ON acquisti (data, prezzo, prezzo_e)")
       << QStringLiteral("CREATE INDEX acquisti_article ON acquisti (cod_art, data, prezzo, prezzo_e)")
       << QStringLiteral("CREATE INDEX new_fattura_year ON new_fattura (data_fat, cod_fat)")
       << QStringLiteral("CREATE INDEX new_fattura_nome_c ON new_fattura (nome_c)")
       << QStringLiteral("CREATE INDEX new_ddt_year ON new_ddt (data_ddt, cod_ddt)")
       << QStringLiteral("CREATE INDEX new_ddt_nome_c ON new_ddt (nome_c)");
    return st;
}

QStringList upgradeStatements(int fromVersion)
{
    QStringList st;
    if (fromVersion >= schemaVersion)
        return st;
    for (const Table &t : tables()) {
        const QString tn = QString::fromLatin1(t.name);
        for (const Column &c : t.columns) {
            if (c.since <= fromVersion) continue;
            st << QStringLiteral("ALTER TABLE %1 ADD COLUMN \"%2\" %3").arg(tn, QString::fromLatin1(c.name), sqlType(c.kind));
            st << columnTriggers(tn, c);
        }
    }
    st << QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion);
    return st;
}

QString configurationRowStatement()
{
    return QStringLiteral(
        "INSERT INTO generale (cod_gen, nome, indirizzo, citta, telfax, cod_fisc, custom, ser1, ser2, tipo_cassa, "
        "sottoscrta, data_euro, usa_euro, cambio_euro, reg_euro) "
        "VALUES (1, '', '', '', '', '', NULL, -1, -1, 'RK40', 0, '2002-01-01', 1, 166.39, 0)");
}

} // namespace mercalo::schema
