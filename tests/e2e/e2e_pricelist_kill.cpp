// The price-list import killed half-way, then imported again, with the real program driven through
// its menu as a user does (Qt's VNC platform, a remote-desktop client clicking and typing): the
// second import goes on after the lines the first one left in, so every article of the file is
// in exactly once, with codes in file order. A file imported to its end and imported again on
// purpose still adds its articles again.
#include "store/Database.h"
#include "support/VncClient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace mercalo;

namespace {

constexpr int kLines = 120000;   // more than two of the import's batches of 50,000 lines

QString priceListLine(int i)
{
    auto pad = [](const QString &s, int w) { return s.leftJustified(w, QLatin1Char(' '), true); };
    auto number = [](const char *s) { return QString::fromLatin1(s).rightJustified(10, QLatin1Char(' ')); };
    return pad(QStringLiteral("84%1").arg(i, 11, 10, QLatin1Char('0')), 20) + QLatin1Char(' ') + pad(QStringLiteral("UN"), 10)
           + QLatin1Char(' ') + pad(QStringLiteral("ART %1").arg(i), 20) + QLatin1Char(' ') + pad(QStringLiteral("PRODUCTOR"), 50)
           + QLatin1Char(' ') + pad(QStringLiteral("XL"), 5) + QLatin1Char(' ') + pad(QStringLiteral("ROJO"), 15) + QLatin1Char(' ')
           + number("10.50") + QLatin1Char(' ') + number("6.25") + QLatin1Char(' ') + number("12.71") + QLatin1Char(' ')
           + number("1747") + QLatin1Char(' ') + number("1040") + QLatin1Char(' ') + number("2114") + QStringLiteral(" 21");
}

// The articles, their distinct barcodes and the highest code, read beside the running program.
struct Articles {
    qint64 rows = -1, barcodes = -1, maxCode = -1;
};

Articles articlesIn(const QString &path)
{
    Articles a;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*), count(DISTINCT codbar), coalesce(max(cod_art), 0) FROM magazzino")) && q.next())
            a = {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong()};
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return a;
}

} // namespace

class E2ePriceListKill : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_shop, m_home, m_db;
    QProcess m_program;
    test::VncClient m_screen;

    // The real program on the shop folder, its screen served to our client. Its home folder holds
    // LISTINO.TXT, where the file chooser opens.
    bool startProgram()
    {
        const quint16 port = test::VncClient::freePort();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=1024x768:port=%1").arg(port));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.setStandardOutputFile(QProcess::nullDevice());
        m_program.start(QStringLiteral(MERCALO_PROGRAM), {QStringLiteral("--folder"), m_shop});
        return m_program.waitForStarted(10000) && m_screen.connectTo(port, 60000);
    }

    void stopProgram()
    {
        if (m_program.state() == QProcess::NotRunning) return;
        ::kill(pid_t(m_program.processId()), SIGKILL);
        m_program.waitForFinished(20000);
    }

    // The screen, kept where a failing run can be looked at.
    QString screenKept(const QString &name)
    {
        const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("e2e_pricelist_kill-%1.png").arg(name));
        m_screen.grab().save(path);
        return path;
    }

    // Does what a user does and waits until the screen has changed and come to rest.
    bool actAndSettle(const std::function<void()> &action, int timeoutMs = 30000)
    {
        const QImage before = m_screen.grab();
        action();
        QElapsedTimer clock;
        clock.start();
        QImage last;
        while (clock.elapsed() < timeoutMs) {
            QTest::qWait(400);
            const QImage now = m_screen.grab();
            if (!now.isNull() && now != before && now == last) return true;
            last = now;
        }
        return false;
    }

    // "Archivio", "Lectura Listin", the diskette message's OK, then the chooser's Open (it opens
    // with LISTINO.TXT chosen): from then on the import holds the program until it ends.
    void startImport()
    {
        // The main window is up once its status line is painted.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 60000 && m_screen.grab().pixel(4, 760) == qRgb(0, 0, 0)) QTest::qWait(300);
        // And has come to rest (the start's work done, every part painted).
        for (QImage last; clock.elapsed() < 90000;) {
            QTest::qWait(1000);
            const QImage now = m_screen.grab();
            if (!now.isNull() && now == last) break;
            last = now;
        }
        QVERIFY2(actAndSettle([&] { m_screen.click(38, 11); }), qPrintable(screenKept(QStringLiteral("menu"))));
        QVERIFY2(actAndSettle([&] { m_screen.key('l'); }), qPrintable(screenKept(QStringLiteral("diskette"))));
        QVERIFY2(actAndSettle([&] { m_screen.key(test::VncClient::kReturn); }), qPrintable(screenKept(QStringLiteral("chooser"))));
        m_screen.key(test::VncClient::kReturn);
    }

    // Waits until the shop holds `rows` articles (or the time is up).
    Articles waitForArticles(qint64 rows)
    {
        QElapsedTimer clock;
        clock.start();
        Articles a = articlesIn(m_db);
        while (a.rows < rows && clock.elapsed() < 240000) {
            QTest::qWait(20);
            a = articlesIn(m_db);
        }
        return a;
    }

private slots:
    void initTestCase()
    {
        m_shop = m_dir.filePath(QStringLiteral("tienda"));
        m_home = m_dir.filePath(QStringLiteral("casa"));
        QVERIFY(QDir().mkpath(m_shop) && QDir().mkpath(m_home));
        m_db = QDir(m_shop).filePath(QStringLiteral("solvara.mdb"));
        Database::create(m_db);
        auto db = Database::open(m_db);
        // No register set up (no question at the start), the file's VAT rate.
        db->executeNative(QStringLiteral("UPDATE generale SET ser1 = 0, ser2 = 0"));
        db->executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 21)"));
        db.reset();
        QFile list(QDir(m_home).filePath(QStringLiteral("LISTINO.TXT")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        QByteArray all;
        for (int i = 1; i <= kLines; ++i) all += priceListLine(i).toLatin1() + "\r\n";
        QVERIFY(list.write(all) == all.size());
    }

    void cleanup() { stopProgram(); }

    void killedHalfWayThenImportedAgainEveryArticleOnce()
    {
        // Killed once the first batch is in, while the next one is being written.
        QVERIFY(startProgram());
        startImport();
        if (QTest::currentTestFailed()) return;
        waitForArticles(1);
        stopProgram();
        const Articles killed = articlesIn(m_db);
        QVERIFY2(killed.rows > 0 && killed.rows < kLines, qPrintable(QString::number(killed.rows)));
        QCOMPARE(killed.barcodes, killed.rows);

        // Imported again: it goes on after the lines that are in.
        QVERIFY(startProgram());
        startImport();
        if (QTest::currentTestFailed()) return;
        waitForArticles(kLines);
        QTest::qWait(3000);   // anything beyond the file would show by now
        const Articles done = articlesIn(m_db);
        QCOMPARE(done.rows, qint64(kLines));
        QCOMPARE(done.barcodes, qint64(kLines));
        QCOMPARE(done.maxCode, qint64(kLines));
        stopProgram();

        // The whole file imported again on purpose: its articles once more, with new codes.
        QVERIFY(startProgram());
        startImport();
        if (QTest::currentTestFailed()) return;
        const Articles again = waitForArticles(2 * kLines);
        QCOMPARE(again.rows, qint64(2 * kLines));
        QCOMPARE(again.barcodes, qint64(kLines));
        QCOMPARE(again.maxCode, qint64(2 * kLines));
    }
};

QTEST_GUILESS_MAIN(E2ePriceListKill)
#include "e2e_pricelist_kill.moc"
