// The euro re-computation as a pass that survives a stop: the rate and the pass begin together,
// a stop in the middle leaves a clean prefix converted, the next run converts the rest exactly
// once, and the prices are those of the one-row-at-a-time conversion, to the last digit; on both
// engines.
#include "settings/Euro.h"
#include "store/Regional.h"
#include "support/BothEngines.h"

#include <QSqlQuery>
#include <QtTest>

#include <random>

using namespace mercalo;
using namespace mercalo::settings;

namespace {

struct Stop {};

QVariantList column(Database &db, const char *name)
{
    QVariantList v;
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM magazzino ORDER BY rowid").arg(QLatin1String(name)));
    while (q.next()) v << q.value(0);
    return v;
}

// The conversion of one stored price as the shop has always made it.
QVariant byHand(const QVariant &price, double factor)
{
    if (price.isNull() || (price.typeId() == QMetaType::QString && price.toString().isEmpty())) return price;
    return Regional::roundHalfAway(factor * Regional::toNumber(price), 2);
}

} // namespace

class TstEuroPass : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestShop> shop;

    void addArticles(int n, unsigned seed)
    {
        std::mt19937 rng(seed);
        auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Database &db = shop->db();
        db.beginTransaction();
        for (int i = 0; i < n; ++i) {
            // Prices at the half cent, negative, large, none, an empty text, whole numbers.
            QVariant e, ivaE;
            switch (uni(0, 7)) {
            case 0: e = QVariant(); break;
            case 1: e = QString(); break;
            case 2: e = -uni(0, 99999) / 100.0; break;
            case 3: e = uni(0, 100000) + 0.005; break;
            case 4: e = 1e12 + uni(0, 99) / 100.0; break;
            default: e = uni(0, 10000000) / 100.0; break;
            }
            ivaE = uni(0, 5) == 0 ? QVariant() : QVariant(uni(0, 999999) / 100.0 + (uni(0, 1) ? 0 : 1.0 / 3));
            db.run(QStringLiteral("INSERT INTO magazzino (cod_art, nome, prezzo_vendita_e, prezzo_vendita_iva_e, giacenza) VALUES (?, ?, ?, ?, 0)"),
                   {i + 1, QStringLiteral("ART %1").arg(i + 1), e, ivaE});
        }
        db.commit();
    }

private slots:
    void init() { shop = std::make_unique<test::TestShop>(); }
    void cleanup() { shop.reset(); }

    void aStoppedPassIsFinishedExactlyOnce_data()
    {
        QTest::addColumn<int>("stopAfterBatches");
        QTest::addColumn<double>("oldRate");
        QTest::addColumn<double>("newRate");
        QTest::newRow("stop before the first batch") << 0 << 166.39 << 166.0;
        QTest::newRow("stop after one batch") << 1 << 166.39 << 150.5;
        QTest::newRow("stop in the middle") << 7 << 1.0 << 166.386;
        QTest::newRow("stop after the last batch") << 1000 << 166.0 << 166.39;
    }
    void aStoppedPassIsFinishedExactlyOnce()
    {
        QFETCH(int, stopAfterBatches);
        QFETCH(double, oldRate);
        QFETCH(double, newRate);
        addArticles(3000, unsigned(stopAfterBatches) + 1);
        Database &db = shop->db();
        const QVariantList e0 = column(db, "prezzo_vendita_e"), iva0 = column(db, "prezzo_vendita_iva_e");

        beginEuroPass(db, QStringLiteral("update generale set cambio_euro=%1 where cod_gen=1").arg(newRate), oldRate, newRate);
        QVERIFY(euroPassPending(db));
        QCOMPARE(db.firstField(QStringLiteral("select cambio_euro from generale")).toDouble(), newRate);
        // Articles entered after the pass began already carry prices in the new rate.
        db.executeNative(QStringLiteral("INSERT INTO magazzino (cod_art, prezzo_vendita_e, prezzo_vendita_iva_e) VALUES (9999, 1.23, 4.56)"));

        // The first run stops (as a kill would) after some batches of 100 rows.
        YieldPolicy small;
        small.rows = 100;
        int batches = 0, total = -1;
        try {
            finishEuroPass(db, [&](int t) { total = t; }, [&](int) {
                if (++batches > stopAfterBatches) throw Stop{};
            }, small);
        } catch (const Stop &) {
        }
        QCOMPARE(total, 3000);
        // A clean prefix converted, the rest untouched.
        const QVariantList e1 = column(db, "prezzo_vendita_e"), iva1 = column(db, "prezzo_vendita_iva_e");
        int converted = 0;
        while (converted < 3000 && e1[converted] == byHand(e0[converted], oldRate / newRate)
               && iva1[converted] == byHand(iva0[converted], oldRate / newRate))
            ++converted;
        for (int i = converted; i < 3000; ++i) {
            QCOMPARE(e1[i], e0[i]);
            QCOMPARE(iva1[i], iva0[i]);
        }
        QVERIFY(converted >= qMin(3000, stopAfterBatches * 100));

        // The next run (the next start) resumes where the first one stopped.
        int resumedFrom = -1;
        finishEuroPass(db, {}, [&](int done) { if (resumedFrom < 0) resumedFrom = done; }, small);
        QVERIFY(!euroPassPending(db));
        if (stopAfterBatches < 30) QVERIFY(resumedFrom >= qMin(3000, stopAfterBatches * 100));
        const QVariantList e2 = column(db, "prezzo_vendita_e"), iva2 = column(db, "prezzo_vendita_iva_e");
        for (int i = 0; i < 3000; ++i) {
            QCOMPARE(e2[i], byHand(e0[i], oldRate / newRate));
            QCOMPARE(iva2[i], byHand(iva0[i], oldRate / newRate));
        }
        QCOMPARE(e2[3000].toDouble(), 1.23);
        QCOMPARE(iva2[3000].toDouble(), 4.56);
        // Nothing left to do: a further run changes nothing.
        QCOMPARE(finishEuroPass(db), 0);
        QCOMPARE(column(db, "prezzo_vendita_e"), e2);
    }

    void aRefusedBeginningStoresNeitherRateNorPass()
    {
        addArticles(10, 3);
        Database &db = shop->db();
        QVERIFY_THROWS_EXCEPTION(DbError, beginEuroPass(db, QStringLiteral("update generale set no_such_column=1"), 166.39, 150));
        QVERIFY(!euroPassPending(db));
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.firstField(QStringLiteral("select cambio_euro from generale")).toDouble(), 166.39);
    }

    void eventsRunAtLeastEveryFewBatchesAndOutsideTransactions()
    {
        addArticles(2000, 9);
        Database &db = shop->db();
        int pauses = 0, inTransaction = 0, unsynced = 0;
        YieldPolicy p;
        p.rows = 250;
        // What the registers write in a pause must reach the disk before they are answered.
        const QString syncLevel = db.isPostgres() ? QStringLiteral("SHOW synchronous_commit") : QStringLiteral("PRAGMA synchronous");
        const QString synced = db.isPostgres() ? QStringLiteral("on") : QStringLiteral("2");
        Ricalcola_euro(db, 166.39, 166.0, {}, [&](int) {
            ++pauses;
            if (db.inTransaction()) ++inTransaction;
            QSqlQuery q = db.run(syncLevel);
            if (!q.next() || q.value(0).toString() != synced) ++unsynced;
        }, p);
        QVERIFY(pauses >= 8);
        QCOMPARE(inTransaction, 0);
        QCOMPARE(unsynced, 0);
    }
};

MERCALO_TEST_MAIN_BOTH_ENGINES(TstEuroPass)
#include "tst_euro_pass.moc"
