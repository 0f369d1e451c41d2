#include "store/Schema.h"

#include <QHash>
#include <QPair>

namespace mercalo::schema {

namespace {

// `since`: the schema version that brought the column; older files get it at their first start.
// `defaultValue`: what rows get when a statement leaves the column out (and what the rows of an
// older file get when the column is added to it).
struct Column { const char *name; ColumnKind kind; int since = 1; const char *defaultValue = nullptr; };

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
                       {"prezzo_ivato", K::Number, 2}, {"prezzo_ivato_e", K::Number, 2},
                       // A register line not yet taken off stock: set by the register link, cleared
                       // by its register's next ticket close. Older lines count as taken off.
                       {"da_scaricare", K::Boolean, 3, "0"}}},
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

QString columnDefinition(const Column &c)
{
    QString d = QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(c.name), sqlType(c.kind));
    if (c.defaultValue) d += QStringLiteral(" DEFAULT ") + QLatin1String(c.defaultValue);
    return d;
}

// What each schema version brings besides new columns (tables and indexes of our own), for a
// new file and for an older file alike.
QStringList versionStatements(int version)
{
    switch (version) {
    case 3:
        return {// The open lines of each register: the ticket close reads only these.
                QStringLiteral("CREATE INDEX scontrino_da_scaricare ON scontrino (flag_reg) WHERE da_scaricare = 1"),
                // Sale lines kept outside the database while it refused writes are written in
                // the same transaction that records how far their journal got, so a line is
                // never written twice, whatever stops the program.
                QStringLiteral("CREATE TABLE pendenti_scritti (diario TEXT PRIMARY KEY, ultimo INTEGER NOT NULL)")};
    case 4:
        // The running totals come empty (no all-time row) to an older file: the store fills
        // them from its rows right after, with its progress shown. What a file already has of
        // them is kept.
        return runningTotalsStatements() + euroPassStatements();
    case 5:
        return priceListImportStatements();
    default:
        return {};
    }
}

// A date column's value in the day-first forms a statement may write ('dd/mm/yyyy', 'dd/mm/yy').
QString isDayFirst(const QString &x, dialect::Target target)
{
    if (target == dialect::Target::Postgres)
        return QStringLiteral("%1 ~ '^[0-9]{2}/[0-9]{2}/([0-9]{2}|[0-9]{4})$'").arg(x);
    return QStringLiteral("(%1 GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' OR %1 GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9]')").arg(x);
}

// The ISO date a day-first text names, the two-digit years as the date columns read them.
QString isoOfDayFirst(const QString &x)
{
    return QStringLiteral("(CASE WHEN length(%1) = 10 THEN substr(%1,7,4) "
                          "ELSE (CASE WHEN CAST(substr(%1,7,2) AS INTEGER) < 30 THEN '20' ELSE '19' END)||substr(%1,7,2) END"
                          "||'-'||substr(%1,4,2)||'-'||substr(%1,1,2))").arg(x);
}

QString accumulate(const QString &table, const QString &col, const QString &x);

