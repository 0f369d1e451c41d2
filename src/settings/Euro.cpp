#include "settings/Euro.h"

#include "store/BackgroundCheckpoints.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

namespace mercalo::settings {

EuroSwitches chooseSwitches(bool usaEuroTicked, bool ticketTicked)
{
    if (usaEuroTicked) return {true, false};
    if (ticketTicked) return {false, true};
    return {false, false};
}

std::optional<double> readRate(const QString &rateText)
{
    const auto v = Regional::valueReading(rateText);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

double storedRate(double rate)
{
    QString text = Regional::formatMask(rate, QStringLiteral("############0.00"));
    return Cambia_separatore(text, 0).toDouble();
}

QString euroUpdateStatement(const QString &dateText, double rate, EuroSwitches switches)
{
    const auto date = Regional::parseDate(dateText);
    const QString literal = date ? Regional::formatDate(*date, QStringLiteral("MM/dd/yyyy")) : QString();
    QString rateText = Regional::formatMask(rate, QStringLiteral("############0.00"));
    Cambia_separatore(rateText, 0);
    QString ending;
    if (switches.usaEuro)
        ending = QStringLiteral(", usa_euro=true, reg_euro=false where cod_gen=1");
    else if (switches.regEuro)
        ending = QStringLiteral(", usa_euro=false, reg_euro=true where cod_gen=1");
    else
        ending = QStringLiteral(", usa_euro=false, reg_euro=false where cod_gen=1");
    return QStringLiteral("update generale set data_euro=#") + literal + QStringLiteral("#, cambio_euro=") + rateText
           + ending;
}

QVariant recomputedEuroPrice(const QVariant &price, double factor)
{
    if (price.isNull() || (price.typeId() == QMetaType::QString && price.toString().isEmpty())) return price;
    return Regional::roundHalfAway(factor * Regional::toNumber(price), 2);
}

namespace {

// recomputed_euro(price, factor) inside the engine, so that a batch is one UPDATE; the value is
// handed to the same function as a row read through the store would be.
void recomputedInEngine(sqlite3_context *context, int, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    QVariant price;
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: sqlite3_result_null(context); return;
    case SQLITE_INTEGER: price = qlonglong(sqlite3_value_int64(v)); break;
    case SQLITE_FLOAT: price = sqlite3_value_double(v); break;
    case SQLITE_TEXT:
        price = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    default:
        price = QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    }
    const QVariant r = recomputedEuroPrice(price, sqlite3_value_double(argv[1]));
    if (r.typeId() == QMetaType::Double) sqlite3_result_double(context, r.toDouble());
    else sqlite3_result_value(context, v);
}

void registerFunction(Database &db)
{
    if (db.isPostgres()) return;   // the server's schema has the function of its own
    const QVariant handle = db.connection().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("La base de datos no admite el calculo de los precios en euro."));
    sqlite3 *h = *static_cast<sqlite3 *const *>(handle.data());
    if (!h || sqlite3_create_function(h, "recomputed_euro", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                      recomputedInEngine, nullptr, nullptr) != SQLITE_OK)
        throw DbError(QStringLiteral("La base de datos no admite el calculo de los precios en euro."));
}

struct PassRow {
    double oldRate = 0, newRate = 0;
    qint64 doneUpTo = 0, last = 0;
};

std::optional<PassRow> readPass(Database &db)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT cambio_vecchio, cambio_nuovo, fatto_fino_a, ultimo FROM ricalcolo_euro WHERE id = 1"));
    if (!q.next()) return std::nullopt;
    return PassRow{q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toLongLong(), q.value(3).toLongLong()};
}

} // namespace

bool euroPassPending(Database &db)
{
    try {
        return readPass(db).has_value();
    } catch (const DbError &) {
        return false;
    }
}

void beginEuroPass(Database &db, const QString &rateStatement, double oldRate, double newRate)
{
    if (euroPassPending(db)) finishEuroPass(db);
    if (euroPassPending(db))
        throw DbError(QStringLiteral("El cambio anterior de los precios en euro no se ha podido terminar."));
    db.beginTransaction();
    try {
        if (!rateStatement.isEmpty()) db.execute(rateStatement);
        if (oldRate > 0 && newRate > 0)
            db.run(QStringLiteral("INSERT INTO ricalcolo_euro (id, cambio_vecchio, cambio_nuovo, fatto_fino_a, ultimo) "
                                  "SELECT 1, ?, ?, coalesce((SELECT min(rowid) FROM magazzino), 1) - 1, "
                                  "coalesce((SELECT max(rowid) FROM magazzino), 0)"),
                   {oldRate, newRate});
        db.commit();
    } catch (const DbError &) {
        try { db.rollback(); } catch (const DbError &) {}
        throw;
    }
}

