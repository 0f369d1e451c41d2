// Result sets: moves, counts, positions, bookmarks, finds, edits, Null against empty text; on both engines.
#include "store/Recordset.h"
#include "support/BothEngines.h"

#include <QtTest>

using namespace mercalo;

// Each slot builds its own TestShop, so no rows carry over between tests; the closing macro runs
// the class on both engines, which emptyResult checks by comparing isPostgres with currentEngine.
class TstRecordset : public QObject {
    Q_OBJECT

    void fill(test::TestShop &shop)
    {
        // Four rows keyed 1 to 4 with iva 4, 7, 16 and 7: iva=7 matches two rows (codes 2 and 4)
        // and exactly one row is above 10, which the find tests rely on.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 4)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 16)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (4, 7)"));
    }

private slots:
    // Each row of this table runs movesAndEof once; the type travels as an int and is cast back to
    // RecordsetType when the recordset is opened.
    void movesAndEof_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("dynaset") << int(dbOpenDynaset);
        QTest::newRow("snapshot") << int(dbOpenSnapshot);
    }
    void movesAndEof()
    {
        QFETCH(int, type);
        test::TestShop shop;
        fill(shop);
        // Ordering by cod_aliquota fixes the positions: the first row is code 1 and the last is
        // code 4.
        auto rs = shop.db().openRecordset(QStringLiteral("select * from aliquote order by cod_aliquota"), RecordsetType(type));
        QCOMPARE(rs->field("cod_aliquota").toInt(), 1);
        // absolutePosition counts from zero, so the row the recordset opens on is 0.
        QCOMPARE(rs->absolutePosition(), 0);
        rs->moveLast();
        // recordCount is read after moveLast, when every row has been reached, and reports all
        // four.
        QCOMPARE(rs->recordCount(), 4);
        // field(0) reads by column index; the test expects 4 on the last row, so column 0 of
        // select * is cod_aliquota here.
        QCOMPARE(rs->field(0).toInt(), 4);
        rs->moveNext();
        QVERIFY(rs->eof());
        // At eof there is no current row, so reading a field throws DbError rather than returning
        // an empty value.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->field("iva"));
        rs->moveFirst();
        // movePrevious from the first row sets bof; moveFirst is needed again before fields can be
        // read.
        rs->movePrevious();
        QVERIFY(rs->bof());
        rs->moveFirst();
        QCOMPARE(rs->field("iva").toDouble(), 4.0);
    }

    void emptyResult()
    {
        test::TestShop shop;
        QCOMPARE(shop.db().isPostgres(), test::currentEngine() == test::Engine::Postgres);
        // A bare table name opens the whole table; a new shop's clienti has no rows, so eof and
        // bof are both true at once.
        auto rs = shop.db().openRecordset(QStringLiteral("clienti"));
        QVERIFY(rs->eof());
        QVERIFY(rs->bof());
        QCOMPARE(rs->recordCount(), 0);
        // Column names keep characters such as the hyphen in e-mail.
        QVERIFY(rs->fieldNames().contains(QStringLiteral("e-mail")));
        // The table's columns and no more (PostgreSQL's key column stands for SQLite's hidden row id).
        QCOMPARE(rs->fieldNames().size(), 9);
        // A snapshot of select * must give the same names in the same order as the table opened by
        // name.
        QCOMPARE(shop.db().openRecordset(QStringLiteral("select * from clienti"), dbOpenSnapshot)->fieldNames(), rs->fieldNames());
        // With no rows there is no first row to reach, so moveFirst throws.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->moveFirst());
    }

    void findFirstAndNext_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("dynaset") << int(dbOpenDynaset);
        QTest::newRow("snapshot") << int(dbOpenSnapshot);
    }
    void findFirstAndNext()
    {
        QFETCH(int, type);
        test::TestShop shop;
        fill(shop);
        auto rs = shop.db().openRecordset(QStringLiteral("select * from aliquote order by cod_aliquota"), RecordsetType(type));
        // findFirst searches from the first row whatever the current position; the criteria are a
        // condition text, with spacing such as 'iva= 7' accepted.
        rs->findFirst(QStringLiteral("iva= 7"));
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->field("cod_aliquota").toInt(), 2);
        // findNext starts after the current row (code 2), so it reaches code 4.
        rs->findNext(QStringLiteral("iva= 7"));
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->field("cod_aliquota").toInt(), 4);
        // Past the last match: no match, and the position stays.
        rs->findNext(QStringLiteral("iva= 7"));
        QVERIFY(rs->noMatch());
        QCOMPARE(rs->field("cod_aliquota").toInt(), 4);
        // findFirst restarts from the top after the failed findNext; combined conditions with and
        // and > work, and only code 3 matches.
        rs->findFirst(QStringLiteral("cod_aliquota=3 and iva > 10"));
        QCOMPARE(rs->field("iva").toDouble(), 16.0);
        rs->findFirst(QStringLiteral("cod_aliquota= 9"));
        QVERIFY(rs->noMatch());
    }

    void findWithPatterns_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("codbar");
        // In like patterns # stands for one digit and * for any run; without either, like matches
        // only the whole text, so the 12-digit code is not matched by the longer ones.
        QTest::newRow("dyn equal") << int(dbOpenDynaset) << "codbar='8001234567890'" << "8001234567890";
        QTest::newRow("snap like exact") << int(dbOpenSnapshot) << "codbar like '800123456789'" << "800123456789";
        QTest::newRow("snap like one digit") << int(dbOpenSnapshot) << "codbar like '800123456789#'" << "8001234567890";
        QTest::newRow("dyn like one digit") << int(dbOpenDynaset) << "codbar like '800123456789#'" << "8001234567890";
        // 'abc*' finds ABCD, so like ignores letter case here.
        QTest::newRow("snap case") << int(dbOpenSnapshot) << "codbar like 'abc*'" << "ABCD";
        // A doubled apostrophe is one quote inside the text; the row is found by nome and checked
        // by its barcode DANG.
        QTest::newRow("apostrophe") << int(dbOpenSnapshot) << "nome='D''ANGELO'" << "DANG";
    }
    void findWithPatterns()
    {
        QFETCH(int, type);
        QFETCH(QString, criteria);
        QFETCH(QString, codbar);
        test::TestShop shop;
        // Codes of 12, 13 and 14 digits share a prefix, so each pattern has near misses that must
        // not match.
        shop.addArticle(QStringLiteral("800123456789"), QStringLiteral("A"), 1, 1);
        shop.addArticle(QStringLiteral("80012345678901"), QStringLiteral("B"), 1, 1);
        shop.addArticle(QStringLiteral("8001234567890"), QStringLiteral("C"), 1, 1);
        shop.addArticle(QStringLiteral("ABCD"), QStringLiteral("E"), 1, 1);
        shop.addArticle(QStringLiteral("DANG"), QStringLiteral("D'ANGELO"), 1, 1);
        // No order by: each criterion matches exactly one article, so the row found does not
        // depend on row order.
        auto rs = shop.db().openRecordset(QStringLiteral("select * from magazzino"), RecordsetType(type));
        rs->findFirst(criteria);
        QVERIFY(!rs->noMatch());
        QCOMPARE(rs->field("codbar").toString(), codbar);
    }

    void editAddDelete()
    {
        test::TestShop shop;
        fill(shop);
        // The default type must allow edits, since this test edits, adds and deletes.
        auto rs = shop.db().openRecordset(QStringLiteral("select * from aliquote order by cod_aliquota"));
        rs->findFirst(QStringLiteral("cod_aliquota=2"));
        rs->edit();
        rs->setField(QStringLiteral("iva"), 8.5);
        rs->update();
        QCOMPARE(rs->field("iva").toDouble(), 8.5);
        // A separate query confirms update wrote the change to the table, not only to the
        // recordset.
        QCOMPARE(shop.value(QStringLiteral("select iva from aliquote where cod_aliquota=2")).toDouble(), 8.5);

        // AddNew, then the bookmark of the row just added brings us to it.
        rs->moveFirst();
        rs->addNew();
        rs->setField(QStringLiteral("cod_aliquota"), 5);
        rs->setField(QStringLiteral("iva"), 21);
        rs->update();
        // After addNew and update the current row is the one before addNew (code 1, from
        // moveFirst).
        QCOMPARE(rs->field("cod_aliquota").toInt(), 1);   // the position did not move
        // lastModified gives a bookmark of the added row; setBookmark moves there, and recordCount
        // grows from 4 to 5.
        rs->setBookmark(rs->lastModified());
        QCOMPARE(rs->field("cod_aliquota").toInt(), 5);
        QCOMPARE(rs->recordCount(), 5);

        // Delete, then MoveNext reaches the row after the deleted one.
        rs->moveFirst();
        rs->moveNext();   // code 2
        rs->deleteRecord();
        // After deleteRecord the current row is gone, so reading a field throws until a move.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->field("iva"));
        // moveNext from the deleted code 2 lands on code 3; the table itself is down from five
        // rows to four.
        rs->moveNext();
        QCOMPARE(rs->field("cod_aliquota").toInt(), 3);
        QCOMPARE(shop.value(QStringLiteral("select count(*) from aliquote")).toInt(), 4);

        // Deleting the last row ends at EOF.
        rs->moveLast();
        // The last row here is code 5; after deleting it moveNext finds no row and sets eof.
        rs->deleteRecord();
        rs->moveNext();
        QVERIFY(rs->eof());
    }

    void snapshotIsReadOnlyAndFrozen()
    {
        test::TestShop shop;
        fill(shop);
        auto rs = shop.db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        // A snapshot refuses edit with DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, rs->edit());
        shop.exec(QStringLiteral("update aliquote set iva=99 where cod_aliquota=1"));
        rs->findFirst(QStringLiteral("cod_aliquota=1"));
        // The update ran after opening; the snapshot still shows 4, not 99.
        QCOMPARE(rs->field("iva").toDouble(), 4.0);   // as it stood when opened
    }

    void nullIsNotEmptyText()
    {
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome, indirizzo) values (1, '', NULL)"));
        auto rs = shop.db().openRecordset(QStringLiteral("select * from clienti"));
        QVERIFY(!rs->field("nome").isNull());
        // Empty text compares equal to a null QString, so the check before it is what tells it
        // apart from Null.
        QCOMPARE(rs->field("nome").toString(), QString());
        QVERIFY(rs->field("indirizzo").isNull());
        rs->edit();
        // A null QString is written as empty text and an empty QVariant as Null; the count below
        // tells the two apart.
        rs->setField(QStringLiteral("citta"), QString());
        rs->setField(QStringLiteral("telefono"), QVariant());
        rs->update();
        QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti where citta = '' and telefono is null")).toInt(), 1);
    }

    void booleansAndDates()
    {
        test::TestShop shop;
        // -1 is the value stored for true, and the #12/13/26# literal is read month first.
        shop.exec(QStringLiteral("insert into new_fattura (cod_fat, euro, data_fat) values (1, -1, #12/13/26#)"));
        // The stored true comes back as 1 and matches euro=true.
        QCOMPARE(shop.value(QStringLiteral("select euro from new_fattura")).toInt(), 1);
        QCOMPARE(shop.value(QStringLiteral("select count(*) from new_fattura where euro=true")).toInt(), 1);
        auto rs = shop.db().openRecordset(QStringLiteral("select * from new_fattura"));
        QCOMPARE(rs->field("euro").toBool(), true);
        // The literal's month-first order and two-digit year give 13 December 2026.
        QCOMPARE(rs->field("data_fat").toDate(), QDate(2026, 12, 13));
        rs->edit();
        rs->setField(QStringLiteral("data_fat"), QDate(2027, 1, 2));
        rs->setField(QStringLiteral("euro"), false);
        rs->update();
        // Dates are stored as yyyy-mm-dd text and false as 0.
        QCOMPARE(shop.value(QStringLiteral("select data_fat from new_fattura")).toString(), QStringLiteral("2027-01-02"));
        QCOMPARE(shop.value(QStringLiteral("select euro from new_fattura")).toInt(), 0);
        // A text 'dd/mm/yyyy' written into a date column is kept as that date.
        shop.exec(QStringLiteral("update new_fattura set data_fat='05/03/2026'"));
        // Unlike the # literal, this text is read day first: 05/03/2026 becomes 5 March.
        QCOMPARE(shop.value(QStringLiteral("select data_fat from new_fattura")).toString(), QStringLiteral("2026-03-05"));
    }

    void requeryRunsTheSourceAgain()
    {
        test::TestShop shop;
        fill(shop);
        auto rs = shop.db().openRecordset(QStringLiteral("select * from aliquote where iva=7"));
        QCOMPARE(rs->recordCount(), 2);
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (5, 7)"));
        // requery runs the select again: the insert of code 5 with iva 7 raises the count from 2
        // to 3.
        rs->requery();
        QCOMPARE(rs->recordCount(), 3);
    }
};

MERCALO_TEST_MAIN_BOTH_ENGINES(TstRecordset)
#include "tst_recordset.moc"
