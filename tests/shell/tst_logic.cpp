// The help panel's walk, the register setup and the shop folder, without windows.
#include "shell/HelpTicker.h"
#include "shell/Setup.h"
#include "shell/ShopFolder.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;

// Each test builds its own HelpTicker or TestShop, so no state is carried from one test to the
// next.
class LogicTest : public QObject {
    Q_OBJECT

private slots:
    void helpTextRule_data()
    {
        QTest::addColumn<int>("shownLength");
        QTest::addColumn<bool>("follows");
        // The limit is 60: a shown text of 61 characters or more is replaced by the next help
        // line, and one of 60 or fewer is kept.
        QTest::newRow("60 characters stay") << 60 << false;
        QTest::newRow("61 characters follow") << 61 << true;
        QTest::newRow("short stays") << 10 << false;
        QTest::newRow("welcome text follows") << 200 << true;
    }
    void helpTextRule()
    {
        QFETCH(int, shownLength);
        QFETCH(bool, follows);
        HelpTicker t;
        // The loaded text is shownLength copies of 'x', so only its length decides the outcome.
        t.load(QString(shownLength, QLatin1Char('x')));
        const QString next = QStringLiteral("Aqui tu puedes introducir los articulos en almacen.");
        const bool changed = t.tick(next);
        QCOMPARE(changed, follows);
        QCOMPARE(t.text(), follows ? next : QString(shownLength, QLatin1Char('x')));
        // Once short, the text stays, whatever the help line becomes.
        t.tick(QStringLiteral("Aqui tu puedes introducir los nombres y direcciones por de los clientes."));
        // The replacement line has 51 characters, under the limit, so it also stays once shown and
        // the second tick changes nothing in either row.
        QCOMPARE(t.text(), follows ? next : QString(shownLength, QLatin1Char('x')));
    }

    void helpPicturesCycle()
    {
        HelpTicker t;
        t.load(QStringLiteral("corto"));
        // Right after load, both the shown picture and the picture number start at 1.
        QCOMPARE(t.shownPicture(), 1);
        QCOMPARE(t.pictureNumber(), 1);
        // Changes on tick 5, then every fourth tick: 5, 9, 13, 17, 21, 25.
        QList<int> changesAt;
        QList<int> shown;
        int last = t.pictureNumber();
        for (int i = 1; i <= 25; ++i) {
            // An empty help line makes each tick only advance the counters.
            t.tick(QString());
            if (t.pictureNumber() != last) {
                changesAt << i;
                shown << t.shownPicture();
                last = t.pictureNumber();
            }
        }
        QCOMPARE(changesAt, (QList<int>{5, 9, 13, 17, 21, 25}));
        // The shown picture runs 1 to 5 and then wraps back to 1 on its sixth change.
        QCOMPARE(shown, (QList<int>{1, 2, 3, 4, 5, 1}));
        // Tick 25 is a change tick, and the counter reads 1 right after it.
        QCOMPARE(t.tickCounter(), 1);
    }

    void helpCaretWalks()
    {
        HelpTicker t;
        // With four characters the caret reaches 3 and then returns to 1, so position 4 is never
        // reported.
        t.load(QStringLiteral("abcd"));
        QList<int> carets;
        for (int i = 0; i < 6; ++i) {
            t.tick(QString());
            carets << t.caret();
        }
        // One on each tick; at the end of the text back to position 1.
        QCOMPARE(carets, (QList<int>{1, 2, 3, 1, 2, 3}));
    }

