#pragma once
// The shared helpers of the program: Null defaults, next numbers, date texts for statements
// and report formulas, the deletion question, the stock-load row, separators and VAT.
#include "store/Context.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace mercalo {

// Null or the empty text give the default of the kind: 1 -> 0, 2 -> " ", 3 -> "01/01/1980",
// 4 -> "00.00.00", any other kind -> "". Anything else comes back unchanged.
QVariant Null_a_default(const QVariant &value, int kind);

// Highest value of the column + 1; 1 for an empty table or on any failure.
int Prossimo_codice(Database &db, const QString &table, const QString &column);
// The code a new row of `table` is stored with, read inside the transaction that inserts it and
// after Database::lockForNumbering on the table: `shown` (the code its window showed when the
// row was begun; 0: none) while no row has it, else the next free one, max + 1. Throws DbError:
// unlike Prossimo_codice, a failure never passes for code 1.
qint64 takeCode(Database &db, const QString &table, const QString &column, qint64 shown = 0);
// One new row numbered by `column`: a transaction, the table's numbering lock, takeCode, then
// `insert(code)` writes the row with that code, and the commit. Two PCs adding a row at the same
// moment get n and n + 1. Returns the code stored. Any DbError takes it all back (nothing is
// left of the row) and is thrown again. Inside a transaction already open, the lock and the code
// are taken in that one and the caller commits. The table is the only one such a transaction
// locks for numbering, so it never holds one lock while waiting for another.
qint64 insertNumbered(Database &db, const QString &table, const QString &column, qint64 shown,
                      const std::function<void(qint64 code)> &insert);
// Highest value of today + 1 (with a ready " and ..." condition); 1 when none or on failure.
int Prossimo_del_giorno(Database &db, const QDate &today, const QString &table, const QString &column,
                        const QString &dateColumn, const QString &extraCondition);
// Highest value of the current year + 1; 1 when none or on failure.
int Prossimo_dell_anno(Database &db, const QDate &today, const QString &table, const QString &column,
                       const QString &dateColumn);

// "05/03/2001" -> "2001,03,05", for date(yyyy,mm,dd) in report formulas.
QString Data_crystal(const QString &dateText);
// "05/03/2001" -> "03/05/01", for #mm/dd/yy# literals.
QString Data_sql(const QString &dateText);
// True when the text reads as a date (day first).
bool Data_valida(const QString &text);

int Non_negativo(int value);

// "Es cierto de eliminar el record <name>?" with Yes and No; true only for Yes.
bool Conferma_eliminazione(Messages &messages, const QString &name);

// One stock-load row dated today. Throws DbError.
void Scrivi_acquisto(Database &db, const QDate &today, double code, double quantity, double value, double euroValue);

// A load (or, negative, an unload) of an article's stock, and its reorder quantity when it has a
// wanted stock (Null stock counts as 0). Single statements on the stored stock, never a value
// read before: a ticket closed meanwhile on another PC is never undone. Throws DbError.
void addToStock(Database &db, double code, double quantity);

// Mode 1: every "." becomes ","; any other mode: every "," becomes ".". Changes the text too.
QString Cambia_separatore(QString &text, int mode);

// The safety-stock default (generale.sottoscrta) is a whole number 0-32767: a stored value
// outside that range is read as its nearest limit, a fraction rounded half to even.
constexpr int safetyStockLimit = 32767;
int safetyStockDefault(const QVariant &stored);

// gross / (100 + rate) * 100.
double Scorporo_iva(double gross, double rate);

} // namespace mercalo
