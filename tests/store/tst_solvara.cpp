// The shared helpers: Null defaults, next numbers, date texts, separators, VAT; on both engines.
#include "store/DbError.h"
#include "store/Solvara.h"
#include "support/BothEngines.h"

#include <QtTest>

using namespace mercalo;

// Every case builds its own TestShop and the class keeps no fields, so nothing carries over
// between cases or between the two engine rounds started by the macro at the end.
class TstSolvara : public QObject {
    Q_OBJECT
private slots:
    // Each row gives Null_a_default an input, a kind and the expected result: non-null input such
    // as "X" comes back unchanged, while null or empty input takes the kind's default, e.g. 0 for
    // kind 1 and an empty string for kind 0.
    void nullDefault_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("null kind 1") << QVariant() << 1 << QVariant(0);
        QTest::newRow("empty kind 2") << QVariant(QString()) << 2 << QVariant(QStringLiteral(" "));
        QTest::newRow("text kind 2") << QVariant(QStringLiteral("X")) << 2 << QVariant(QStringLiteral("X"));
        QTest::newRow("null kind 0") << QVariant() << 0 << QVariant(QString());
        QTest::newRow("null kind 3") << QVariant() << 3 << QVariant(QStringLiteral("01/01/1980"));
        QTest::newRow("null kind 4") << QVariant() << 4 << QVariant(QStringLiteral("00.00.00"));
        // A number 0.0 is not null, so it stays 0.0 even for kind 2, which turns empty text into a
        // single space.
        QTest::newRow("zero stays") << QVariant(0.0) << 2 << QVariant(0.0);
    }
    void nullDefault()
    {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QVariant, expected);
        QCOMPARE(Null_a_default(value, kind), expected);
    }

    // Prossimo_codice gives one more than the largest code in the column and 1 on an empty table;
    // a table that does not exist also gives 1 instead of throwing.
    void nextCode()
    {
        test::TestShop shop;
        QCOMPARE(Prossimo_codice(shop.db(), QStringLiteral("clienti"), QStringLiteral("cod_cli")), 1);
        shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (41, 'X')"));
        // One row with code 41 gives 42, not 2, so the result follows the largest code rather than
        // the row count.
        QCOMPARE(Prossimo_codice(shop.db(), QStringLiteral("clienti"), QStringLiteral("cod_cli")), 42);
        QCOMPARE(Prossimo_codice(shop.db(), QStringLiteral("no_such_table"), QStringLiteral("x")), 1);
    }

    // A new row's code, taken inside the transaction that inserts it: the code its window showed
    // while no row has it, else the next free one.
    void codeTakenWithTheInsert_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("stored");
        QTest::newRow("empty table, 1 shown") << QList<int>{} << 1 << 1;
        QTest::newRow("shown and free") << QList<int>{1, 2} << 3 << 3;
        QTest::newRow("taken meanwhile") << QList<int>{1, 2, 3} << 3 << 4;
        QTest::newRow("taken, more after it") << QList<int>{1, 2, 3, 4, 5} << 3 << 6;
        QTest::newRow("nothing shown") << QList<int>{1, 2} << 0 << 3;
    }
    // Existing codes are seeded first, then insertNumbered runs with the shown code; in "taken,
    // more after it" codes 1 to 5 exist and 3 was shown, so the row gets 6, one past the largest,
    // not 4.
    void codeTakenWithTheInsert()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, shown);
        QFETCH(int, stored);
        test::TestShop shop;
        for (int c : existing)
            shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (%1, 'OTRO')").arg(c));
        // The callback gets the chosen code and must insert the row with it; insertNumbered
        // returns that same code.
        const qint64 code = insertNumbered(shop.db(), QStringLiteral("clienti"), QStringLiteral("cod_cli"), shown, [&](qint64 c) {
            shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (%1, 'NUEVO')").arg(c));
        });
        QCOMPARE(code, qint64(stored));
        // No transaction was open before the call, so insertNumbered has to end the one it opened.
        QVERIFY(!shop.db().inTransaction());
        QCOMPARE(shop.value(QStringLiteral("select nome from clienti where cod_cli=%1").arg(stored)).toString(), QStringLiteral("NUEVO"));
        // One more row than was seeded shows the callback's insert happened exactly once.
        QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), int(existing.size()) + 1);
    }

    // An insert the engine refuses leaves nothing of the row, and the error reaches the caller.
    void refusedInsertLeavesNothing()
    {
        test::TestShop shop;
        // Code 90 is seeded so the refused attempt would take 91, the code the checks below look
        // for.
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (90, 4)"));
        const int before = shop.value(QStringLiteral("select count(*) from aliquote")).toInt();
        QString error;
        try {
            insertNumbered(shop.db(), QStringLiteral("aliquote"), QStringLiteral("cod_aliquota"), 0, [&](qint64 c) {
                shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (%1, 21)").arg(c));
                // This statement fails after the first one succeeded, so the test shows that the
                // earlier insert is undone as well.
                shop.exec(QStringLiteral("insert into no_such_table (x) values (1)"));
            });
        } catch (const DbError &e) {
            error = e.text();
        }
        QVERIFY(!error.isEmpty());
        QVERIFY(!shop.db().inTransaction());
        QCOMPARE(shop.value(QStringLiteral("select count(*) from aliquote")).toInt(), before);
        // Code 91 is free again after the rollback, so the next insert below is given it.
        QVERIFY(shop.value(QStringLiteral("select count(*) from aliquote where cod_aliquota=91")).toInt() == 0);
        // The next one goes in as if nothing had happened.
        QCOMPARE(insertNumbered(shop.db(), QStringLiteral("aliquote"), QStringLiteral("cod_aliquota"), 0,
                                [&](qint64 c) { shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (%1, 21)").arg(c)); }),
                 qint64(91));
    }

    // Inside a transaction already open the code is taken in that one, which the caller ends.
    void insideTheCallersTransaction()
    {
        test::TestShop shop;
        // With a transaction already open, insertNumbered takes part in it instead of committing,
        // so this rollback removes the row it added.
        shop.db().beginTransaction();
        const qint64 code = insertNumbered(shop.db(), QStringLiteral("clienti"), QStringLiteral("cod_cli"), 1, [&](qint64 c) {
            shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (%1, 'A')").arg(c));
        });
        QCOMPARE(code, qint64(1));
        QVERIFY(shop.db().inTransaction());
        shop.db().rollback();
        QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 0);
    }

    // Prossimo_del_giorno looks only at rows dated today that match the extra condition, passed as
    // raw SQL text that begins with " and ".
    void nextOfTheDayPerRegister()
    {
        test::TestShop shop(QDate(2026, 12, 13));
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg) values (1, 4, datevalue('13/12/2026'), 'A')"));
        shop.exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg) values (2, 9, datevalue('12/12/2026'), 'B')"));
        auto next = [&](const char *reg) {
            return Prossimo_del_giorno(shop.db(), shop.clock.today(), QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                                       QStringLiteral("data"), QStringLiteral(" and flag_reg='%1'").arg(QLatin1String(reg)));
        };
        // Register A has code 4 today, so its next code is 5.
        QCOMPARE(next("A"), 5);
        QCOMPARE(next("B"), 1);   // B sold only yesterday
    }

    // Prossimo_dell_anno starts again at 1 in a new year: on 2/1/2027 invoice 250 of 31/12/2026 is
    // ignored, but with the clock moved back to that day it counts and gives 251.
    void nextOfTheYearRestarts()
    {
        test::TestShop shop(QDate(2027, 1, 2));
        // The date literal here is month first with a two-digit year, unlike the day-first
        // datevalue text used elsewhere.
        shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat) values (250, #12/31/26#)"));
        QCOMPARE(Prossimo_dell_anno(shop.db(), shop.clock.today(), QStringLiteral("new_fattura"), QStringLiteral("cod_fat"),
                                    QStringLiteral("data_fat")), 1);
        // today() is read again in the next call, so the same row is judged against the earlier
        // year.
        shop.clock.set(QDate(2026, 12, 31));
        QCOMPARE(Prossimo_dell_anno(shop.db(), shop.clock.today(), QStringLiteral("new_fattura"), QStringLiteral("cod_fat"),
                                    QStringLiteral("data_fat")), 251);
    }

    // Data_sql turns a day-first date into month/day/two-digit year; Data_crystal gives
    // year,month,day and pads a one-digit day and month, as "5/3/2001" shows.
    void dateTexts()
    {
        QCOMPARE(Data_sql(QStringLiteral("05/03/2001")), QStringLiteral("03/05/01"));
        QCOMPARE(Data_crystal(QStringLiteral("05/03/2001")), QStringLiteral("2001,03,05"));
        QCOMPARE(Data_crystal(QStringLiteral("5/3/2001")), QStringLiteral("2001,03,05"));
        // Data_valida checks the calendar, not only the shape: 29 February passes in 2024, a leap
        // year, and fails in 2026.
        QVERIFY(Data_valida(QStringLiteral("29/02/2024")));
        QVERIFY(!Data_valida(QStringLiteral("29/02/2026")));
        QVERIFY(!Data_valida(QStringLiteral("abc")));
    }

    void separatorsAndVat()
    {
        QString a = QStringLiteral("1.234.567");
        // With 1 dots become commas, with 0 commas become dots.
        QCOMPARE(Cambia_separatore(a, 1), QStringLiteral("1,234,567"));
        QCOMPARE(a, QStringLiteral("1,234,567"));   // the caller's text changes too
        QString b = QStringLiteral("166,39");
        QCOMPARE(Cambia_separatore(b, 0), QStringLiteral("166.39"));
        // Scorporo_iva removes the VAT from a gross amount: 122 at 22 percent gives 122 / 1.22 =
        // 100.
        QCOMPARE(Scorporo_iva(122, 22), 100.0);
        QCOMPARE(Non_negativo(-150), 0);
        QCOMPARE(Non_negativo(7), 7);
    }

    // RecordingMessages answers from its queue and records each message shown; the second call,
    // with no queued Yes left, returns false.
    void deletionQuestion()
    {
        test::RecordingMessages m;
        m.answers.enqueue(Messages::AnswerYes);
        QVERIFY(Conferma_eliminazione(m, QStringLiteral("ROSSI")));
        QCOMPARE(m.shown.last().text, QStringLiteral("Es cierto de eliminar el record ROSSI?"));
        QCOMPARE(m.shown.last().buttons, Messages::YesNo);
        QVERIFY(!Conferma_eliminazione(m, QStringLiteral("ROSSI")));
    }

    void stockLoadRow()
    {
        test::TestShop shop(QDate(2026, 12, 13));
        // The negative quantity and amounts are stored as given, with the shop clock's day as the
        // date.
        Scrivi_acquisto(shop.db(), shop.clock.today(), 7, -3, -3480, -20.91);
        auto rs = shop.db().openRecordset(QStringLiteral("select * from acquisti"), dbOpenSnapshot);
        QCOMPARE(rs->recordCount(), 1);
        QCOMPARE(rs->field("cod_art").toInt(), 7);
        QCOMPARE(rs->field("quanti").toDouble(), -3.0);
        QCOMPARE(rs->field("prezzo_e").toDouble(), -20.91);
        QCOMPARE(rs->field("data").toDate(), QDate(2026, 12, 13));
        // Kept as an ISO date, so day sums find it.
        QCOMPARE(shop.value(QStringLiteral("select data from acquisti")).toString(), QStringLiteral("2026-12-13"));
        // The sum by datevalue matches only because the date is stored in that ISO form; -3480 is
        // the third amount passed to Scrivi_acquisto.
        QCOMPARE(shop.value(QStringLiteral("select sum(prezzo) from acquisti where data=datevalue('13/12/2026')")).toDouble(), -3480.0);
    }
};

// The generated main runs every case on SQLite, then on PostgreSQL, and returns the failures of
// both rounds added together.
MERCALO_TEST_MAIN_BOTH_ENGINES(TstSolvara)
#include "tst_solvara.moc"
