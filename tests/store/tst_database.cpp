// Creating, opening and refusing database files; errors; outside text in statements.
#include "store/BackgroundCheckpoints.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Schema.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace mercalo;

class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    // The keys of a table's rows, read straight from the engine: every row, in the order asked.
    void readKeysReadsEveryRow()
    {
        // Multiples of 3 are prepended, so expected runs 300, 297, ..., 3: 100 keys in descending
        // order. The test expects rowid i for cod_art i, which requires the table to start empty
        // with rows inserted in order.
        test::TestShop shop;
        shop.db().beginTransaction();
        QVector<qint64> expected;
        for (int i = 1; i <= 300; ++i) {
            shop.db().executeNative(QStringLiteral("INSERT INTO magazzino (cod_art) VALUES (?)"), {i});
            if (i % 3 == 0) expected.prepend(i);
        }
        shop.db().commit();
        QCOMPARE(shop.db().readKeys(QStringLiteral("SELECT rowid FROM magazzino WHERE cod_art % 3 = 0 ORDER BY rowid DESC")), expected);
        // A query that matches nothing gives an empty vector, not an error.
        QVERIFY(shop.db().readKeys(QStringLiteral("SELECT rowid FROM magazzino WHERE 0")).isEmpty());
        // An engine error is thrown as DbError rather than returned as an empty result.
        QVERIFY_THROWS_EXCEPTION(DbError, shop.db().readKeys(QStringLiteral("SELECT rowid FROM no_such_table")));
    }

    // A long run of writes with the log copied into the file by a thread of its own: every row
    // is there afterwards, the copies ran meanwhile, and once the run is over the connection
    // keeps its log short by itself again.
    void logCopiedBesideALongRunOfWrites()
    {
        test::TestShop shop;
        Database &db = shop.db();
        const QString text(1000, QLatin1Char('x'));   // four rows to a page
        int written = 0;
        // Commits count rows in one transaction. cod_art continues from written, so written ends
        // as the total row count.
        auto commitRows = [&](int count) {
            db.beginTransaction();
            for (int i = 0; i < count; ++i)
                db.executeNative(QStringLiteral("INSERT INTO magazzino (cod_art, descrizione) VALUES (?, ?)"), {++written, text});
            db.commit();
        };
        const QString log = db.path() + QStringLiteral("-wal");
        qint64 logAtEnd = 0;
        {
            // Background checkpointing lasts only as long as this object, which is destroyed at
            // the closing brace.
            BackgroundCheckpoints checkpoints(db);
            QVERIFY(checkpoints.active());
            for (int i = 0; i < 20; ++i) commitRows(100);   // some 500 pages of log
            // Polls until at least one checkpoint has run, within QTRY_VERIFY's default timeout.
            QTRY_VERIFY(checkpoints.checkpointsRun() > 0);
            // The log size is taken before the background checkpoints stop, as the baseline for
            // the later check.
            logAtEnd = QFileInfo(log).size();
        }
        for (int i = 0; i < 200; ++i) commitRows(100);      // 5,000 pages more
        // After the background object is gone, 20000 more rows must not grow the log beyond the
        // larger of logAtEnd and 1300 × 4096 = 5,324,800 bytes.
        QVERIFY2(QFileInfo(log).size() <= std::max<qint64>(logAtEnd, 1300 * 4096),
                 qPrintable(QStringLiteral("log of %1 bytes").arg(QFileInfo(log).size())));

        // A separate plain Qt connection reads the file, so the counts are what any other reader
        // sees. It must see 2000 + 20000 = 22000 rows and 22,000,000 characters of descrizione.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(db.path());
        QVERIFY(other.open());
        {
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("SELECT count(*), sum(length(descrizione)) FROM magazzino")) && q.next());
            QCOMPARE(q.value(0).toInt(), written);
            QCOMPARE(q.value(1).toLongLong(), qint64(written) * text.size());
        }
        other.close();
        // The handle is emptied before removeDatabase so that no QSqlDatabase still refers to the
        // named connection.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    }

    void createdDatabaseReadsBackInSqlite3()
    {
        // Path of the built program, taken from the environment. Without it the test cannot run
        // and fails at once.
        const QString bin = qEnvironmentVariable("MERCALO_BIN");
        QVERIFY2(!bin.isEmpty(), "MERCALO_BIN not set");
        QTemporaryDir dir;
        QProcess p;
        // The program creates a new database in the temporary folder. Each process gets at most 20
        // seconds to finish.
        p.start(bin, {QStringLiteral("--create-database"), dir.path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);

        QProcess q;
        q.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("solvara.mdb")),
                                            QStringLiteral("select cod_gen, ser1, ser2, tipo_cassa, sottoscrta, usa_euro, reg_euro, cambio_euro, data_euro from generale")});
        QVERIFY(q.waitForFinished(20000));
        // The sqlite3 tool prints the row with fields separated by '|'. The whole line must match
        // exactly.
        QCOMPARE(QString::fromUtf8(q.readAllStandardOutput()).trimmed(),
                 QStringLiteral("1|-1|-1|RK40|0.0|1|0|166.39|2002-01-01"));

        QProcess t;
        t.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("solvara.mdb")),
                                            QStringLiteral("select count(*) from sqlite_master where type='table'")});
        QVERIFY(t.waitForFinished(20000));
        // The shop's eleven tables, the record of the sales journal written, the three of
        // running totals, the euro pass's and the price-list import's progress rows.
        QCOMPARE(QString::fromUtf8(t.readAllStandardOutput()).trimmed(), QStringLiteral("17"));

        // A second creation refuses to overwrite and fails.
        QProcess again;
        // Run again on the same folder, creation must exit non-zero and explain on standard error
        // that it does not overwrite.
        again.start(bin, {QStringLiteral("--create-database"), dir.path()});
        QVERIFY(again.waitForFinished(20000));
        QVERIFY(again.exitCode() != 0);
        QVERIFY(QString::fromUtf8(again.readAllStandardError()).contains(QStringLiteral("no se sobrescribe")));
    }

    void foreignFilesAreRefusedAndLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The explicit length of 20 keeps the NUL bytes in the literal, which would otherwise end
        // it at the first NUL. It is followed by 2000 filler bytes.
        QTest::newRow("another program's database") << QByteArray("\x00\x01\x00\x00Standard DB 4.0\x00", 20) + QByteArray(2000, 'x');
        QTest::newRow("text file") << QByteArray("nome;prezzo\nPAN;100\n");
        QTest::newRow("empty") << QByteArray();
    }
    // Whatever the content, including an empty file, open must throw DbError and leave the file's
    // bytes exactly as written.
    void foreignFilesAreRefusedAndLeftAlone()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("solvara.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QVERIFY_THROWS_EXCEPTION(DbError, Database::open(path));
        QFile r(path);
        QVERIFY(r.open(QIODevice::ReadOnly));
        QCOMPARE(r.readAll(), content);
    }

    void sqliteFileNotOursIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("other.db"));
        QProcess q;
        // The sqlite3 tool makes a genuine SQLite file with a table of its own, so the refusal
        // must come from the contents, not from an unreadable format.
        q.start(QStringLiteral("sqlite3"), {path, QStringLiteral("create table t(x)")});
        QVERIFY(q.waitForFinished(20000));
        try {
            Database::open(path);
            QFAIL("opened a database that is not ours");
        } catch (const DbError &e) {
            QVERIFY(e.text().contains(QStringLiteral("no es una base de datos de Mercalo")));
        }
    }

    // A file of the previous version gets the columns this one adds at its first opening, and
    // keeps its rows; the register link can then record the price it told the register.
    void olderFileIsBroughtUpToDate()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("solvara.mdb"));
        // A fresh current file is first stripped back to what the older version had.
        Database::create(path);
        {
            auto db = Database::open(path);
            // What the first version's files lack.
            db->executeNative(QStringLiteral("DROP INDEX scontrino_da_scaricare"));
            db->executeNative(QStringLiteral("DROP TABLE pendenti_scritti"));
            db->executeNative(QStringLiteral("DROP TRIGGER scontrino_da_scaricare_insert_bool"));
            db->executeNative(QStringLiteral("DROP TRIGGER scontrino_da_scaricare_update_bool"));
            db->executeNative(QStringLiteral("ALTER TABLE scontrino DROP COLUMN da_scaricare"));
            db->executeNative(QStringLiteral("ALTER TABLE scontrino DROP COLUMN prezzo_ivato"));
            db->executeNative(QStringLiteral("ALTER TABLE scontrino DROP COLUMN prezzo_ivato_e"));
            // user_version 1 marks the file as the older schema, which the next open must upgrade.
            db->executeNative(QStringLiteral("PRAGMA user_version = 1"));
            db->execute(QStringLiteral("insert into scontrino (id_sco, cod_sco, flag_reg, quanti) values (1, 1, 'A', 2)"));
            db->close();
        }
        auto db = Database::open(path);
        // After the open, the file reports the current schema::schemaVersion.
        QCOMPARE(db->firstField(QStringLiteral("PRAGMA user_version")).toInt(), schema::schemaVersion);
        db->execute(QStringLiteral("update scontrino set prezzo_ivato_e=1.08 where id_sco=1"));
        QCOMPARE(db->firstField(QStringLiteral("select prezzo_ivato_e from scontrino where quanti=2")).toDouble(), 1.08);
        // The line of the older file counts as taken off stock already.
        QCOMPARE(db->firstField(QStringLiteral("select da_scaricare from scontrino where quanti=2")).toInt(), 0);
        // Opened again, nothing more is done.
        db->close();
        // The current version has no upgrade statements, so a further open has nothing to apply.
        QVERIFY(schema::upgradeStatements(schema::schemaVersion).isEmpty());
        auto again = Database::open(path);
        QCOMPARE(again->firstField(QStringLiteral("select count(*) from scontrino")).toInt(), 1);
    }

    // A file of ours cut short (a copy that stopped, a full disk) is said to be damaged, not
    // foreign, and is left as it is.
    void damagedFileOfOursIsSaidSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("solvara.mdb"));
        Database::create(path);
        {
            auto db = Database::open(path);
            // 300 rows make the file larger than 8192 bytes, so cutting it in half still leaves
            // its start intact.
            for (int i = 0; i < 300; ++i)
                db->execute(QStringLiteral("insert into magazzino (cod_art, nome) values (%1, 'ARTICULO NUMERO %1')").arg(i));
            db->close();
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8192);
        QVERIFY(f.resize(f.size() / 2));
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        try {
            Database::open(path);
            QFAIL("opened a damaged file");
        } catch (const DbError &e) {
            // The message must say damaged and must not say the file is not a database, telling
            // our own broken file apart from a foreign one.
            QVERIFY2(e.text().contains(QStringLiteral("archivo dañado")), qPrintable(e.text()));
            QVERIFY(!e.text().contains(QStringLiteral("no es una base de datos")));
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The failed open must leave the truncated bytes exactly as they were.
        QCOMPARE(f.readAll(), before);
    }

    // Another program's SQLite database whose last writes still sit in its log: refused without
    // merging the log, so neither file changes.
    void foreignDatabaseWithItsLogIsLeftUnchanged()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath(QStringLiteral("live.db"));
        const QString path = dir.filePath(QStringLiteral("solvara.mdb"));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            other.setDatabaseName(live);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
            // With automatic checkpoints off, the inserted row stays in the "-wal" file only, so
            // the copied pair holds writes the main file lacks.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (x)")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO t VALUES (1)")));
            // The copy is taken while the other program still runs: its log holds the writes.
            QVERIFY(QFile::copy(live, path));
            QVERIFY(QFile::copy(live + QStringLiteral("-wal"), path + QStringLiteral("-wal")));
            // The query is released before close so the connection has no statement left open.
            q = QSqlQuery();
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        auto bytes = [](const QString &file) {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray db = bytes(path), wal = bytes(path + QStringLiteral("-wal"));
        // The log is non-empty, so merging it into the main file would change both files and be
        // caught below.
        QVERIFY(wal.size() > 0);
        try {
            Database::open(path);
            QFAIL("opened a database that is not ours");
        } catch (const DbError &e) {
            QVERIFY(e.text().contains(QStringLiteral("no es una base de datos de Mercalo")));
        }
        QCOMPARE(bytes(path), db);
        QCOMPARE(bytes(path + QStringLiteral("-wal")), wal);
    }

    // A database that can be read but not written opens, says why, refuses writes as a
    // passing refusal (the register link keeps its sales), and takes writes once it can again.
    void unwritableDatabaseOpensAndSaysWhy_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("read-only file") << QStringLiteral("file");
        QTest::newRow("read-only folder") << QStringLiteral("folder");
        QTest::newRow("full disk") << QStringLiteral("full");
    }
    void unwritableDatabaseOpensAndSaysWhy()
    {
        QFETCH(QString, cause);
        QTemporaryDir dir;
        // Root writes to any file: a small file system of our own is made read-only or full.
        const bool root = ::geteuid() == 0;
        auto mount = [&](const QStringList &args) { return QProcess::execute(QStringLiteral("mount"), args) == 0; };
        const bool mounted = root && mount({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                            QStringLiteral("size=4m"), QStringLiteral("tmpfs"), dir.path()});
        // The destructor unmounts even when QSKIP or a failed check leaves the slot early.
        struct Unmount { bool on; QString path; ~Unmount() { if (on) QProcess::execute(QStringLiteral("umount"), {path}); } }
            unmount{mounted, dir.path()};
        if (root && !mounted) QSKIP("cannot mount a small file system here");
        // Filling the disk needs the small mounted file system, so without root that case is
        // skipped.
        if (!root && cause == QLatin1String("full")) QSKIP("a full disk is made as root");
        const QString path = dir.filePath(QStringLiteral("solvara.mdb"));
        Database::create(path);
        const QString filler = dir.filePath(QStringLiteral("filler"));
        // full writes 64 KiB blocks until one comes back short. On the mount, the file system is
        // remounted read-only. Otherwise the owner loses write permission on the file or on its
        // folder.
        auto makeUnwritable = [&] {
            if (cause == QLatin1String("full")) {
                QFile f(filler);
                f.open(QIODevice::WriteOnly);
                const QByteArray block(64 * 1024, 'x');
                while (f.write(block) == block.size()) {}
                return;
            }
            if (mounted) {
                QVERIFY(mount({QStringLiteral("-o"), QStringLiteral("remount,ro"), dir.path()}));
                return;
            }
            // A folder without write permission blocks creating the files SQLite keeps beside the
            // database, even though the file itself is writable.
            QFile::setPermissions(cause == QLatin1String("file") ? path : dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        };
        auto makeWritable = [&] {
            if (cause == QLatin1String("full")) { QFile::remove(filler); return; }
            if (mounted) { QVERIFY(mount({QStringLiteral("-o"), QStringLiteral("remount,rw"), dir.path()})); return; }
            QFile::setPermissions(cause == QLatin1String("file") ? path : dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        makeUnwritable();
        auto db = Database::open(path);
        const QString text = db->writeProblemText();
        QVERIFY2(text.contains(cause == QLatin1String("full") ? QStringLiteral("Disco lleno") : QStringLiteral("No se puede escribir")),
                 qPrintable(text));
        QCOMPARE(db->firstField(QStringLiteral("select count(*) from generale")).toInt(), 1);
        // For the read-only causes, a write must throw a DbError marked transient rather than a
        // lasting failure.
        if (cause != QLatin1String("full")) {
            try {
                db->execute(QStringLiteral("update generale set nome='X'"));
                QFAIL("a read-only database took a write");
            } catch (const DbError &e) {
                QVERIFY2(e.isTransient(), qPrintable(e.text()));
            }
        }
        makeWritable();
        // If the database was opened read-only, reopenIfWritable must succeed once writing works
        // again.
        if (db->isReadOnlyOpen()) QVERIFY(db->reopenIfWritable());
        db->execute(QStringLiteral("update generale set nome='TIENDA' where cod_gen=1"));
        QCOMPARE(db->firstField(QStringLiteral("select nome from generale")).toString(), QStringLiteral("TIENDA"));
        db->close();
    }

    void refusedStatementCarriesTheEngineText()
    {
        test::TestShop shop;
        try {
            shop.exec(QStringLiteral("insert into no_such_table (x) values (1)"));
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.text().contains(QStringLiteral("no such table")), qPrintable(e.text()));
        }
    }

    void apostropheRoundTrip()
    {
        test::TestShop shop;
        const QString name = QStringLiteral("D'ANGELO");
        // dialect::quoted makes the apostrophe part of the text literal. The row reads back equal
        // and is found by an equality search on the same quoted text.
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, ") + dialect::quoted(name) + QLatin1Char(')'));
        QCOMPARE(shop.value(QStringLiteral("select nome from clienti where nome=") + dialect::quoted(name)).toString(), name);
        // A hostile text stays a text.
        const QString hostile = QStringLiteral("X'); delete from clienti; --");
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (2, ") + dialect::quoted(hostile) + QLatin1Char(')'));
        // Two rows after the hostile insert show the embedded delete never ran, and the stored
        // name equals the text exactly.
        QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 2);
        QCOMPARE(shop.value(QStringLiteral("select nome from clienti where cod_cli=2")).toString(), hostile);
    }

    void transactionRollsBackEverything()
    {
        test::TestShop shop;
        shop.db().beginTransaction();
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'A')"));
        // Rolling back removes the row shop.exec wrote inside the open transaction, leaving
        // clienti empty.
        shop.db().rollback();
        QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