// What a file or server database kept under a day-first date before such a date reached the
// running totals as ISO: a load written as 'dd/mm/yyyy' was counted under that text, then moved
// to its ISO day when the row's date was stored as ISO, which left a row of zeros under the text.
// Whatever such rows hold goes to their ISO day and month (with the rounding error they
// collected), and they go.
QStringList dayFirstTotalsRepair(dialect::Target target)
{
    const char *const amounts[] = {"vendite", "vendite_e", "acquisti", "acquisti_e"};
    QStringList cols, sums;
    for (const char *a : amounts) {
        const QString t = QString::fromLatin1(a);
        cols << t << t + QStringLiteral("_resto");
        sums << QStringLiteral("sum(%1)").arg(t) << QStringLiteral("sum(%1_resto)").arg(t);
    }
    // Each amount added to the ISO row's, its error and the one it brought with it to the rest.
    auto mergeInto = [&amounts](const QString &table) {
        QStringList set;
        for (const char *a : amounts) {
            const QString t = QString::fromLatin1(a);
            set << accumulate(table, t, QStringLiteral("excluded.") + t) + QStringLiteral(" + excluded.%1_resto").arg(t);
        }
        return set.join(QStringLiteral(", "));
    };
    const QString c = cols.join(QStringLiteral(", ")), s = sums.join(QStringLiteral(", "));
    const QString giornoSet = mergeInto(QStringLiteral("totali_giorno")), meseSet = mergeInto(QStringLiteral("totali_articolo_mese"));
    return {
        QStringLiteral("INSERT INTO totali_giorno (data, %1) SELECT %2, %3 FROM totali_giorno WHERE %4 GROUP BY 1 "
                       "ON CONFLICT (data) DO UPDATE SET %5")
            .arg(c, isoOfDayFirst(QStringLiteral("data")), s, isDayFirst(QStringLiteral("data"), target), giornoSet),
        QStringLiteral("DELETE FROM totali_giorno WHERE %1").arg(isDayFirst(QStringLiteral("data"), target)),
        QStringLiteral("INSERT INTO totali_articolo_mese (cod_art, periodo, %1) SELECT cod_art, %2, %3 FROM totali_articolo_mese "
                       "WHERE %4 GROUP BY 1, 2 ON CONFLICT (cod_art, periodo) DO UPDATE SET %5")
            .arg(c, monthPeriod(isoOfDayFirst(QStringLiteral("periodo")), target), s,
                 isDayFirst(QStringLiteral("periodo"), target), meseSet),
        QStringLiteral("DELETE FROM totali_articolo_mese WHERE %1").arg(isDayFirst(QStringLiteral("periodo"), target)),
    };
}

// What an older database gets besides this version's tables and columns: its data mended.
QStringList versionRepairs(int version, dialect::Target target)
{
    switch (version) {
    case 5:
        return dayFirstTotalsRepair(target);
    default:
        return {};
    }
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

QStringList indexStatements()
{
    // Indexes: the register's barcode look-up, max+1 of every key, today's next ticket per
    // register, the day and month sums, the per-article month sums.
    return {QStringLiteral("CREATE INDEX magazzino_codbar ON magazzino (codbar)"),
            QStringLiteral("CREATE INDEX magazzino_cod_art ON magazzino (cod_art)"),
            QStringLiteral("CREATE INDEX magazzino_nome ON magazzino (nome)"),
            QStringLiteral("CREATE INDEX magazzino_aliquota ON magazzino (aliquota)"),
            QStringLiteral("CREATE INDEX clienti_cod_cli ON clienti (cod_cli)"),
            QStringLiteral("CREATE INDEX clienti_nome ON clienti (nome)"),
            QStringLiteral("CREATE INDEX fornitori_cod_for ON fornitori (cod_for)"),
            QStringLiteral("CREATE INDEX fornitori_nome ON fornitori (nome)"),
            QStringLiteral("CREATE INDEX aliquote_cod ON aliquote (cod_aliquota)"),
            QStringLiteral("CREATE INDEX for_art_cod_art ON for_art (cod_art)"),
            QStringLiteral("CREATE INDEX for_art_cod_for ON for_art (cod_for)"),
            QStringLiteral("CREATE INDEX scontrino_id_sco ON scontrino (id_sco)"),
            QStringLiteral("CREATE INDEX scontrino_ticket ON scontrino (data, flag_reg, cod_sco)"),
            QStringLiteral("CREATE INDEX scontrino_day_sums ON scontrino (data, ptot, ptot_e)"),
            QStringLiteral("CREATE INDEX scontrino_article ON scontrino (cod_art, data, ptot, ptot_e)"),
            QStringLiteral("CREATE INDEX acquisti_day_sums ON acquisti (data, prezzo, prezzo_e)"),
            QStringLiteral("CREATE INDEX acquisti_article ON acquisti (cod_art, data, prezzo, prezzo_e)"),
            QStringLiteral("CREATE INDEX new_fattura_year ON new_fattura (data_fat, cod_fat)"),
            QStringLiteral("CREATE INDEX new_fattura_nome_c ON new_fattura (nome_c)"),
            QStringLiteral("CREATE INDEX new_ddt_year ON new_ddt (data_ddt, cod_ddt)"),
            QStringLiteral("CREATE INDEX new_ddt_nome_c ON new_ddt (nome_c)")};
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
            cols << columnDefinition(c);
        st << QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", ")));

        for (const Column &c : t.columns)
            st << columnTriggers(QString::fromLatin1(t.name), c);
    }
    st << indexStatements();
    for (int v = 2; v <= schemaVersion; ++v)
        st << versionStatements(v);
    // A new file's running totals are filled (there are no rows yet).
    st << QStringLiteral("INSERT INTO totali_generali (id) VALUES (1)");
    return st;
}

