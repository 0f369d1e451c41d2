// Selection formulas into SQL conditions, and report files into their definitions.
#include "reports/Formula.h"
#include "reports/ReportFile.h"

#include <QtTest/QtTest>

using namespace mercalo::reports;

namespace {
// Column check handed to translateFormula: exactly these six table.column pairs, all lower case,
// pass. This lets every refusal row name a column outside the list.
bool knownColumn(const QString &table, const QString &column)
{
    static const QStringList known{"magazzino.giacenza", "magazzino.sottoscorta", "magazzino.nome",
                                   "new_fattura.cod_fat", "new_fattura.data_fat", "new_fattura.euro"};
    return known.contains(table + QLatin1Char('.') + column);
}
}

class FormulaTest : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the formula, the SQL expected back with ? placeholders, and the values bound
    // to those placeholders in order. In every row, field names become double-quoted identifiers,
    // and each literal (number, text, date or boolean) becomes a placeholder instead of SQL text.
    void translates_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        // Empty or blank text selects all rows through the always-true condition 1 = 1.
        QTest::newRow("empty: everything") << "" << "1 = 1" << QVariantList{};
        QTest::newRow("blank: everything") << "   " << "1 = 1" << QVariantList{};
        QTest::newRow("field against field") << "{magazzino.giacenza} < {magazzino.sottoscorta}"
            << "(\"magazzino\".\"giacenza\" < \"magazzino\".\"sottoscorta\")" << QVariantList{};
        QTest::newRow("number without blank") << "{magazzino.giacenza} >0"
            << "(\"magazzino\".\"giacenza\" > ?)" << QVariantList{0.0};
        QTest::newRow("number with leading blank, decimals") << "{magazzino.giacenza}>= 12.5"
            << "(\"magazzino\".\"giacenza\" >= ?)" << QVariantList{12.5};
        QTest::newRow("negative number") << "{magazzino.giacenza} <> -3"
            << "(\"magazzino\".\"giacenza\" <> ?)" << QVariantList{-3.0};
        QTest::newRow("invoice at posting") << "{new_fattura.cod_fat} =5 and {new_fattura.data_fat} = date(2026,12,13)"
            << "(\"new_fattura\".\"cod_fat\" = ? AND \"new_fattura\".\"data_fat\" = ?)"
            << QVariantList{5.0, QStringLiteral("2026-12-13")};
        QTest::newRow("date with blanks, one-digit month") << "{new_fattura.data_fat} <= date( 2001 , 3 , 5 )"
            << "(\"new_fattura\".\"data_fat\" <= ?)" << QVariantList{QStringLiteral("2001-03-05")};
        QTest::newRow("upper-case names and AND") << "{MAGAZZINO.Nome} = 'ROSSI' AND {magazzino.giacenza} > 1"
            << "(\"magazzino\".\"nome\" = ? AND \"magazzino\".\"giacenza\" > ?)" << QVariantList{QStringLiteral("ROSSI"), 1.0};
        QTest::newRow("doubled quote") << "{magazzino.nome} = 'D''ARCO'"
            << "(\"magazzino\".\"nome\" = ?)" << QVariantList{QStringLiteral("D'ARCO")};
        // Each doubled quote becomes one quote inside the single text value, so the or and = after
        // it stay data: one placeholder, and no OR in the SQL.
        QTest::newRow("quote break-out stays one value") << "{magazzino.nome} = 'x'' or ''1''=''1'"
            << "(\"magazzino\".\"nome\" = ?)" << QVariantList{QStringLiteral("x' or '1'='1")};
        QTest::newRow("boolean") << "{new_fattura.euro} = true" << "(\"new_fattura\".\"euro\" = ?)" << QVariantList{1};
        // Parentheses are kept, and/or come out in upper case, and the whole condition is wrapped
        // in one outer pair.
        QTest::newRow("parentheses and or") << "({magazzino.giacenza} < 0 or {magazzino.giacenza} > 9) and {magazzino.nome} = 'A'"
            << "((\"magazzino\".\"giacenza\" < ? OR \"magazzino\".\"giacenza\" > ?) AND \"magazzino\".\"nome\" = ?)"
            << QVariantList{0.0, 9.0, QStringLiteral("A")};
    }
    void translates()
    {
        QFETCH(QString, formula);
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QString error;
        const auto c = translateFormula(formula, knownColumn, &error);
        QVERIFY2(c.has_value(), qPrintable(error));
        QCOMPARE(c->sql, sql);
        QCOMPARE(c->values, values);
    }

    // Each formula must yield no condition at all. The rows cover unknown or table-less names,
    // broken quoting or brackets, SQL text outside quotes, bare words, functions, impossible dates
    // and operators without operands.
    void refuses_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("unknown column") << "{magazzino.prezzo} > 0";
        QTest::newRow("unknown table") << "{clienti.nome} = 'A'";
        QTest::newRow("no table") << "{giacenza} > 0";
        QTest::newRow("injection in a field name") << "{magazzino.nome\" or 1=1 --} = 'A'";
        QTest::newRow("unclosed field") << "{magazzino.nome = 'A'";
        QTest::newRow("unclosed text") << "{magazzino.nome} = 'A";
        QTest::newRow("statement separator") << "{magazzino.nome} = 'A'; delete from magazzino";
        QTest::newRow("comment") << "{magazzino.giacenza} > 0 -- x";
        QTest::newRow("bare word") << "{magazzino.nome} = ROSSI";
        QTest::newRow("sql function") << "{magazzino.nome} = lower('A')";
        // Day 30 of month 2 has the right shape but is no real date, so it is refused rather than
        // rolled over.
        QTest::newRow("impossible date") << "{new_fattura.data_fat} = date(2026,2,30)";
        QTest::newRow("date without parentheses") << "{new_fattura.data_fat} = date 2026,2,3";
        QTest::newRow("missing operand") << "{magazzino.giacenza} >";
        QTest::newRow("dangling and") << "{magazzino.giacenza} > 0 and";
        QTest::newRow("two operators") << "{magazzino.giacenza} > = 0";
        QTest::newRow("unbalanced parenthesis") << "({magazzino.giacenza} > 0";
        QTest::newRow("number glued to a word") << "{magazzino.giacenza} > 0x10";
    }
    void refuses()
    {
        QFETCH(QString, formula);
        QVERIFY(!translateFormula(formula, knownColumn).has_value());
    }

    // Checks one report file that uses most keywords: # comments, a quoted title with doubled
    // quotes, layout, page, margins, font, shop, a query block closed by end, a group, two columns
    // and a totals caption.
    void readsAReportFile()
    {
        const QString text = QStringLiteral(
            "# a comment\n"
            "title \"Listín \"\"de\"\" precios\"\n"
            "layout list\npage A4 landscape\nmargins 10 11 12 13\nfont \"DejaVu Serif\" 10.5\nshop no\n"
            "query\nSELECT nome,\n  prezzo FROM magazzino WHERE {selection}\nend\n"
            "group cod_for \"Proveedor [cod_for]\"\n"
            "column nome \"Artículo\" 40\n"
            "column prezzo \"Precio\" 20 right mask=\"###,###,##0.00\" sum\n"
            "totals \"Total [count]\"\n");
        ReportFileError error;
        const auto def = parseReport(text, &error);
        QVERIFY2(def.has_value(), qPrintable(error.what));
        QCOMPARE(def->title, QStringLiteral("Listín \"de\" precios"));
        QCOMPARE(def->orientation, QPageLayout::Landscape);
        QCOMPARE(def->margins, QMarginsF(10, 11, 12, 13));
        QCOMPARE(def->fontFamily, QStringLiteral("DejaVu Serif"));
        QCOMPARE(def->fontSize, 10.5);
        QVERIFY(!def->shopHeader);
        // The query keeps its line break and indentation, without the query and end lines around
        // it.
        QCOMPARE(def->query, QStringLiteral("SELECT nome,\n  prezzo FROM magazzino WHERE {selection}"));
        QCOMPARE(def->groupField, QStringLiteral("cod_for"));
        QCOMPARE(def->columns.size(), 2);
        // Only the second column names right, a mask and sum; the first keeps the defaults, with
        // no sum.
        QCOMPARE(def->columns[1].align, Qt::AlignRight);
        QCOMPARE(def->columns[1].mask, QStringLiteral("###,###,##0.00"));
        QVERIFY(def->columns[1].sum && !def->columns[0].sum);
        QCOMPARE(def->totalsCaption, QStringLiteral("Total [count]"));
    }

    // A file that gives no report says where it is wrong: the line (0: the file as a whole).
    void refusesBrokenFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        const QString q = QStringLiteral("query\nSELECT * FROM magazzino WHERE {selection}\nend\n");
        QTest::newRow("no query") << "title \"x\"\ncolumn nome \"N\" 10\n" << 0;
        QTest::newRow("query without selection") << "# listino\nquery\nSELECT * FROM magazzino\nend\ncolumn nome \"N\" 10\n" << 2;
        QTest::newRow("query without end") << "query\nSELECT * FROM magazzino WHERE {selection}\n" << 1;
        QTest::newRow("list without columns") << q << 0;
        QTest::newRow("unknown word") << q + "colum nome \"N\" 10\n" << 4;
        QTest::newRow("bad width") << q + "\ncolumn nome \"N\" wide\n" << 5;
        QTest::newRow("unclosed caption") << q + "column nome \"N 10\n" << 4;
        // An image path climbing out of the shop folder through .. is refused at its own line.
        QTest::newRow("image outside the shop folder") << q + "layout labels\nimage ../../etc/x.bmp 0 0 10 10\n" << 5;
        QTest::newRow("bad page") << q + "page B7\ncolumn nome \"N\" 10\n" << 4;
        // A query that deletes is refused while the file is read, at the line where query opens.
        QTest::newRow("query that writes") << "query\nDELETE FROM magazzino WHERE {selection}\nend\ncolumn nome \"N\" 10\n" << 1;
        QTest::newRow("lines query that writes")
            << q + "layout document\nlines\nUPDATE magazzino SET giacenza = 0\nend\ncolumn nome \"N\" 10\n" << 5;
    }
    // Checks the kind, the line and a non-empty text, then that parsing without an error pointer
    // fails the same way.
    void refusesBrokenFiles()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        ReportFileError error;
        QVERIFY(!parseReport(text, &error).has_value());
        QCOMPARE(error.kind, ReportFileError::Malformed);
        QCOMPARE(error.line, line);
        QVERIFY(!error.what.isEmpty());
        QVERIFY(!parseReport(text).has_value());
    }
};

QTEST_MAIN(FormulaTest)
#include "test_report_formula.moc"
