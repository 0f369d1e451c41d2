// The program's SQL dialect translated to SQLite, case by case, and run against a database.
#include "store/Dialect.h"
#include "support/TestShop.h"

#include <QSqlRecord>
#include <QtTest>

using namespace mercalo;

class TstDialect : public QObject {
    Q_OBJECT
private slots:
    // Exact expected output for each input. Two-digit years 29 and below fall in 20xx and 30 and
    // above in 19xx. A date literal reads month first unless its first number cannot be a month.
    // datevalue texts read day first. Quoted text is never touched.
    void translate_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("two-digit year, month first") << "select * from x where d=#12/31/99#" << "select * from x where d='1999-12-31'";
        QTest::newRow("year 29 is 2029") << "d=#03/05/29#" << "d='2029-03-05'";
        QTest::newRow("year 30 is 1930") << "d=#03/05/30#" << "d='1930-03-05'";
        QTest::newRow("four-digit year") << "d>=#01/01/2026#" << "d>='2026-01-01'";
        QTest::newRow("first number not a month: day first") << "d=#31/12/2026#" << "d='2026-12-31'";
        QTest::newRow("datevalue day first") << "data= datevalue('13/12/2026')" << "data= '2026-12-13'";
        QTest::newRow("datevalue without leading zeros") << "data=datevalue('5/3/2026')" << "data='2026-03-05'";
        QTest::newRow("datevalue two-digit year") << "data=datevalue('05/03/01')" << "data='2001-03-05'";
        QTest::newRow("like star") << "nome like '*ROSS*'" << "nome LIKE '%ROSS%'";
        QTest::newRow("like prefix") << "codbar like '8001*'" << "codbar LIKE '8001%'";
        QTest::newRow("like question mark") << "nome like 'A?C'" << "nome LIKE 'A_C'";
        // LIKE with _ keeps the one-character match, and the GLOB on upper() adds the digit-only
        // rule.
        QTest::newRow("like digit") << "codbar like '800#'" << "(codbar LIKE '800_' AND upper(codbar) GLOB '800[0-9]')";
        // A literal % in the pattern is escaped with a backslash, and the ESCAPE clause names that
        // character.
        QTest::newRow("like literal percent") << "nome like '10%*'" << "nome LIKE '10\\%%' ESCAPE '\\'";
        // GLOB is case-sensitive, so the list is upper-cased and matched against upper(nome) to
        // agree with LIKE ignoring case.
        QTest::newRow("like list") << "nome like '[ab]*'" << "(nome LIKE '_%' AND upper(nome) GLOB '[AB]*')";
        QTest::newRow("not like") << "nome not like 'A*'" << "NOT (nome LIKE 'A%')";
        QTest::newRow("brackets") << "select * from [clienti]" << "select * from \"clienti\"";
        QTest::newRow("hyphen name") << "select [e-mail] from clienti" << "select \"e-mail\" from clienti";
        QTest::newRow("booleans") << "usa_euro=true and reg_euro=FALSE" << "usa_euro=1 and reg_euro=0";
        QTest::newRow("trailing semicolon") << "select max ( cod_cli ) + 1  from clienti;" << "select max ( cod_cli ) + 1  from clienti";
        QTest::newRow("leading blank number") << "cod_art= 5" << "cod_art= 5";
        // "--" would start a comment in SQLite, so the two minus signs are split by a space and
        // the expression stays giacenza minus minus three.
        QTest::newRow("minus minus stays arithmetic") << "giacenza=giacenza --3 where cod_art= 1" << "giacenza=giacenza - -3 where cod_art= 1";
        QTest::newRow("texts untouched") << "nome='#01/01/01# true [x] *'" << "nome='#01/01/01# true [x] *'";
        QTest::newRow("apostrophe") << "nome='D''ANGELO'" << "nome='D''ANGELO'";
        QTest::newRow("true inside a name stays") << "select trueish from t" << "select trueish from t";
    }
    void translate()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(dialect::toSqlite(in), out);
    }

    // The patterns behave on the engine as the dialect means them.
    void likeOnEngine_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");   // codbars found, sorted, joined by ','
        QTest::newRow("prefix") << "8001*" << "800123,8001234,80012345,8001X";
        QTest::newRow("one digit") << "800123#" << "8001234";
        QTest::newRow("exact") << "800123" << "800123";
        QTest::newRow("case ignored") << "8001x" << "8001X";
        QTest::newRow("any one") << "8001?" << "8001X";
        // Only 8001X has five characters starting 8001, and its last character is a letter, so
        // nothing is found.
        QTest::newRow("digit does not take a letter") << "8001#" << "";
    }
    void likeOnEngine()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, expected);
        test::TestShop shop;
        // Five codes share cod_art 1, and 9001 must never match any of the 8001 patterns.
        for (const char *c : {"800123", "8001234", "80012345", "8001X", "9001"})
            shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar) values (1, '%1')").arg(QLatin1String(c)));
        auto rs = shop.db().openRecordset(QStringLiteral("select codbar from magazzino where codbar like ")
                                              + dialect::quoted(pattern) + QStringLiteral(" order by codbar"),
                                          dbOpenSnapshot);
        QStringList found;
        while (!rs->eof()) { found << rs->field(0).toString(); rs->moveNext(); }
        QCOMPARE(found.join(QLatin1Char(',')), expected);
    }

    // Row inserts run on prepared statements: their plain literals become bound values.
    void bindInsertValues_data()
    {
        QTest::addColumn<QString>("sql");
        // An empty bound means bindInsertValues must give no value at all, leaving the statement
        // untouched.
        QTest::addColumn<QString>("bound");   // empty: left as it is
        QTest::addColumn<int>("values");
        QTest::newRow("literals") << "INSERT INTO t (a, b, c, d) VALUES (1, -2.5, 'D''ANGELO', null)"
                                  << "INSERT INTO t (a, b, c, d) VALUES (?,?,?,?)" << 4;
        QTest::newRow("comma and bracket in a text") << "insert into t (a,b) values ('x, y)', 3e2)"
                                                     << "insert into t (a,b) values (?,?)" << 2;
        // Only plain literals are bound: abs(-2) stays in the text, so one value is bound.
        QTest::newRow("an expression stays") << "INSERT INTO t (a, b) VALUES (abs(-2), 1)" << "INSERT INTO t (a, b) VALUES (abs(-2),?)" << 1;
        QTest::newRow("select is not an insert") << "SELECT 1" << "" << 0;
        QTest::newRow("insert from a select") << "INSERT INTO t (a) SELECT 1" << "" << 0;
        // Multi-row, INSERT…SELECT and unclosed-quote statements are all left unbound.
        QTest::newRow("several rows") << "INSERT INTO t (a) VALUES (1), (2)" << "" << 0;
        QTest::newRow("unclosed text") << "INSERT INTO t (a) VALUES ('x)" << "" << 0;
    }
    void bindInsertValues()
    {
        QFETCH(QString, sql);
        QFETCH(QString, bound);
        QFETCH(int, values);
        const auto b = dialect::bindInsertValues(sql);
        QCOMPARE(b.has_value(), !bound.isEmpty());
        if (!b) return;
        QCOMPARE(b->sql, bound);
        QCOMPARE(int(b->values.size()), values);
    }

    // A row written through the prepared form holds exactly what the statement's text would have
    // stored: values and their storage types, the triggers' work included.
    void boundInsertStoresWhatTheTextSays()
    {
        test::TestShop shop;
        const QString values = QStringLiteral(
            "(%1, 7, 'D''ANGELO, (S.L.)', 1.50, null, datevalue('13/12/2026'), -3, 007, 1e2, 0.60, 'A', -4.5, 12, true)");
        const QString columns = QStringLiteral(
            "insert into scontrino (id_sco, cod_sco, descrizione, prezzo, iva, data, quanti, cod_art, sconto, prezzo_e, "
            "flag_reg, ptot, ptot_e, flag_fat) values ");
        // The same values go in three ways: id 1 the first time through exec, id 2 as translated
        // text run directly, and id 3 through exec again.
        shop.exec(columns + values.arg(1));
        shop.db().run(dialect::toSqlite(columns + values.arg(2)));   // as the text says, prepared afresh
        shop.exec(columns + values.arg(3));                          // the kept statement again
        auto rowOf = [&](int id) {
            // typeof() columns make the comparison cover SQLite storage types as well as values.
            QSqlQuery q = shop.db().run(QStringLiteral(
                "SELECT cod_sco, typeof(cod_sco), descrizione, prezzo, typeof(prezzo), iva, typeof(iva), data, quanti, "
                "typeof(quanti), cod_art, typeof(cod_art), sconto, typeof(sconto), prezzo_e, ptot, ptot_e, flag_fat, typeof(flag_fat) "
                "FROM scontrino WHERE id_sco = ?"), {id});
            QStringList r;
            if (q.next())
                for (int i = 0; i < q.record().count(); ++i) r << q.value(i).toString();
            return r;
        };
        const QStringList asText = rowOf(2);
        QVERIFY(!asText.isEmpty());
        QCOMPARE(asText.at(2), QStringLiteral("D'ANGELO, (S.L.)"));
        QCOMPARE(rowOf(1), asText);
        QCOMPARE(rowOf(3), asText);
        // Each row stores quanti -3, so three rows sum to -9.
        QCOMPARE(shop.value(QStringLiteral("select sum(quanti) from scontrino")).toDouble(), -9.0);
    }

    void prefixLikeUsesTheIndex()
    {
        test::TestShop shop;
        QSqlQuery q = shop.db().run(QStringLiteral("EXPLAIN QUERY PLAN ")
                                    + dialect::toSqlite(QStringLiteral("select * from magazzino where codbar like '8001*'")));
        QString plan;
        while (q.next()) plan += q.value(3).toString() + QLatin1Char('\n');
        QVERIFY2(plan.contains(QLatin1String("magazzino_codbar")), qPrintable(plan));
    }
};

QTEST_GUILESS_MAIN(TstDialect)
#include "tst_dialect.moc"