namespace {

// One running sum and the rounding error it has collected (compensated summation), so that a
// total kept over millions of inserts, updates and deletes stays as exact as one fresh sum.
struct Measure { const char *source; const char *total; };

// Sales add up ptot / ptot_e, loads prezzo / prezzo_e.
const Measure salesMeasures[] = {{"ptot", "vendite"}, {"ptot_e", "vendite_e"}};
const Measure loadMeasures[] = {{"prezzo", "acquisti"}, {"prezzo_e", "acquisti_e"}};

QString totalColumns()
{
    QStringList cols;
    for (const char *c : {"vendite", "vendite_e", "acquisti", "acquisti_e"})
        cols << QStringLiteral("%1 REAL NOT NULL DEFAULT 0, %1_resto REAL NOT NULL DEFAULT 0").arg(QString::fromLatin1(c));
    return cols.join(QStringLiteral(", "));
}

// "col = col + x" with the error of that addition added to col_resto (Neumaier's step).
QString accumulate(const QString &table, const QString &col, const QString &x)
{
    const QString s = table + QLatin1Char('.') + col;
    return QStringLiteral("%2 = %1 + %3, %2_resto = %1_resto + CASE WHEN abs(%1) >= abs(%3) "
                          "THEN (%1 - (%1 + %3)) + %3 ELSE (%3 - (%1 + %3)) + %1 END")
        .arg(s, col, x);
}

// A row's amount as sum() reads it: Null adds nothing.
QString amount(const QString &row, const char *column, int sign, bool pg = false)
{
    return QStringLiteral("%1CAST(coalesce(%2.%3, 0) AS %4)")
        .arg(sign < 0 ? QStringLiteral("-") : QString(), row, QString::fromLatin1(column),
             pg ? QStringLiteral("double precision") : QStringLiteral("REAL"));
}

// The statements that add (sign 1) or take away (sign -1) one row of the source table.
QStringList rowDelta(const QString &row, int sign, std::initializer_list<Measure> measures, bool pg = false)
{
    const dialect::Target target = pg ? dialect::Target::Postgres : dialect::Target::Sqlite;
    QStringList cols, values, globalSet, upsertGiorno, upsertMese;
    for (const Measure &m : measures) {
        const QString t = QString::fromLatin1(m.total);
        cols << t;
        values << amount(row, m.source, sign, pg);
        globalSet << accumulate(QStringLiteral("totali_generali"), t, amount(row, m.source, sign, pg));
        upsertGiorno << accumulate(QStringLiteral("totali_giorno"), t, QStringLiteral("excluded.") + t);
        upsertMese << accumulate(QStringLiteral("totali_articolo_mese"), t, QStringLiteral("excluded.") + t);
    }
    const QString c = cols.join(QStringLiteral(", ")), v = values.join(QStringLiteral(", "));
    return {
        QStringLiteral("UPDATE totali_generali SET %1 WHERE id = 1;").arg(globalSet.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO totali_giorno (data, %1) SELECT %2.data, %3 WHERE %2.data IS NOT NULL "
                       "ON CONFLICT (data) DO UPDATE SET %4;")
            .arg(c, row, v, upsertGiorno.join(QStringLiteral(", "))),
        QStringLiteral("INSERT INTO totali_articolo_mese (cod_art, periodo, %1) SELECT %2.cod_art, %3, %4 "
                       "WHERE %2.cod_art IS NOT NULL AND %2.data IS NOT NULL "
                       "ON CONFLICT (cod_art, periodo) DO UPDATE SET %5;")
            .arg(c, row, monthPeriod(row + QStringLiteral(".data"), target), v, upsertMese.join(QStringLiteral(", "))),
    };
}

QStringList totalsTriggers(const QString &table, std::initializer_list<Measure> measures)
{
    QStringList changed;
    QStringList cols{QStringLiteral("data"), QStringLiteral("cod_art")};
    for (const Measure &m : measures) cols << QString::fromLatin1(m.source);
    for (const QString &c : cols) changed << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(c);
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_totali_ins AFTER INSERT ON %1 BEGIN %2 END")
            .arg(table, rowDelta(QStringLiteral("NEW"), 1, measures).join(QLatin1Char(' '))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_totali_del AFTER DELETE ON %1 BEGIN %2 END")
            .arg(table, rowDelta(QStringLiteral("OLD"), -1, measures).join(QLatin1Char(' '))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_totali_upd AFTER UPDATE OF %2 ON %1 WHEN %3 BEGIN %4 %5 END")
            .arg(table, cols.join(QStringLiteral(", ")), changed.join(QStringLiteral(" OR ")),
                 rowDelta(QStringLiteral("OLD"), -1, measures).join(QLatin1Char(' ')),
                 rowDelta(QStringLiteral("NEW"), 1, measures).join(QLatin1Char(' '))),
    };
}

} // namespace

QString monthPeriod(const QString &date, dialect::Target target)
{
    if (target == dialect::Target::Postgres)
        return QStringLiteral("CASE WHEN %1 ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2}$' "
                              "AND substr(%1, 9, 2) BETWEEN '01' AND '28' THEN substr(%1, 1, 8) || '01' ELSE %1 END")
            .arg(date);
    return QStringLiteral("CASE WHEN %1 GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]' "
                          "AND substr(%1, 9, 2) BETWEEN '01' AND '28' THEN substr(%1, 1, 8) || '01' ELSE %1 END")
        .arg(date);
}

QStringList runningTotalsStatements()
{
    const QString cols = totalColumns();
    QStringList st{
        QStringLiteral("CREATE TABLE IF NOT EXISTS totali_generali (id INTEGER PRIMARY KEY CHECK (id = 1), %1)").arg(cols),
        QStringLiteral("CREATE TABLE IF NOT EXISTS totali_giorno (data TEXT NOT NULL PRIMARY KEY, %1)").arg(cols),
        QStringLiteral("CREATE TABLE IF NOT EXISTS totali_articolo_mese (cod_art INTEGER NOT NULL, periodo TEXT NOT NULL, %1, "
                       "PRIMARY KEY (cod_art, periodo))").arg(cols),
    };
    st << totalsTriggers(QStringLiteral("scontrino"), {salesMeasures[0], salesMeasures[1]})
       << totalsTriggers(QStringLiteral("acquisti"), {loadMeasures[0], loadMeasures[1]});
    return st;
}

QStringList priceListImportStatements(dialect::Target target)
{
    if (target == dialect::Target::Postgres)
        return {QStringLiteral("CREATE TABLE IF NOT EXISTS importazione_listino (id integer PRIMARY KEY CHECK (id = 1), "
                               "righe bigint NOT NULL, impronta text COLLATE \"C\" NOT NULL)")};
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS importazione_listino (id INTEGER PRIMARY KEY CHECK (id = 1), "
                           "righe INTEGER NOT NULL, impronta TEXT NOT NULL)")};
}