int finishEuroPass(Database &db, const std::function<void(int)> &started, const std::function<void(int)> &pause,
                   YieldPolicy policy)
{
    std::optional<PassRow> pass;
    qint64 total = 0, done = 0;
    try {
        pass = readPass(db);
        if (pass) {
            registerFunction(db);
            // Progress by row id (the rows are numbered without gaps but for deletions):
            // counting a million rows would itself hold the events up.
            QSqlQuery first = db.run(QStringLiteral("SELECT min(rowid) FROM magazzino"));
            const qint64 base = first.next() && !first.value(0).isNull() ? first.value(0).toLongLong() - 1 : 0;
            total = qMax<qint64>(0, pass->last - base);
            done = qBound<qint64>(0, pass->doneUpTo - base, total);
        }
    } catch (const DbError &) {
        return 0;
    }
    if (started) started(int(total));
    if (!pass) return 0;

    const double factor = pass->oldRate / pass->newRate;
    // The log is copied into the file beside the pass, not inside whichever batch fills it.
    BackgroundCheckpoints checkpoints(db);
    int rows = qBound(1, std::min(policy.rows, 1000), policy.rows);   // grows to what fits in `ms`
    int doneHere = 0, refusals = 0;
    QElapsedTimer batchClock;
    while (true) {
        batchClock.start();
        bool finished = false;
        try {
            // A batch's commit does not wait for the disk: a power cut can take the last batches
            // back, with the place the pass had reached, and the pass goes on from there. What
            // the registers write in the pause is synced as always, and syncs the batches with it.
            Database::UnsyncedCommits unsynced(db);
            db.beginTransaction();
            try {
                // The batch: the next `rows` articles by row id, up to the pass's last one.
                QSqlQuery end = db.run(QStringLiteral("SELECT max(rowid) FROM (SELECT rowid FROM magazzino WHERE rowid > ? "
                                                      "AND rowid <= ? ORDER BY rowid LIMIT ?) AS lote"),
                                       {pass->doneUpTo, pass->last, rows});
                const QVariant endId = end.next() ? end.value(0) : QVariant();
                end = QSqlQuery();
                qint64 batchEnd = pass->last;
                int changed = 0;
                if (!endId.isNull()) {
                    batchEnd = endId.toLongLong();
                    QSqlQuery upd = db.run(QStringLiteral("UPDATE magazzino SET prezzo_vendita_e = recomputed_euro(prezzo_vendita_e, ?), "
                                                          "prezzo_vendita_iva_e = recomputed_euro(prezzo_vendita_iva_e, ?) "
                                                          "WHERE rowid > ? AND rowid <= ?"),
                                           {factor, factor, pass->doneUpTo, batchEnd});
                    changed = upd.numRowsAffected();
                }
                finished = endId.isNull() || batchEnd >= pass->last;
                if (finished) db.run(QStringLiteral("DELETE FROM ricalcolo_euro WHERE id = 1"));
                else db.run(QStringLiteral("UPDATE ricalcolo_euro SET fatto_fino_a = ? WHERE id = 1"), {batchEnd});
                db.commit();
                done = qMin<qint64>(total, done + (batchEnd - pass->doneUpTo));
                pass->doneUpTo = batchEnd;
                doneHere += changed;
                refusals = 0;
            } catch (const DbError &) {
                try { db.rollback(); } catch (const DbError &) {}
                throw;
            }
        } catch (const DbError &) {
            // Locked or refused: tried again after the events; a file that stays refusing
            // keeps its pass for the next start.
            if (++refusals >= 5) return doneHere;
        }
        // The next batch sized on this one's pace, to end within the policy's time.
        const qint64 ms = std::max<qint64>(1, batchClock.elapsed());
        // It grows at most twofold: one quick batch (pages in cache) must not make the next
        // one too long for the events.
        if (refusals == 0)
            rows = int(qBound<qint64>(1, std::min<qint64>(qint64(rows) * 2, qint64(rows) * policy.ms / ms), qint64(policy.rows)));
        if (pause) pause(int(done));
        if (finished) return doneHere;
    }
}

int Ricalcola_euro(Database &db, double oldRate, double newRate, const std::function<void(int)> &started,
                   const std::function<void(int)> &pause, YieldPolicy policy)
{
    if (oldRate <= 0 || newRate <= 0) return 0;
    try {
        beginEuroPass(db, QString(), oldRate, newRate);
    } catch (const DbError &) {
        return 0;
    }
    return finishEuroPass(db, started, pause, policy);
}

} // namespace mercalo::settings
