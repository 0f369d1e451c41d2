// The euro re-computation survives a kill at any moment. On the generator's shop of 100,000
// articles a new rate is stored together with the beginning of its pass, as the "Pesetas y
// Euro" window does; then the real program is started (it finishes an unfinished pass at
// start, with the registers on pseudo-terminals) and killed at random moments, again and
// again. After every kill the file holds the new rate and a clean prefix of articles
// converted; after the last start every article's euro prices are those of one exact
// conversion from the old ones, to the last digit, and nothing else changed.
//   MERCALO_EURO_KILLS=N runs N kills (default 10).
#include "settings/Euro.h"
#include "store/Database.h"
#include "store/Regional.h"
#include "support/PtyPair.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cmath>
#include <map>

using namespace mercalo;

namespace {

struct Prices {
    QVariant e, ivaE;
    bool operator==(const Prices &o) const
    {
        auto same = [](const QVariant &a, const QVariant &b) {
            if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
            return a.typeId() == b.typeId() ? a == b : false;
        };
        return same(e, o.e) && same(ivaE, o.ivaE);
    }
};

std::map<qint64, Prices> readPrices(Database &db)
{
    std::map<qint64, Prices> m;
    QSqlQuery q = db.run(QStringLiteral("SELECT rowid, prezzo_vendita_e, prezzo_vendita_iva_e FROM magazzino"));
    while (q.next()) m[q.value(0).toLongLong()] = Prices{q.value(1), q.value(2)};
    return m;
}

// One price converted as the shop has always done it: old / new rate times the price, rounded
// half away from zero to two decimals; no price stays none.
QVariant converted(const QVariant &price, double factor)
{
    if (price.isNull()) return price;
    return Regional::roundHalfAway(factor * price.toDouble(), 2);
}

} // namespace