QStringList euroPassStatements()
{
    // The euro re-computation in progress: the two rates and how far it has come (row ids of
    // magazzino). The row exists exactly while a pass is unfinished.
    return {QStringLiteral("CREATE TABLE IF NOT EXISTS ricalcolo_euro (id INTEGER PRIMARY KEY CHECK (id = 1), "
                           "cambio_vecchio REAL NOT NULL, cambio_nuovo REAL NOT NULL, "
                           "fatto_fino_a INTEGER NOT NULL, ultimo INTEGER NOT NULL)")};
}

QList<TotalsBuildStep> runningTotalsBuild(const Bounds &salesYears, const Bounds &loadYears, const Bounds &salesArticles,
                                          const Bounds &loadArticles)
{
    QList<TotalsBuildStep> steps;
    steps << TotalsBuildStep{QStringLiteral("DELETE FROM totali_giorno"), {}}
          << TotalsBuildStep{QStringLiteral("DELETE FROM totali_articolo_mese"), {}}
          << TotalsBuildStep{QStringLiteral("DELETE FROM totali_generali"), {}}
          << TotalsBuildStep{QStringLiteral("INSERT INTO totali_generali (id) VALUES (1)"), {}};

    struct Source { const char *table; std::initializer_list<Measure> measures; const Bounds *years, *articles; };
    const Source sources[] = {
        {"scontrino", {salesMeasures[0], salesMeasures[1]}, &salesYears, &salesArticles},
        {"acquisti", {loadMeasures[0], loadMeasures[1]}, &loadYears, &loadArticles},
    };
    for (const Source &src : sources) {
        const QString table = QString::fromLatin1(src.table);
        QStringList cols, sums, giornoSet, meseSet;
        for (const Measure &m : src.measures) {
            const QString t = QString::fromLatin1(m.total);
            cols << t;
            sums << QStringLiteral("total(%1)").arg(QString::fromLatin1(m.source));
            giornoSet << accumulate(QStringLiteral("totali_giorno"), t, QStringLiteral("excluded.") + t);
            meseSet << accumulate(QStringLiteral("totali_articolo_mese"), t, QStringLiteral("excluded.") + t);
        }
        const QString c = cols.join(QStringLiteral(", ")), s = sums.join(QStringLiteral(", "));
        // Slices: below the first bound, between two bounds, from the last bound on (a slice
        // open at both ends when there are no bounds), so every row falls in exactly one.
        auto slices = [](const Bounds &b, const QString &column) {
            QList<QPair<QString, QVariantList>> r;
            if (b.isEmpty()) {
                r << qMakePair(QStringLiteral("%1 IS NOT NULL").arg(column), QVariantList{});
                return r;
            }
            r << qMakePair(QStringLiteral("%1 < ?").arg(column), QVariantList{b.first()});
            for (int i = 0; i + 1 < b.size(); ++i)
                r << qMakePair(QStringLiteral("%1 >= ? AND %1 < ?").arg(column), QVariantList{b[i], b[i + 1]});
            r << qMakePair(QStringLiteral("%1 >= ?").arg(column), QVariantList{b.last()});
            return r;
        };
        for (const auto &slice : slices(*src.years, QStringLiteral("data")))
            steps << TotalsBuildStep{
                QStringLiteral("INSERT INTO totali_giorno (data, %1) SELECT data, %2 FROM %3 WHERE %4 GROUP BY data "
                               "ON CONFLICT (data) DO UPDATE SET %5")
                    .arg(c, s, table, slice.first, giornoSet.join(QStringLiteral(", "))),
                slice.second};
        for (const auto &slice : slices(*src.articles, QStringLiteral("cod_art")))
            steps << TotalsBuildStep{
                QStringLiteral("INSERT INTO totali_articolo_mese (cod_art, periodo, %1) "
                               "SELECT cod_art, %2, %3 FROM %4 WHERE %5 AND data IS NOT NULL GROUP BY 1, 2 "
                               "ON CONFLICT (cod_art, periodo) DO UPDATE SET %6")
                    .arg(c, monthPeriod(QStringLiteral("data")), s, table, slice.first, meseSet.join(QStringLiteral(", "))),
                slice.second};
    }
    // All time: the days' totals and the rows without a date.
    QStringList set;
    auto allTime = [&set](const Measure &m, const QString &table) {
        const QString t = QString::fromLatin1(m.total);
        set << QStringLiteral("%1 = (SELECT total(%1) + total(%1_resto) FROM totali_giorno) "
                              "+ (SELECT total(%2) FROM %3 WHERE data IS NULL), %1_resto = 0")
                   .arg(t, QString::fromLatin1(m.source), table);
    };
    for (const Measure &m : salesMeasures) allTime(m, QStringLiteral("scontrino"));
    for (const Measure &m : loadMeasures) allTime(m, QStringLiteral("acquisti"));
    steps << TotalsBuildStep{QStringLiteral("UPDATE totali_generali SET %1 WHERE id = 1").arg(set.join(QStringLiteral(", "))), {}};
    return steps;
}

