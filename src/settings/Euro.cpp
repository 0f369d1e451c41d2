#include "settings/Euro.h"

#include "store/Regional.h"
#include "store/Solvara.h"

#include <QElapsedTimer>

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

namespace {

QVariant recomputed(const QVariant &price, double factor)
{
    if (price.isNull() || (price.typeId() == QMetaType::QString && price.toString().isEmpty())) return price;
    return Regional::roundHalfAway(factor * Regional::toNumber(price), 2);
}

} // namespace

int Ricalcola_euro(Database &db, double oldRate, double newRate, const std::function<void(int)> &started,
                   const std::function<void(int)> &pause, YieldPolicy policy)
{
    if (oldRate <= 0 || newRate <= 0) return 0;
    const double factor = oldRate / newRate;
    std::unique_ptr<Recordset> rs;
    int total = 0;
    try {
        rs = db.openRecordset(QStringLiteral("select prezzo_vendita_e, prezzo_vendita_iva_e from magazzino"), dbOpenDynaset);
        if (rs->eof()) {
            if (started) started(0);
            return 0;
        }
        rs->moveLast();
        rs->moveFirst();
        total = rs->recordCount();
    } catch (const DbError &) {
        return 0;
    }
    if (started) started(total);

    const QString colE = QStringLiteral("prezzo_vendita_e");
    const QString colIvaE = QStringLiteral("prezzo_vendita_iva_e");
    int done = 0;
    int inBatch = 0;
    bool ownTransaction = false;
    QElapsedTimer clock;
    clock.start();
    auto endBatch = [&] {
        if (ownTransaction) {
            try {
                db.commit();
            } catch (const DbError &) {
                try { db.rollback(); } catch (const DbError &) {}
            }
            ownTransaction = false;
        }
        inBatch = 0;
        if (pause) pause(done);
        clock.restart();
    };

    while (!rs->eof()) {
        // One transaction per batch keeps the pass fast; it is closed before any event runs.
        if (!ownTransaction && !db.inTransaction()) {
            try {
                db.beginTransaction();
                ownTransaction = true;
            } catch (const DbError &) {
            }
        }
        try {
            const QVariant e = rs->field(colE);
            const QVariant ivaE = rs->field(colIvaE);
            rs->edit();
            rs->setField(colE, recomputed(e, factor));
            rs->setField(colIvaE, recomputed(ivaE, factor));
            rs->update();
        } catch (const DbError &) {
            rs->cancelUpdate();   // the row keeps its old prices
        }
        ++done;
        ++inBatch;
        try {
            rs->moveNext();
        } catch (const DbError &) {
            break;
        }
        if (inBatch >= policy.rows || clock.elapsed() >= policy.ms) endBatch();
    }
    endBatch();
    return done;
}

} // namespace mercalo::settings