class E2eEuroKill : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty()) QSKIP("socat is not installed");
    }

    void killedAtAnyMomentEveryPriceIsConvertedOnce()
    {
        QTemporaryDir shop;
        QProcess gen;
        gen.setProcessChannelMode(QProcess::MergedChannels);
        gen.start(QStringLiteral(MERCALO_GENERATOR),
                  {shop.path(), QStringLiteral("--articles"), QStringLiteral("100000"), QStringLiteral("--customers"),
                   QStringLiteral("20"), QStringLiteral("--suppliers"), QStringLiteral("10"), QStringLiteral("--sales"),
                   QStringLiteral("2000"), QStringLiteral("--loads"), QStringLiteral("200"), QStringLiteral("--invoices"),
                   QStringLiteral("5"), QStringLiteral("--ddt"), QStringLiteral("5"), QStringLiteral("--today"),
                   QStringLiteral("13/12/2026")});
        QVERIFY(gen.waitForFinished(300000));
        QVERIFY2(gen.exitCode() == 0, gen.readAll().constData());
        const QString dbPath = QDir(shop.path()).filePath(QStringLiteral("solvara.mdb"));

        const double oldRate = 166.39, newRate = 152.37;
        std::map<qint64, Prices> before, expected;
        {
            auto db = Database::open(dbPath);
            // Both registers set up (on pseudo-terminals below); nothing below its safety stock,
            // so the start asks no question; a few prices without a value.
            db->executeNative(QStringLiteral("UPDATE generale SET ser1 = 1, ser2 = 2, cambio_euro = 166.39, usa_euro = 1, "
                                             "data_euro = '2002-01-01'"));
            db->executeNative(QStringLiteral("UPDATE magazzino SET sottoscorta = 0"));
            db->executeNative(QStringLiteral("UPDATE magazzino SET prezzo_vendita_e = NULL WHERE cod_art % 997 = 0"));
            before = readPrices(*db);
            QCOMPARE(int(before.size()), 100000);
            for (const auto &[id, p] : before)
                expected[id] = Prices{converted(p.e, oldRate / newRate), converted(p.ivaE, oldRate / newRate)};
            // The window's Ok: the rate and the beginning of the pass, in one transaction.
            settings::beginEuroPass(*db, settings::euroUpdateStatement(QStringLiteral("01/01/2002"), newRate, {true, false}),
                                    oldRate, newRate);
            QVERIFY(settings::euroPassPending(*db));
        }

        test::PtyPair pairA, pairB;
        QVERIFY(pairA.start());
        QVERIFY(pairB.start());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        auto startProgram = [&](QProcess &p) {
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), shop.path(), QStringLiteral("--com1"),
                                                      pairA.pc, QStringLiteral("--com2"), pairB.pc});
            return p.waitForStarted(10000);
        };

        // The state after a stop: the new rate stored, articles up to the pass's mark converted,
        // the rest as they were; the file whole.
        auto checkAfterStop = [&](int kill, int &convertedRows) {
            auto db = Database::open(dbPath);
            QSqlQuery ok = db->run(QStringLiteral("PRAGMA integrity_check"));
            QVERIFY(ok.next());
            QCOMPARE(ok.value(0).toString(), QStringLiteral("ok"));
            QSqlQuery rate = db->run(QStringLiteral("SELECT cambio_euro FROM generale WHERE cod_gen = 1"));
            QVERIFY(rate.next());
            QCOMPARE(rate.value(0).toDouble(), newRate);
            QSqlQuery mark = db->run(QStringLiteral("SELECT fatto_fino_a FROM ricalcolo_euro"));
            const qint64 upTo = mark.next() ? mark.value(0).toLongLong() : std::numeric_limits<qint64>::max();
            const auto now = readPrices(*db);
            convertedRows = 0;
            for (const auto &[id, p] : now) {
                const bool done = id <= upTo;
                convertedRows += done;
                QVERIFY2(p == (done ? expected.at(id) : before.at(id)),
                         qPrintable(QStringLiteral("after kill %1, article row %2 is in neither state").arg(kill).arg(id)));
            }
        };

        const int kills = qEnvironmentVariableIntValue("MERCALO_EURO_KILLS") > 0 ? qEnvironmentVariableIntValue("MERCALO_EURO_KILLS") : 10;
        QRandomGenerator rng(QRandomGenerator::global()->generate());
        int lastConverted = 0, midPass = 0, killed = 0;
        // How far the pass has come, read beside the program as any other reader would.
        QSqlDatabase watcher = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("watcher"));
        watcher.setDatabaseName(dbPath);
        QVERIFY(watcher.open());
        auto mark = [&watcher]() -> qint64 {
            QSqlQuery q(watcher);
            if (!q.exec(QStringLiteral("SELECT fatto_fino_a FROM ricalcolo_euro"))) return -2;   // busy: ask again
            return q.next() ? q.value(0).toLongLong() : -1;                                       // -1: finished
        };
        for (int k = 0; k < kills; ++k) {
            QProcess program;
            QVERIFY(startProgram(program));
            if (k % 4 == 0) {
                // Somewhere in the start, before or as the pass takes up again.
                QTest::qWait(int(rng.bounded(0, 3000)));
            } else {
                // Once the pass has moved on, a moment later: anywhere between two batches or in one.
                const qint64 from = mark();
                QElapsedTimer t;
                t.start();
                qint64 m = from;
                while ((m == from || m == -2) && t.elapsed() < 60000) {
                    QTest::qWait(5);
                    m = mark();
                }
                QTest::qWait(int(rng.bounded(0, 120)));
            }
            ::kill(pid_t(program.processId()), SIGKILL);
            ++killed;
            QVERIFY(program.waitForFinished(10000));
            int n = 0;
            checkAfterStop(k + 1, n);
            if (QTest::currentTestFailed()) return;
            QVERIFY(n >= lastConverted);   // never converted twice, never undone
            if (n > lastConverted && n < 100000) ++midPass;
            lastConverted = n;
            if (n == 100000) break;
            // Undo nothing: the next start goes on from the mark.
        }
        qInfo("kills: %d, %d of them in the middle of a pass; %d articles converted before the last start", killed, midPass,
              lastConverted);

        watcher.close();
        watcher = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("watcher"));

        // The last start finishes the pass.
        QProcess program;
        QVERIFY(startProgram(program));
        QElapsedTimer waited;
        waited.start();
        bool pending = true;
        while (pending && waited.elapsed() < 120000) {
            QTest::qWait(300);
            auto db = Database::open(dbPath);
            pending = settings::euroPassPending(*db);
        }
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
        QVERIFY(!pending);
        int n = 0;
        checkAfterStop(kills + 1, n);
        QCOMPARE(n, 100000);
    }
};

QTEST_GUILESS_MAIN(E2eEuroKill)
#include "e2e_euro_kill.moc"