namespace {

QString postgresType(ColumnKind k)
{
    switch (k) {
    case K::Integer: return QStringLiteral("bigint");
    case K::Number: return QStringLiteral("double precision");
    case K::Boolean: return QStringLiteral("integer");
    case K::Date: return QStringLiteral("text COLLATE \"C\"");      // ISO YYYY-MM-DD
    case K::Text: return QStringLiteral("citext COLLATE \"C\"");    // A-Z folded, as NOCASE
    }
    return {};
}

// Dates written as 'dd/mm/yyyy' or 'dd/mm/yy' are kept as the ISO date they name, booleans other
// than 0 and 1 as 1: before the row is written, so every other trigger sees the kept values.
QStringList postgresNormalising(const Table &t)
{
    const QString tn = QString::fromLatin1(t.name);
    QStringList body;
    for (const Column &c : t.columns) {
        const QString cn = QStringLiteral("NEW.\"%1\"").arg(QString::fromLatin1(c.name));
        if (c.kind == K::Date)
            body << QStringLiteral(
                "IF %1 ~ '^[0-9]{2}/[0-9]{2}/[0-9]{4}$' THEN %1 := substr(%1,7,4)||'-'||substr(%1,4,2)||'-'||substr(%1,1,2); "
                "ELSIF %1 ~ '^[0-9]{2}/[0-9]{2}/[0-9]{2}$' THEN %1 := (CASE WHEN CAST(substr(%1,7,2) AS integer) < 30 "
                "THEN '20' ELSE '19' END)||substr(%1,7,2)||'-'||substr(%1,4,2)||'-'||substr(%1,1,2); END IF;").arg(cn);
        if (c.kind == K::Boolean)
            body << QStringLiteral("IF %1 IS NOT NULL AND %1 NOT IN (0, 1) THEN %1 := 1; END IF;").arg(cn);
    }
    if (body.isEmpty()) return {};
    return {QStringLiteral("CREATE FUNCTION %1_norma() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN %2 RETURN NEW; END $f$")
                .arg(tn, body.join(QLatin1Char(' '))),
            QStringLiteral("CREATE TRIGGER %1_norma BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION %1_norma()").arg(tn)};
}

// The running totals kept by one PL/pgSQL function per source table, as the SQLite triggers do.
QStringList postgresTotalsTrigger(const QString &table, std::initializer_list<Measure> measures)
{
    QStringList changed;
    QStringList cols{QStringLiteral("data"), QStringLiteral("cod_art")};
    for (const Measure &m : measures) cols << QString::fromLatin1(m.source);
    for (const QString &c : cols) changed << QStringLiteral("OLD.%1 IS DISTINCT FROM NEW.%1").arg(c);
    return {
        QStringLiteral("CREATE FUNCTION %1_totali() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                       "IF TG_OP = 'UPDATE' AND NOT (%2) THEN RETURN NULL; END IF; "
                       "IF TG_OP <> 'INSERT' THEN %3 END IF; "
                       "IF TG_OP <> 'DELETE' THEN %4 END IF; "
                       "RETURN NULL; END $f$")
            .arg(table, changed.join(QStringLiteral(" OR ")),
                 rowDelta(QStringLiteral("OLD"), -1, measures, true).join(QLatin1Char(' ')),
                 rowDelta(QStringLiteral("NEW"), 1, measures, true).join(QLatin1Char(' '))),
        QStringLiteral("CREATE TRIGGER %1_totali AFTER INSERT OR UPDATE OR DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION %1_totali()")
            .arg(table),
    };
}

} // namespace

