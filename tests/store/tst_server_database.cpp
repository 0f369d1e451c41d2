// A shop's database on a PostgreSQL server: created by address (from the store and from the
// command line) only in an empty database, opened only when it is ours, and every failure to
// reach it said with the address and never the password.
#include "store/Database.h"
#include "store/Schema.h"
#include "support/PgServer.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mercalo;
using test::PgServer;

namespace {

// The message of the DbError `call` throws (empty when it throws none).
template <typename F>
QString refusal(F call)
{
    try {
        call();
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}

QString withPassword(QString address, const QString &password)
{
    return address.replace(QStringLiteral("@"), QLatin1Char(':') + password + QLatin1Char('@'));
}

} // namespace

class TstServerDatabase : public QObject {
    Q_OBJECT

    PgServer &server() { return PgServer::shared(); }

private slots:
    void displayLocationLeavesThePasswordOut_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "postgresql://tienda:S3creta@192.168.1.10:5433/mercalo"
                                           << "postgresql://tienda@192.168.1.10:5433/mercalo";
        QTest::newRow("no password") << "postgresql://tienda@servidor/mercalo" << "postgresql://tienda@servidor/mercalo";
        QTest::newRow("short scheme") << "postgres://a:b@h/d" << "postgres://a@h/d";
        QTest::newRow("options kept") << "postgresql://a:b@h/d?sslmode=require" << "postgresql://a@h/d?sslmode=require";
        QTest::newRow("a file stays") << "/home/tienda/solvara.mdb" << "/home/tienda/solvara.mdb";
        QTest::newRow("not readable as an address") << "postgresql://a:b@h:puerto/d" << "postgresql://...@h:puerto/d";
    }
    void displayLocationLeavesThePasswordOut()
    {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(Database::displayLocation(location), shown);
    }

    void createdDatabaseHoldsTheShop()
    {
        const QString address = server().createDatabase();
        Database::create(address);
        auto db = Database::open(address);
        QVERIFY(db->isPostgres());
        QVERIFY(db->hasRunningTotals());
        QVERIFY(!db->path().contains(server().password()));
        QSqlQuery q = db->run(QStringLiteral("SELECT cod_gen, ser1, ser2, tipo_cassa, sottoscrta, usa_euro, reg_euro, cambio_euro, "
                                             "data_euro FROM generale"));
        QVERIFY(q.next());
        QStringList row;
        for (int i = 0; i < 9; ++i) row << q.value(i).toString();
        QCOMPARE(row.join(QLatin1Char('|')), QStringLiteral("1|-1|-1|RK40|0|1|0|166.39|2002-01-01"));
        QVERIFY(!q.next());

        // Every table of the shop, of the running totals and of our own, and each with a key the
        // result sets can address its rows by.
        QStringList tables = schema::tableNames();
        tables << QStringLiteral("pendenti_scritti") << QStringLiteral("totali_generali") << QStringLiteral("totali_giorno")
               << QStringLiteral("totali_articolo_mese") << QStringLiteral("ricalcolo_euro") << QStringLiteral("importazione_listino")
               << QLatin1String(schema::postgresMarkTable);
        QSqlQuery keys = db->run(QStringLiteral(
            "SELECT c.relname, EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary) "
            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND c.relkind = 'r' "
            "ORDER BY 1"));
        QStringList found;
        while (keys.next()) {
            found << keys.value(0).toString();
            QVERIFY2(keys.value(1).toBool(), qPrintable(keys.value(0).toString() + QStringLiteral(" has no key")));
        }
        tables.sort();
        QCOMPARE(found, tables);

        // The same indexes as the SQLite file (a few samples of each kind).
        QSqlQuery idx = db->run(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"));
        QStringList indexes;
        while (idx.next()) indexes << idx.value(0).toString();
        for (const char *name : {"magazzino_codbar", "scontrino_ticket", "scontrino_da_scaricare", "new_fattura_year", "acquisti_article"})
            QVERIFY2(indexes.contains(QLatin1String(name)), name);

        // A second creation writes nothing over the shop.
        const QString again = refusal([&] { Database::create(address); });
        QVERIFY2(again.contains(QLatin1String("no se sobrescribe")), qPrintable(again));
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from generale")).toInt(), 1);
    }

    void createOnlyIntoAnEmptyDatabase()
    {
        const QString address = server().createDatabase();
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("other"));
            other.setHostName(QStringLiteral("127.0.0.1"));
            other.setPort(server().port());
            other.setUserName(server().user());
            other.setPassword(server().password());
            other.setDatabaseName(address.section(QLatin1Char('/'), -1));
            QVERIFY2(other.open(), qPrintable(other.lastError().text()));
            QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE contabilidad (x integer)")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        const QString why = refusal([&] { Database::create(address); });
        QVERIFY2(why.contains(QLatin1String("ya tiene tablas")), qPrintable(why));
        QVERIFY(!why.contains(server().password()));
        // Nothing of ours was left in it, and it is still not a shop.
        const QString notOurs = refusal([&] { Database::open(address); });
        QVERIFY2(notOurs.contains(QLatin1String("no es una base de datos de Mercalo")), qPrintable(notOurs));
    }

