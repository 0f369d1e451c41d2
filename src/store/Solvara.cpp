/*
 * Helpers shared by the program's windows. They fill Null or empty values with a default for each
 * kind, derive next numbers from "max + 1" queries, turn day-first date texts into other layouts,
 * and write stock-load rows and stock updates. The Prossimo_* numbers turn any failure into 1
 * through firstFieldOrOne. takeCode throws instead, and insertNumbered calls it under the table's
 * numbering lock inside one transaction with the caller's insert. No state is kept here beyond the
 * Database each call is given.
 */
#include "store/Solvara.h"

#include "store/Regional.h"

#include <cmath>

namespace mercalo {

QVariant Null_a_default(const QVariant &value, int kind)
{
    // A number 0 or a date is not empty and comes back as is. Only Null, invalid or the empty text
    // gets the default, e.g. an invalid value with kind 3 gives "01/01/1980".
    const bool empty = value.isNull() || !value.isValid()
                       || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (!empty)
        return value;
    switch (kind) {
    case 1: return 0;
    case 2: return QStringLiteral(" ");
    case 3: return QStringLiteral("01/01/1980");
    case 4: return QStringLiteral("00.00.00");
    default: return QString();
    }
}

namespace {

// Null from an empty table and a DbError both give 1. Any other exception passes through.
int firstFieldOrOne(Database &db, const QString &statement)
{
    try {
        const QVariant v = db.firstField(statement);
        if (v.isNull() || !v.isValid())
            return 1;
        // int() drops a fraction, so a max of 4.7 plus 1 (5.7) gives 5.
        return int(Regional::toNumber(v));
    } catch (const DbError &) {
        return 1;
    }
}

} // namespace

int Prossimo_codice(Database &db, const QString &table, const QString &column)
{
    return firstFieldOrOne(db, QStringLiteral("select max ( ") + column + QStringLiteral(" ) + 1  from ") + table + QLatin1Char(';'));
}

qint64 takeCode(Database &db, const QString &table, const QString &column, qint64 shown)
{
    // A zero or negative `shown` skips the check and goes straight to max + 1.
    if (shown > 0) {
        const QVariant taken = db.firstField(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + column
                                             + QLatin1Char('=') + QString::number(shown));
        // With shown 7 and no row holding 7, the code is 7. Otherwise the code is max + 1, e.g. 13
        // when the highest is 12.
        if (Regional::toNumber(taken) == 0)
            return shown;
    }
    const QVariant next = db.firstField(QStringLiteral("select max ( ") + column + QStringLiteral(" ) + 1  from ") + table);
    // An empty table has a Null max, which gives 1. A DbError from either query is not caught
    // here.
    return next.isNull() || !next.isValid() ? 1 : qint64(Regional::toNumber(next));
}

qint64 insertNumbered(Database &db, const QString &table, const QString &column, qint64 shown,
                      const std::function<void(qint64 code)> &insert)
{
    // The transaction is only opened and committed here when none is open. Inside the caller's
    // transaction, the caller's commit decides.
    const bool own = !db.inTransaction();
    if (own)
        db.beginTransaction();
    try {
        db.lockForNumbering({table});
        const qint64 code = takeCode(db, table, column, shown);
        insert(code);
        if (own)
            db.commit();
        return code;
    } catch (const DbError &) {
        // Also after a failed commit: a transaction the engine kept open is ended here.
        if (own) {
            // A failing rollback is swallowed so that the DbError rethrown is the first one.
            try { db.rollback(); } catch (const DbError &) {}
        }
        throw;
    }
}

int Prossimo_del_giorno(Database &db, const QDate &today, const QString &table, const QString &column,
                        const QString &dateColumn, const QString &extraCondition)
{
    // extraCondition is appended as it is after the date clause, so it must begin with " and" or
    // be empty.
    return firstFieldOrOne(db, QStringLiteral("select max ( ") + column + QStringLiteral(" ) + 1  from ") + table
                                   + QStringLiteral(" where ") + dateColumn + QStringLiteral(" = datevalue('")
                                   + Regional::formatDate(today) + QStringLiteral("') ") + extraCondition);
}

int Prossimo_dell_anno(Database &db, const QDate &today, const QString &table, const QString &column,
                       const QString &dateColumn)
{
    // Only a lower bound on the date: rows dated in a later year would count too.
    return firstFieldOrOne(db, QStringLiteral("select max ( ") + column + QStringLiteral(" ) + 1  from ") + table
                                   + QStringLiteral(" where ") + dateColumn + QStringLiteral(">= datevalue('01/01/")
                                   + QString::number(today.year()) + QStringLiteral("');"));
}

QString Data_crystal(const QString &dateText)
{
    const auto d = Regional::parseDate(dateText);
    const QString t = d ? Regional::formatDate(*d, QStringLiteral("dd/MM/yyyy")) : dateText;
    // With "05/03/2001" the text is "05/03/2001", sliced into "2001", "03", "05", giving
    // "2001,03,05". An unreadable text is sliced the same way as it stands.
    return t.mid(6, 4) + QLatin1Char(',') + t.mid(3, 2) + QLatin1Char(',') + t.mid(0, 2);
}

QString Data_sql(const QString &dateText)
{
    const auto d = Regional::parseDate(dateText);
    const QString t = d ? Regional::formatDate(*d, QStringLiteral("dd/MM/yy")) : dateText;
    // With "05/03/2001" the text is "05/03/01", giving "03/05/01".
    return t.mid(3, 2) + QLatin1Char('/') + t.mid(0, 2) + QLatin1Char('/') + t.mid(6, 2);
}

bool Data_valida(const QString &text)
{
    return Regional::parseDate(text).has_value();
}

int Non_negativo(int value)
{
    return value < 0 ? 0 : value;
}

bool Conferma_eliminazione(Messages &messages, const QString &name)
{
    return messages.ask(QStringLiteral("Es cierto de eliminar el record ") + name + QLatin1Char('?'));
}

void Scrivi_acquisto(Database &db, const QDate &today, double code, double quantity, double value, double euroValue)
{
    // The day goes in as a date (datevalue), so the row is written with its ISO date at once: a
    // day-first text would be turned into the date only after the insert, and the running
    // totals, counted on the insert, would keep a row of zeros under the text.
    db.execute(QStringLiteral("insert into acquisti (cod_art, quanti, prezzo, prezzo_e, data) values (")
               + Regional::numberText(code) + QLatin1Char(',') + Regional::numberText(quantity) + QLatin1Char(',')
               + Regional::numberText(value) + QLatin1Char(',') + Regional::numberText(euroValue) + QStringLiteral(",datevalue('")
               + Regional::formatDate(today) + QStringLiteral("'))"));
}

void addToStock(Database &db, double code, double quantity)
{
    // A whole code is bound as a whole number, so the server finds the row by its index.
    const QVariant key = code == std::floor(code) && std::fabs(code) < 9e15 ? QVariant(qlonglong(code)) : QVariant(code);
    db.executeNative(QStringLiteral("UPDATE magazzino SET giacenza = COALESCE(giacenza, 0) + ? WHERE cod_art = ?"), {quantity, key});
    // This runs after the stock update, so the reorder quantity uses the new giacenza. Rows whose
    // previsto is Null or not above 0 are left alone.
    db.executeNative(QStringLiteral("UPDATE magazzino SET integrazione = previsto - giacenza WHERE cod_art = ? AND previsto > 0"),
                     {key});
}

QString Cambia_separatore(QString &text, int mode)
{
    // With mode 1, "3.50" becomes "3,50". The argument itself is changed as well as returned.
    if (mode == 1) text.replace(QLatin1Char('.'), QLatin1Char(','));
    else text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

int safetyStockDefault(const QVariant &stored)
{
    const double value = Regional::roundHalfEven(Regional::toNumber(stored));
    if (!(value > 0)) return 0;   // NaN too
    // 40000 gives 32767 and -3 gives 0.
    return value >= safetyStockLimit ? safetyStockLimit : int(value);
}

double Scorporo_iva(double gross, double rate)
{
    // With gross 122 and rate 22, 122 / 122 * 100 gives 100.
    return gross / (100.0 + rate) * 100.0;
}

} // namespace mercalo