QStringList postgresCreateStatements()
{
    const QString rowid = QStringLiteral("rowid bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    QStringList st;
    st << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")
       << QStringLiteral("CREATE TABLE %1 (application_id integer NOT NULL, versione integer NOT NULL, rowid integer PRIMARY KEY "
                         "CHECK (rowid = 1))").arg(QLatin1String(postgresMarkTable))
       << QStringLiteral("INSERT INTO %1 (application_id, versione, rowid) VALUES (%2, %3, 1)")
              .arg(QLatin1String(postgresMarkTable)).arg(applicationId).arg(schemaVersion);
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns) {
            QString d = QStringLiteral("\"%1\" %2").arg(QString::fromLatin1(c.name), postgresType(c.kind));
            if (c.defaultValue) d += QStringLiteral(" DEFAULT ") + QLatin1String(c.defaultValue);
            cols << d;
        }
        cols << rowid;
        st << QStringLiteral("CREATE TABLE %1 (%2)").arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", ")));
        st << postgresNormalising(t);
    }
    st << indexStatements()
       << QStringLiteral("CREATE INDEX scontrino_da_scaricare ON scontrino (flag_reg) WHERE da_scaricare = 1")
       << QStringLiteral("CREATE TABLE pendenti_scritti (diario text COLLATE \"C\" PRIMARY KEY, ultimo bigint NOT NULL)");
    QStringList totals;
    for (const char *c : {"vendite", "vendite_e", "acquisti", "acquisti_e"})
        totals << QStringLiteral("%1 double precision NOT NULL DEFAULT 0, %1_resto double precision NOT NULL DEFAULT 0")
                      .arg(QString::fromLatin1(c));
    const QString tc = totals.join(QStringLiteral(", "));
    st << QStringLiteral("CREATE TABLE totali_generali (id integer PRIMARY KEY CHECK (id = 1), %1)").arg(tc)
       << QStringLiteral("CREATE TABLE totali_giorno (data text COLLATE \"C\" NOT NULL PRIMARY KEY, %1)").arg(tc)
       << QStringLiteral("CREATE TABLE totali_articolo_mese (cod_art bigint NOT NULL, periodo text COLLATE \"C\" NOT NULL, %1, "
                         "PRIMARY KEY (cod_art, periodo))").arg(tc)
       << postgresTotalsTrigger(QStringLiteral("scontrino"), {salesMeasures[0], salesMeasures[1]})
       << postgresTotalsTrigger(QStringLiteral("acquisti"), {loadMeasures[0], loadMeasures[1]})
       << priceListImportStatements(dialect::Target::Postgres)
       << QStringLiteral("CREATE TABLE ricalcolo_euro (id integer PRIMARY KEY CHECK (id = 1), cambio_vecchio double precision NOT NULL, "
                         "cambio_nuovo double precision NOT NULL, fatto_fino_a bigint NOT NULL, ultimo bigint NOT NULL)")
       << QStringLiteral("INSERT INTO totali_generali (id) VALUES (1)")
       // The euro re-computation of a price, in the engine, as the program rounds it (half away
       // from zero, two decimals, with the same nudge against binary noise); SQLite gets the
       // same function from the program at run time.
       << QStringLiteral("CREATE FUNCTION recomputed_euro(price double precision, factor double precision) RETURNS double precision "
                         "LANGUAGE sql IMMUTABLE AS $f$ SELECT CASE WHEN price IS NULL THEN NULL ELSE "
                         "sign(s) * floor(abs(s) + 0.5) / 100 END FROM (SELECT factor * price * 100 + CASE WHEN factor * price * 100 >= 0 "
                         "THEN 1e-9::double precision ELSE -1e-9::double precision END AS s) AS scaled $f$")
       // What the report files' queries use as SQLite has them: ROUND of a floating value to a
       // number of places, and strftime of a stored date (NULL for a text that is no date).
       << QStringLiteral("CREATE FUNCTION round(value double precision, places integer) RETURNS double precision "
                         "LANGUAGE sql IMMUTABLE AS $f$ SELECT round(value::numeric, places)::double precision $f$")
       << QStringLiteral("CREATE FUNCTION strftime(format text, moment text) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $f$ "
                         "DECLARE t timestamp; BEGIN "
                         "IF format IS NULL OR moment IS NULL THEN RETURN NULL; END IF; "
                         "BEGIN t := moment::timestamp; EXCEPTION WHEN others THEN RETURN NULL; END; "
                         "RETURN replace(replace(replace(replace(replace(replace(replace(replace(format, '%%', chr(1)), "
                         "'%d', to_char(t, 'DD')), '%m', to_char(t, 'MM')), '%Y', to_char(t, 'YYYY')), '%H', to_char(t, 'HH24')), "
                         "'%M', to_char(t, 'MI')), '%S', to_char(t, 'SS')), chr(1), '%'); END $f$");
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
            st << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(tn, columnDefinition(c));
            st << columnTriggers(tn, c);
        }
    }
    for (int v = fromVersion + 1; v <= schemaVersion; ++v)
        st << versionStatements(v) << versionRepairs(v, dialect::Target::Sqlite);
    st << QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion);
    return st;
}

QStringList postgresUpgradeStatements(int fromVersion)
{
    QStringList st;
    if (fromVersion < 4 || fromVersion >= schemaVersion)
        return st;
    for (int v = fromVersion + 1; v <= schemaVersion; ++v) {
        switch (v) {
        case 5:
            st << priceListImportStatements(dialect::Target::Postgres);
            break;
        default:
            break;
        }
        st << versionRepairs(v, dialect::Target::Postgres);
    }
    st << QStringLiteral("UPDATE %1 SET versione = %2").arg(QLatin1String(postgresMarkTable)).arg(schemaVersion);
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