    void setupStores_data()
    {
        // Port numbers are 0 for none and 1 to 4 for Com 1 to Com 4.
        QTest::addColumn<int>("pa");
        QTest::addColumn<int>("pb");
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("ser1");
        QTest::addColumn<int>("ser2");
        QTest::addColumn<QString>("model");
        QTest::newRow("A on Com 1, B none") << 1 << 0 << true << true << 1 << 0 << QStringLiteral("RK40");
        // Giving both registers the same port is refused, so ser1 and ser2 keep the -1 already in
        // the test shop while tipo_cassa is still written.
        QTest::newRow("both on Com 2") << 2 << 2 << false << false << -1 << -1 << QStringLiteral("RK40");
        QTest::newRow("both none") << 0 << 0 << false << true << 0 << 0 << QStringLiteral("RK80");
        QTest::newRow("A none, B on Com 3") << 0 << 3 << true << true << 0 << 3 << QStringLiteral("RK40");
        QTest::newRow("Com 4 and Com 1") << 4 << 1 << false << true << 4 << 1 << QStringLiteral("RK80");
    }
    void setupStores()
    {
        QFETCH(int, pa);
        QFETCH(int, pb);
        QFETCH(bool, rk40);
        QFETCH(bool, stored);
        QFETCH(int, ser1);
        QFETCH(int, ser2);
        QFETCH(QString, model);
        TestShop shop;
        // Starting the context ports at -1 and the model flag at the opposite value lets each
        // check see whether storeSetup really changed them.
        shop.ctx.Porta_cassa_a = -1;
        shop.ctx.Porta_cassa_b = -1;
        shop.ctx.Cassa_rk40 = !rk40;
        const SetupResult r = storeSetup(shop.ctx, pa, pb, rk40);
        QCOMPARE(r == SetupResult::Stored, stored);
        // The model flag changes at once, even when the ports are refused.
        QCOMPARE(shop.ctx.Cassa_rk40, rk40);
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser1 from generale where cod_gen=1")))), ser1);
        QCOMPARE(int(Regional::toNumber(shop.value(QStringLiteral("select ser2 from generale where cod_gen=1")))), ser2);
        QCOMPARE(shop.value(QStringLiteral("select tipo_cassa from generale where cod_gen=1")).toString(), model);
        // The context ports take the new numbers only when the setup was stored; after a refusal
        // they stay at -1.
        QCOMPARE(shop.ctx.Porta_cassa_a, stored ? ser1 : -1);
        QCOMPARE(shop.ctx.Porta_cassa_b, stored ? ser2 : -1);
    }

    void storedModel_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << QStringLiteral("RK40") << true;
        // A trailing blank in the stored model still counts as RK40, while an empty value counts
        // as not RK40.
        QTest::newRow("RK40 trailing blank") << QStringLiteral("RK40 ") << true;
        QTest::newRow("RK80") << QStringLiteral("RK80") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void storedModel()
    {
        QFETCH(QString, stored);
        QFETCH(bool, rk40);
        TestShop shop;
        // The value goes into the SQL as text, so an empty QString gives tipo_cassa=''.
        shop.exec(QStringLiteral("update generale set tipo_cassa='%1' where cod_gen=1").arg(stored));
        QCOMPARE(storedModelIsRk40(shop.ctx), rk40);
    }

    void portEntriesCarryTheirNumbers()
    {
        // Each entry's index equals its port number, with index 0 meaning no register.
        QCOMPARE(portEntries(), (QStringList{QStringLiteral("No presente"), QStringLiteral("Com 1"), QStringLiteral("Com 2"),
                                             QStringLiteral("Com 3"), QStringLiteral("Com 4")}));
    }

    void shopFolderFilledOnceNeverOverwritten()
    {
        // Both folders are temporary and are deleted when the test ends.
        QTemporaryDir source, shop;
        QDir(source.path()).mkpath(QStringLiteral("icone"));
        auto write = [](const QString &path, const QByteArray &data) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(data);
        };
        write(source.filePath(QStringLiteral("about.txt")), "nuevo");
        write(source.filePath(QStringLiteral("icone/welcome.gif")), "GIF89a");
        write(shop.filePath(QStringLiteral("about.txt")), "del cliente");
        // fillShopFolder copies only the files missing from the shop and returns their paths
        // relative to the source, so the customer's about.txt is left alone.
        QCOMPARE(fillShopFolder(shop.path(), source.path()), QStringList{QStringLiteral("icone/welcome.gif")});
        QFile kept(shop.filePath(QStringLiteral("about.txt")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("del cliente"));
        // A second fill finds nothing missing and returns an empty list.
        QVERIFY(fillShopFolder(shop.path(), source.path()).isEmpty());

        // ensureShopDatabase returns true when it creates solvara.mdb and false when the file
        // already exists.
        QVERIFY(ensureShopDatabase(shop.path()));
        QVERIFY(QFileInfo::exists(shop.filePath(QStringLiteral("solvara.mdb"))));
        QVERIFY(!ensureShopDatabase(shop.path()));
    }
};

// The tests run without a GUI application object, as none of them opens a window.
QTEST_GUILESS_MAIN(LogicTest)
#include "tst_logic.moc"