    void anEmptyDatabaseIsNotOpenedAsAShop()
    {
        const QString address = server().createDatabase();
        const QString why = refusal([&] { Database::open(address); });
        QVERIFY2(why.contains(QLatin1String("no es una base de datos de Mercalo")), qPrintable(why));
        QVERIFY2(why.contains(QLatin1String("--create-database")), qPrintable(why));
        QVERIFY(!why.contains(server().password()));
    }

    // A wrong password, an unknown database, a server that is not there: the address is named,
    // the password never.
    void unreachableDatabasesAreSaidWithoutThePassword_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("wrong password") << "password";
        QTest::newRow("no such database") << "database";
        QTest::newRow("nobody listening") << "port";
        QTest::newRow("not an address") << "address";
    }
    void unreachableDatabasesAreSaidWithoutThePassword()
    {
        QFETCH(QString, what);
        const QString secret = QStringLiteral("Nunca-Se-Muestra-42");
        QString bare = server().address(QStringLiteral("mercalo_1"), false);
        if (what == QLatin1String("database")) bare = server().address(QStringLiteral("no_existe"), false);
        if (what == QLatin1String("port")) {
            const int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof a;
            QVERIFY(::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0);
            QVERIFY(::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0);
            const int port = ntohs(a.sin_port);
            ::close(s);
            bare.replace(QStringLiteral(":%1/").arg(server().port()), QStringLiteral(":%1/").arg(port));
        }
        QString address = withPassword(bare, secret);
        if (what == QLatin1String("database")) address = withPassword(bare, server().password());
        if (what == QLatin1String("address")) {
            address = QStringLiteral("postgresql://%1:%2@127.0.0.1:%3").arg(server().user(), secret).arg(server().port());
            bare = QStringLiteral("postgresql://%1@127.0.0.1:%2").arg(server().user()).arg(server().port());
        }
        for (const QString &why : {refusal([&] { Database::open(address); }), refusal([&] { Database::create(address); })}) {
            QVERIFY2(!why.isEmpty(), "no refusal");
            QVERIFY2(why.contains(bare), qPrintable(why));
            QVERIFY2(!why.contains(secret) && !why.contains(server().password()), qPrintable(why));
        }
    }

    void thePasswordMayComeFromPgpass()
    {
        const QString address = server().createDatabase();
        Database::create(address);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pgpass"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(server().port()).arg(server().user(), server().password()).toUtf8());
        f.close();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", QFile::encodeName(file));
        const QString bare = server().address(address.section(QLatin1Char('/'), -1), false);
        std::unique_ptr<Database> db;
        const QString why = refusal([&] { db = Database::open(bare); });
        qunsetenv("PGPASSFILE");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(db->firstField(QStringLiteral("select tipo_cassa from generale where cod_gen=1")).toString(), QStringLiteral("RK40"));
    }

    // A write the server could not take because the connection went away can be tried again
    // (the register link then keeps the sale line); a statement the server refuses cannot.
    void aLostConnectionIsTransient()
    {
        const QString address = server().createDatabase();
        Database::create(address);
        auto db = Database::open(address);
        auto failure = [&](const QString &statement) -> std::optional<DbError> {
            try {
                db->execute(statement);
            } catch (const DbError &e) {
                return e;
            }
            return std::nullopt;
        };
        const auto refused = failure(QStringLiteral("insert into aliquote (cod_aliquota, no_such_column) values (1, 2)"));
        QVERIFY(refused);
        QVERIFY2(!refused->isTransient(), qPrintable(refused->text()));

        const qint64 pid = db->firstField(QStringLiteral("select pg_backend_pid()")).toLongLong();
        auto other = Database::open(address);
        QVERIFY(other->firstField(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)).toBool());
        const auto lost = failure(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        QVERIFY(lost);
        QVERIFY2(lost->isTransient(), qPrintable(lost->text()));
        QVERIFY(!lost->text().contains(server().password()));

        // The connection comes back by itself, with its prepared statements made again.
        QTRY_VERIFY_WITH_TIMEOUT(db->serverReachable(), 5000);
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        QCOMPARE(db->firstField(QStringLiteral("select sum(iva) from aliquote")).toInt(), 31);

        // A server that takes no connection is out of reach until it takes them again.
        const QString name = db->firstField(QStringLiteral("select current_database()")).toString();
        other.reset();
        server().shutOut(name, true);
        QVERIFY(!db->serverReachable());
        QVERIFY(!db->serverReachable());   // asked again at once: no new attempt, no wait
        server().shutOut(name, false);
        QTRY_VERIFY_WITH_TIMEOUT(db->serverReachable(), 10000);
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from aliquote")).toInt(), 2);
    }

    // A server that hangs (its processes stopped) answers nothing, with its connections open: a
    // call inside a bound ends at its deadline as one that may be tried again, asking whether the
    // server answers never waits long, and once the server goes on the connection comes back. A
    // transaction whose deadline passed before its commit is undone by the server.
    void aFrozenServerHoldsNoCallPastItsBound()
    {
        const QString address = server().createDatabase();
        Database::create(address);
        auto db = Database::open(address);
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        struct Thaw { ~Thaw() { PgServer::shared().freeze(false); } } thaw;

        server().freeze(true);
        QElapsedTimer clock;
        clock.start();
        std::optional<DbError> cut;
        {
            Database::Bound bound(*db, QDeadlineTimer(300));
            try {
                db->firstField(QStringLiteral("select count(*) from aliquote"));
            } catch (const DbError &e) {
                cut = e;
            }
        }
        QVERIFY(cut);
        QVERIFY(cut->isDeadline());
        QVERIFY(cut->isTransient());
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        for (int i = 0; i < 3; ++i) {
            clock.restart();
            QVERIFY(!db->serverReachable());
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        }
        server().freeze(false);
        QTRY_VERIFY_WITH_TIMEOUT(db->serverReachable(), 15000);
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from aliquote")).toInt(), 1);

        // Begun and written while the server answered; the commit's deadline passes while it hangs.
        db->beginTransaction();
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 10)"));
        server().freeze(true);
        {
            Database::Bound bound(*db, QDeadlineTimer(0));
            QVERIFY(refusal([&] { db->commit(); }).size() > 0);
        }
        server().freeze(false);
        QTRY_VERIFY_WITH_TIMEOUT(db->serverReachable(), 15000);
        auto other = Database::open(address);
        QCOMPARE(other->firstField(QStringLiteral("select count(*) from aliquote")).toInt(), 1);
    }

    // A read view sees the shop as it was when it opened, whatever is written meanwhile.
    void aReadViewHoldsItsMoment()
    {
        const QString address = server().createDatabase();
        Database::create(address);
        auto db = Database::open(address);
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        auto view = db->openReadView();
        db->execute(QStringLiteral("update aliquote set iva=10 where cod_aliquota=1"));
        db->execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 4)"));
        auto rs = view->openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->field("iva").toDouble(), 21.0);
        QVERIFY(!view->path().contains(server().password()));
        view.reset();
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from aliquote")).toInt(), 2);
    }

    // The command line: --create-database with an address, and a start on a wrong password.
    void commandLine()
    {
        const QString bin = qEnvironmentVariable("MERCALO_BIN");
        QVERIFY2(!bin.isEmpty(), "MERCALO_BIN not set");
        const QString address = server().createDatabase();
        QProcess create;
        create.start(bin, {QStringLiteral("--create-database"), address});
        QVERIFY(create.waitForFinished(30000));
        const QString said = QString::fromUtf8(create.readAllStandardOutput() + create.readAllStandardError());
        QVERIFY2(create.exitCode() == 0, qPrintable(said));
        QVERIFY2(!said.contains(server().password()), qPrintable(said));
        QVERIFY2(said.contains(Database::displayLocation(address)), qPrintable(said));
        QCOMPARE(Database::open(address)->firstField(QStringLiteral("select count(*) from generale")).toInt(), 1);

        QProcess again;
        again.start(bin, {QStringLiteral("--create-database"), address});
        QVERIFY(again.waitForFinished(30000));
        QVERIFY(again.exitCode() != 0);
        QVERIFY(QString::fromUtf8(again.readAllStandardError()).contains(QStringLiteral("no se sobrescribe")));

        // The start names the address and stops; the password given stays unsaid. (The same
        // text is shown in a message box, which waits for its OK: the program is ended here.)
        QTemporaryDir folder;
        const QString secret = QStringLiteral("Clave-Equivocada-7");
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MERCALO_DATABASE"), withPassword(server().address(address.section(QLatin1Char('/'), -1), false), secret));
        start.setProcessEnvironment(env);
        start.start(bin, {QStringLiteral("--folder"), folder.path()});
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += start.readAllStandardError()).contains("No se puede conectar"), 30000);
        start.kill();
        start.waitForFinished(10000);
        const QString text = QString::fromUtf8(err);
        QVERIFY2(text.contains(Database::displayLocation(address)), qPrintable(text));
        QVERIFY2(!text.contains(secret), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TstServerDatabase)
#include "tst_server_database.moc"
