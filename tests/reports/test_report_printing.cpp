// The report engine end to end: report files of the product, a small shop, the PDF read back.
#include "ReportFixture.h"
#include "support/BothEngines.h"

#include <QApplication>

#include "reports/Catalogue.h"
#include "reports/ReportPrinting.h"

#include <QImage>
#include <QPainter>

using namespace mercalo;
using namespace mercalo::test;

// init builds a fresh shop before every test, with the product's report files, articles and
// documents, and an engine that writes each print to out.pdf in the shop folder. cleanup drops the
// engine before the shop whose context it was built from, so no test sees another's rows or files.
class ReportPrintingTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestShop> shop;
    std::unique_ptr<reports::ReportPrinting> engine;
    // Path of the PDF the engine writes, set by init inside the shop folder.
    QString out;

    // Prints a report file of the shop folder into `out`; the PDF's text, or a null text when
    // nothing was printed.
    QString print(const QString &file, const QString &formula, const QString &font = QString())
    {
        // Removed first, so a run that fails cannot leave an earlier PDF behind to be read as this
        // one's text.
        QFile::remove(out);
        PrintJob job;
        job.reportFile = shop->ctx.path(file);
        job.selectionFormula = formula;
        job.detailFont = font;
        // A failed run gives a null QString. Callers tell it apart from a PDF with no text through
        // isNull, and the tests then show lastError.
        if (!engine->run(job)) return QString();
        // MERCALO_KEEP_PDF=<folder> keeps every printed PDF for a look.
        const QString keep = qEnvironmentVariable("MERCALO_KEEP_PDF");
        if (!keep.isEmpty()) {
            // Named after the test function and data tag, with every run of other characters
            // turned into one underscore. Function invoices with tag "ticket invoice, euro" gives
            // invoices-ticket_invoice_euro.
            QString name = QString::fromUtf8(QTest::currentTestFunction()) + QLatin1Char('-')
                           + QString::fromUtf8(QTest::currentDataTag() ? QTest::currentDataTag() : "");
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
            // QFile::copy does not overwrite an existing file, so the older copy is removed first.
            QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
            QFile::copy(out, keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
        }
        return pdfText(out);
    }

private slots:
    void init()
    {
        shop = std::make_unique<TestShop>();
        copyReportFiles(shop->folder());
        fillShop(*shop);
        fillDocuments(*shop);
        engine = std::make_unique<reports::ReportPrinting>(shop->ctx);
        out = QDir(shop->folder()).filePath(QStringLiteral("out.pdf"));
        engine->setPdfOutput(out);
    }
    void cleanup()
    {
        // The engine goes first, since it was built on the shop's context.
        engine.reset();
        shop.reset();
    }

    // Each row names texts that must appear and texts that must not, so a filter is checked from
    // both sides. A report that prints every row fails the hidden list.
    void formulaFiltersRows_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // A null formula selects every row, as the safety-stock row without a formula shows
        // against the one with it.
        const QString all = QString();
        QTest::newRow("safety stock: only below") << "sottoscorta.rpt" << "{magazzino.giacenza} < {magazzino.sottoscorta}"
            << QStringList{"TORNILLO", "ALICATE"} << QStringList{"MARTILLO", "LLAVE INGLESA"};
        QTest::newRow("safety stock: all without formula") << "sottoscorta.rpt" << all
            << QStringList{"TORNILLO", "ALICATE", "MARTILLO", "LLAVE INGLESA"} << QStringList{};
        QTest::newRow("inventory: stock above 0") << "inventario.rpt" << "{magazzino.giacenza} >0"
            << QStringList{"TORNILLO", "MARTILLO"} << QStringList{"ALICATE", "LLAVE INGLESA"};
        QTest::newRow("inventory euro: stock above 0") << "inventario_e.rpt" << "{magazzino.giacenza} >0"
            << QStringList{"TORNILLO", "MARTILLO"} << QStringList{"ALICATE", "LLAVE INGLESA"};
        QTest::newRow("articles of one supplier") << "list_for.rpt" << "{fornitori.cod_for}=2"
            << QStringList{"DISTRIBUCIONES SUR", "MARTILLO"} << QStringList{"SUMINISTROS NORTE", "TORNILLO", "ALICATE"};
        QTest::newRow("articles by supplier, all") << "list_for_e.rpt" << all
            << QStringList{"DISTRIBUCIONES SUR", "SUMINISTROS NORTE", "TORNILLO", "ALICATE", "MARTILLO"}
            << QStringList{"LLAVE INGLESA"};
        // No formula, yet the articles without stock stay out: the file's own query does that
        // filtering.
        QTest::newRow("articles in stock") << "magazzino.rpt" << all
            << QStringList{"TORNILLO", "MARTILLO"} << QStringList{"ALICATE", "LLAVE INGLESA"};
        // The reorder list also filters by itself, and it prints the supplier of the rows it
        // keeps.
        QTest::newRow("reorder list") << "integra.rpt" << all
            << QStringList{"TORNILLO", "ALICATE", "SUMINISTROS NORTE"} << QStringList{"MARTILLO", "LLAVE INGLESA"};
        QTest::newRow("customers") << "clienti.rpt" << all << QStringList{"ROSA PEREZ", "O'BRIEN SL"} << QStringList{};
        QTest::newRow("suppliers") << "fornitori.rpt" << all
            << QStringList{"SUMINISTROS NORTE", "DISTRIBUCIONES SUR"} << QStringList{};
        QTest::newRow("text comparison") << "clienti.rpt" << "{clienti.nome} = 'ROSA PEREZ'"
            << QStringList{"ROSA PEREZ"} << QStringList{"O'BRIEN SL"};
    }
    void formulaFiltersRows()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const QString text = print(file, formula);
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        QVERIFY(text.contains(QStringLiteral("FERRETERIA SOL")));   // the shop's header
        for (const QString &s : shown) QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        for (const QString &s : hidden) QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" shown in\n") + text));
    }

    void amountsAndTotals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("pattern");
        // Stock value: 5 x 100 + 20 x 1000 pesetas; 5 x 0,60 + 20 x 6,01 euro.
        QTest::newRow("inventory pesetas") << "inventario.rpt" << "{magazzino.giacenza} >0"
                                           << "Valor del inventario \\(2 art[^)]*\\)\\s+20\\.500\\b";
        // Worked out: 500 + 20.000 = 20.500 pesetas above, and 3,00 + 120,20 = 123,20 euro here,
        // with a comma for decimals.
        QTest::newRow("inventory euro") << "inventario_e.rpt" << "{magazzino.giacenza} >0"
                                        << "Valor del inventario \\(2 art[^)]*\\)\\s+123,20\\b";
        // The price and the price with 21 % VAT side by side: 1.500 × 1,21 = 1.815 pesetas, and
        // 9,02 × 1,21 = 10,91 euro.
        QTest::newRow("price list pesetas, price with VAT") << "listino.rpt" << "" << "MARTILLO.*\\b1\\.500\\s+1\\.815\\b";
        QTest::newRow("price list euro, price with VAT") << "listino_e.rpt" << "" << "MARTILLO.*\\b9,02\\s+10,91\\b";
        QTest::newRow("reorder total by supplier") << "integra.rpt" << "" << "Total Proveedor: SUMINISTROS NORTE.*\\(2\\)\\s+18\\b";
    }
    void amountsAndTotals()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QString, pattern);
        const QString text = print(file, formula);
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        QVERIFY2(QRegularExpression(pattern).match(text).hasMatch(), qPrintable(text));
    }

    // Each row gives lines that must show, lines of other documents that must not, a regular
    // expression over the VAT rows, and the grand total, which is escaped before matching.
    void invoices_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("notLines");
        QTest::addColumn<QString>("vatRows");   // base, rate, VAT, amount per rate, in order
        QTest::addColumn<QString>("total");
        // f5 and f6 pick invoices by number and date; f7 picks by the delivery note number cod_ddt
        // and the invoice date.
        const QString f5 = QStringLiteral("{new_fattura.cod_fat} =5 and {new_fattura.data_fat} = date(2026,12,13)");
        const QString f6 = QStringLiteral("{new_fattura.cod_fat} =6 and {new_fattura.data_fat} = date(2026,12,13)");
        const QString f7 = QStringLiteral("{new_fattura.cod_ddt} = 3 and {new_fattura.data_fat} = date(2026,12,13)");
        // The ticket's lines and caption. notTicket holds lines of other tickets, another till
        // with the same number and another day, all of which the formula must exclude.
        const QStringList ticket{"TORNILLO ACME", "MARTILLO ACME", "Ticket N° 7 - Caja A"};
        const QStringList notTicket{"OTRO TICKET", "CAJA B MISMO NUMERO", "TICKET DE AYER", "PINTURA", "CEMENTO"};
        // One rate: 6,61 at 21 % gives 1,39 VAT and 8,00 in all; in pesetas, 1.100 + 231 = 1.331.
        QTest::newRow("ticket invoice, euro") << "fatture.rpt" << f5 << ticket << notTicket
                                              << "6,61\\s+21\\s+1,39\\s+8,00" << "8,00";
        QTest::newRow("ticket invoice, pesetas") << "fatture_d.rpt" << f5 << ticket << notTicket
                                                 << "1\\.100\\s+21\\s+231\\s+1\\.331" << "1.331";
        const QStringList direct{"CLAVO ACERO", "PINTURA BLANCA"};
        const QStringList notDirect{"TORNILLO", "CEMENTO", "NO ES DEL DDT"};
        // Two rates, one VAT row each, in order. 12,02 at 7 % gives 0,84 and 12,86; 0,30 at 21 %
        // gives 0,06 and 0,36. The total is 12,86 + 0,36 = 13,22, or 2.140 + 61 = 2.201 pesetas.
        QTest::newRow("direct invoice, euro") << "fatture.rpt" << f6 << direct << notDirect
                                              << "12,02\\s+7\\s+0,84\\s+12,86.*\\n.*0,30\\s+21\\s+0,06\\s+0,36" << "13,22";
        QTest::newRow("direct invoice, pesetas") << "fatture_d.rpt" << f6 << direct << notDirect
                                                 << "2\\.000\\s+7\\s+140\\s+2\\.140.*\\n.*50\\s+21\\s+11\\s+61" << "2.201";
        const QStringList fromNote{"CEMENTO GRIS", "D.d.t. N° 3 del 10/12/2026"};
        const QStringList notFromNote{"NO ES DEL DDT", "CLAVO", "TORNILLO"};
        // 12,04 at 21 % is 2,53 VAT, 14,57 in all; 2.000 pesetas gives 420 and 2.420.
        QTest::newRow("delivery-note invoice, euro") << "fatture.rpt" << f7 << fromNote << notFromNote
                                                     << "12,04\\s+21\\s+2,53\\s+14,57" << "14,57";
        QTest::newRow("delivery-note invoice, pesetas") << "fatture_d.rpt" << f7 << fromNote << notFromNote
                                                        << "2\\.000\\s+21\\s+420\\s+2\\.420" << "2.420";
    }
    void invoices()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, notLines);
        QFETCH(QString, vatRows);
        QFETCH(QString, total);
        const QString text = print(file, formula);
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        // A short invoice must fit on one page.
        QCOMPARE(engine->lastPageCount(), 1);
        // The form fields every invoice shows, whatever its source: heading, shop, customer and
        // the other header values.
        for (const QString &s : QStringList{"FACTURA", "FERRETERIA SOL", "ROSA PEREZ", "12345678Z", "13/12/2026"})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        for (const QString &s : lines) QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        for (const QString &s : notLines) QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" shown in\n") + text));
        QVERIFY2(QRegularExpression(vatRows).match(text).hasMatch(), qPrintable(text));
        // The grand total follows its caption.
        const QRegularExpression totalRe(QStringLiteral("TOTAL FACTURA[^\\n]*\\n(?:[^\\n]*\\n){0,2}[^\\n]*\\s")
                                         + QRegularExpression::escape(total) + QStringLiteral("\\s*(\\n|$)"));
        // TOTAL FACTURA may stand up to two lines above the line that ends with the total. The
        // total must follow whitespace, so 8,00 does not match the tail of 18,00.
        QVERIFY2(totalRe.match(text).hasMatch(), qPrintable(text));
    }

    void invoiceLinesShowDiscountAndUnitPrice()
    {
        const QString text = print(QStringLiteral("fatture.rpt"),
                                   QStringLiteral("{new_fattura.cod_fat} =5 and {new_fattura.data_fat} = date(2026,12,13)"));
        // quantity, unit price, discount, rate, amount (6,01 less 10 %).
        QVERIFY2(QRegularExpression(QStringLiteral("MARTILLO ACME\\s+1\\s+6,01\\s+10\\s+21\\s+5,41")).match(text).hasMatch(),
                 qPrintable(text));
        // 2 × 0,60 = 1,20 with a 0 discount; with 5,41 above, this gives 6,61, the ticket's base
        // in the VAT row.
        QVERIFY2(QRegularExpression(QStringLiteral("TORNILLO ACME\\s+2\\s+0,60\\s+0\\s+21\\s+1,20")).match(text).hasMatch(),
                 qPrintable(text));
    }

    void longInvoiceGoesOnAndTotalsOnce()
    {
        // Ticket A 7 grows to 42 lines: 2 + 40 of 1 x 1,00 euro at 21 %.
        shop->db().beginTransaction();
        // One transaction for the 40 inserts, committed before printing so the engine's query sees
        // them.
        for (int i = 0; i < 40; ++i)
            saleLine(*shop, 100 + i, 7, QStringLiteral("2026-12-13"), QStringLiteral("A"),
                     QStringLiteral("LINEA %1").arg(i, 2, 10, QLatin1Char('0')), 1, 166, 1.00, 21);
        shop->db().commit();
        const QString text = print(QStringLiteral("fatture.rpt"),
                                   QStringLiteral("{new_fattura.cod_fat} =5 and {new_fattura.data_fat} = date(2026,12,13)"));
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        // The engine's own count and the pages in the written file must agree.
        QCOMPARE(engine->lastPageCount(), 2);
        QCOMPARE(pdfPages(out), 2);
        QCOMPARE(text.count(QStringLiteral("ROSA PEREZ")), 2);          // the form on both pages
        QCOMPARE(text.count(QStringLiteral("Sigue en la página siguiente")), 1);
        QCOMPARE(text.count(QStringLiteral("TOTAL FACTURA")), 1);       // the summary on the last page only
        QVERIFY(text.contains(QStringLiteral("Página 2.")));
        for (int i = 0; i < 40; ++i)
            QVERIFY(text.contains(QStringLiteral("LINEA %1").arg(i, 2, 10, QLatin1Char('0'))));
        // 6,61 + 40,00 = 46,61 at 21 %: VAT 9,79, total 56,40.
        QVERIFY2(QRegularExpression(QStringLiteral("46,61\\s+21\\s+9,79\\s+56,40")).match(text).hasMatch(), qPrintable(text));
    }

    // Two formulas for one note: at posting, the lines are picked by cod_sco, and on a reprint by
    // cod_ddt. Both must print the same note.
    void deliveryNote_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::newRow("at posting: by line group") << "{new_ddt.cod_sco} = 2 and {new_ddt.data_ddt} = date(2026,12,10)";
        QTest::newRow("reprint: by number") << "{new_ddt.cod_ddt} = 3 and {new_ddt.data_ddt} = date(2026,12,10)";
    }
    void deliveryNote()
    {
        QFETCH(QString, formula);
        const QString text = print(QStringLiteral("ddt.rpt"), formula);
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        for (const QString &s : QStringList{"DOCUMENTO DE TRANSPORTE", "CEMENTO GRIS", "TRANSPORTES RAPIDOS", "IDEM",
                                            "Sacos", "100 kg", "Fragil", "Venta", "09.30", "10/12/2026", "ROSA PEREZ"})
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing in\n") + text));
        // A line that belongs to no part of this note stays out.
        QVERIFY(!text.contains(QStringLiteral("NO ES DEL DDT")));
    }

    // An invoice number with no rows prints nothing and writes no file, instead of an empty form.
    void documentNotFoundPrintsNothing()
    {
        QVERIFY(print(QStringLiteral("fatture.rpt"),
                      QStringLiteral("{new_fattura.cod_fat} =99 and {new_fattura.data_fat} = date(2026,12,13)")).isNull());
        QVERIFY(!QFile::exists(out));
    }

    // A missing file makes run return false rather than throw. The call every window uses stays
    // silent too: no message and no PDF.
    void missingFilePrintsNothing()
    {
        PrintJob job;
        job.reportFile = shop->ctx.path(QStringLiteral("no_existe.rpt"));
        // Starts true, so the check below proves that run returned false.
        bool printed = true;
        try {
            printed = engine->run(job);
        } catch (...) {
            QFAIL("the engine raised an error");
        }
        QVERIFY(!printed);
        QVERIFY(!QFile::exists(out));
        // Through the call every window uses.
        shop->ctx.printing = engine.get();
        QVERIFY(!reports::Stampa_report(shop->ctx, QStringLiteral("no_existe.rpt")));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(shop->messages.texts(), QStringList());
    }

    // A report file that is there but malformed (a shop's copy edited by hand) prints nothing
    // and says so: which file, which line, what is wrong there.
    void malformedFileNamesItselfAndTheLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");   // after "El informe <path>"
        const QString head = QStringLiteral("title \"Clientes\"\n# rotos a mano\nquery\nSELECT nome FROM clienti WHERE {selection}\nend\n");
        QTest::newRow("unknown word") << head + "colunm nome \"Nombre\" 60\n"
                                      << " tiene un error en la linea 6: palabra desconocida: colunm.";
        QTest::newRow("unclosed text") << head + "\ncolumn nome \"Nombre 60\n"
                                       << " tiene un error en la linea 7: texto sin comillas de cierre.";
        QTest::newRow("query without selection") << "title \"x\"\nquery\nSELECT nome FROM clienti\nend\ncolumn nome \"N\" 10\n"
                                                 << " tiene un error en la linea 2: la consulta no tiene {selection}.";
        // Without a query, no line is named: the file as a whole cannot be used.
        QTest::newRow("no query") << "title \"x\"\ncolumn nome \"N\" 10\n"
                                  << " no se puede usar: no tiene consulta (query ... end).";
    }
    // Writes the text as roto.rpt in the shop folder and prints it through Stampa_report. That
    // call must return false, write no PDF and show one message giving the path, the fault and the
    // closing sentence.
    void malformedFileNamesItselfAndTheLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const QString path = shop->ctx.path(QStringLiteral("roto.rpt"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        shop->ctx.printing = engine.get();
        QVERIFY(!reports::Stampa_report(shop->ctx, QStringLiteral("roto.rpt")));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("El informe ") + path + message + QStringLiteral("\nNo se ha impreso nada.")});
    }

    // Each formula stops the print with no PDF. The clienti table still holds its two rows
    // afterwards, so no formula text ran against it.
    void unreadableFormulaPrintsNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("formula");
        QTest::newRow("unknown column") << "listino.rpt" << "{magazzino.prezzo_finto} > 0";
        QTest::newRow("unknown table") << "listino.rpt" << "{articoli.nome} = 'A'";
        // clienti exists, but the price list's query does not use it, so the formula is refused
        // for this file.
        QTest::newRow("table not in the report") << "listino.rpt" << "{clienti.nome} = 'A'";
        QTest::newRow("unclosed text") << "clienti.rpt" << "{clienti.nome} = 'ROSA";
        QTest::newRow("statement after the formula") << "clienti.rpt" << "{clienti.nome} = 'A'; DROP TABLE clienti";
        QTest::newRow("sql in place of a field") << "clienti.rpt" << "{clienti.nome) or 1=1 --} = 'A'";
        QTest::newRow("comment") << "clienti.rpt" << "{clienti.cod_cli} = 1 -- and {clienti.cod_cli} = 2";
        QTest::newRow("bad date") << "fatture.rpt" << "{new_fattura.data_fat} = date(2026,13,45)";
        QTest::newRow("no operator") << "clienti.rpt" << "{clienti.cod_cli} 1";
    }
    void unreadableFormulaPrintsNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, formula);
        QVERIFY(print(file, formula).isNull());
        QVERIFY(!QFile::exists(out));
        QCOMPARE(shop->value(QStringLiteral("select count(*) from clienti")).toInt(), 2);
    }

    // Quotes inside text stay text. The doubled quote finds O'BRIEN SL only, and the other two
    // texts match no customer at all, so both names stay hidden.
    void quoteCannotChangeTheQuery_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::newRow("doubled quote is part of the text") << "{clienti.nome} = 'O''BRIEN SL'"
            << QStringList{"O'BRIEN SL"} << QStringList{"ROSA PEREZ"};
        QTest::newRow("classic break-out stays a text") << "{clienti.nome} = 'x'' or ''1''=''1'"
            << QStringList{} << QStringList{"ROSA PEREZ", "O'BRIEN SL"};
        // Double quotes delimit text too; single quotes inside them are plain characters.
        QTest::newRow("double-quoted text with a quote") << "{clienti.nome} = \"x' or '1'='1\""
            << QStringList{} << QStringList{"ROSA PEREZ", "O'BRIEN SL"};
    }
    void quoteCannotChangeTheQuery()
    {
        QFETCH(QString, formula);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        const QString text = print(QStringLiteral("clienti.rpt"), formula);
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        for (const QString &s : shown) QVERIFY2(text.contains(s), qPrintable(text));
        for (const QString &s : hidden) QVERIFY2(!text.contains(s), qPrintable(text));
        QCOMPARE(shop->value(QStringLiteral("select count(*) from clienti")).toInt(), 2);
    }

    // The WITH ... DELETE query is stopped when it runs, not when the file is read. The print
    // fails, the error carries the engine's read-only refusal, and both customers remain.
    void reportQueriesCannotWrite()
    {
        QFile f(shop->ctx.path(QStringLiteral("borrar.rpt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("title \"x\"\nquery\nWITH c AS (SELECT 1) DELETE FROM clienti WHERE {selection}\nend\ncolumn nome \"N\" 10\n");
        f.close();
        QVERIFY(print(QStringLiteral("borrar.rpt"), QString()).isNull());
        // Each engine says it in its words: "readonly database", "read-only transaction".
        const QString refusal = shop->isPostgres() ? QStringLiteral("read-only") : QStringLiteral("readonly");
        QVERIFY2(engine->lastError().contains(refusal), qPrintable(engine->lastError()));
        QCOMPARE(shop->value(QStringLiteral("select count(*) from clienti")).toInt(), 2);
        // The program itself still writes afterwards.
        shop->exec(QStringLiteral("delete from clienti where cod_cli=2"));
        QCOMPARE(shop->value(QStringLiteral("select count(*) from clienti")).toInt(), 1);
    }

    // The file is written as Latin-1, so ó is one byte that is not valid UTF-8 on its own; the
    // caption must still print as ó.
    void reportFileSavedInTheWindowsCodePage()
    {
        QFile f(shop->ctx.path(QStringLiteral("ansi.rpt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("title \"Lista de clientes\"\nquery\nSELECT clienti.nome FROM clienti WHERE {selection}\nend\n"
                               "column nome \"Raz\u00f3n social\" 60\n").toLatin1());
        f.close();
        const QString text = print(QStringLiteral("ansi.rpt"), QString());
        QVERIFY2(text.contains(QStringLiteral("Raz\u00f3n social")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ROSA PEREZ")));
    }

    void longListBreaksPages()
    {
        // 150 articles added to the shop's own four give the 154 in the count line; the inserts
        // share one transaction.
        shop->db().beginTransaction();
        for (int i = 0; i < 150; ++i)
            article(*shop, 100 + i, QStringLiteral("77%1").arg(i, 4, 10, QLatin1Char('0')),
                    QStringLiteral("ARTICULO %1").arg(i, 3, 10, QLatin1Char('0')), 1, 0, 0, 0, 1, 0.01, 2, 0.02);
        shop->db().commit();
        const QString text = print(QStringLiteral("listino_e.rpt"), QString());
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        // At least three pages, and the file must hold exactly as many pages as the engine
        // counted.
        QVERIFY(engine->lastPageCount() >= 3);
        QCOMPARE(pdfPages(out), engine->lastPageCount());
        QVERIFY(text.contains(QStringLiteral("Página 3")));
        QVERIFY(text.contains(QStringLiteral("ARTICULO 149")));
        QVERIFY(text.contains(QStringLiteral("Artículos: 154")));
        // Every page repeats the shop and the column captions.
        QCOMPARE(text.count(QStringLiteral("FERRETERIA SOL")), engine->lastPageCount());
        QCOMPARE(text.count(QStringLiteral("Precio IVA inc.")), engine->lastPageCount());
    }

    void labelSheet()
    {
        // The last barcode drawn and three copies of its label.
        QImage bmp(120, 56, QImage::Format_RGB32);
        bmp.fill(Qt::white);
        QPainter p(&bmp);
        // 19 bars, 2 pixels wide and 6 pixels apart from x 4 to 112, over the top 44 rows.
        for (int x = 4; x < 116; x += 6) p.fillRect(x, 0, 2, 44, Qt::black);
        p.end();
        QVERIFY(bmp.save(QDir(shop->folder()).filePath(QStringLiteral("barcode.bmp")), "BMP"));
        // 26 copies of a pesetas-mode label (two lines): a full sheet of 3 x 8 and two more.
        for (int i = 1; i <= 26; ++i)
            shop->db().executeNative(QStringLiteral("INSERT INTO barcode (id_bar, descrizione) VALUES (?, ?)"),
                                     {i, QStringLiteral("TORNILLO EXTRA  \u00a3 150\r\n  E 0,90")});
        // The detail-font text goes into the job's detail font; the pdffonts check below looks for
        // a bold serif face.
        const QString text = print(QStringLiteral("barcode.rpt"), QString(), QStringLiteral("DETAIL;TNRoman;12;N;Y;N;N"));
        QVERIFY2(!text.isNull(), qPrintable(engine->lastError()));
        // 26 labels at 3 × 8 = 24 a sheet take two pages, the second holding 2.
        QCOMPARE(engine->lastPageCount(), 2);
        QCOMPARE(pdfPages(out), 2);
        // Each description's two halves are counted separately, 26 times each, one per label.
        QCOMPARE(text.count(QRegularExpression(QStringLiteral("TORNILLO EXTRA +\u00a3 150"))), 26);
        QCOMPARE(text.count(QStringLiteral("E 0,90")), 26);
        // The detail font reached the labels: a bold serif face.
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {out});
        // waitForFinished returns false if the tool could not start, which also fails the test.
        QVERIFY(fonts.waitForFinished(30000));
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(list.contains(QRegularExpression(QStringLiteral("(Roman|Times|Serif)[-A-Za-z]*Bold"))), qPrintable(list));
        // And the bitmap is on the sheet.
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out});
        QVERIFY(images.waitForFinished(30000));
        const QStringList rows = QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(rows.size() >= 3, qPrintable(rows.join(QLatin1Char('\n'))));   // two header lines and an image
    }

    // The same text form with other flags: the list rows must come out in an italic serif face.
    void detailFontAppliesToListRows()
    {
        QVERIFY(!print(QStringLiteral("listino.rpt"), QString(), QStringLiteral("DETAIL;TNRoman;9;Y;N;N;N")).isNull());
        QProcess fonts;
        fonts.start(QStringLiteral("pdffonts"), {out});
        QVERIFY(fonts.waitForFinished(30000));
        const QString list = QString::fromUtf8(fonts.readAllStandardOutput());
        QVERIFY2(list.contains(QRegularExpression(QStringLiteral("(Roman|Times|Serif)[-A-Za-z]*Italic"))), qPrintable(list));
        // Without it the rows keep the report's own font: no serif face at all.
        QVERIFY(!print(QStringLiteral("listino.rpt"), QString()).isNull());
        // The same QProcess runs again on the second PDF, which replaced the first at out.
        fonts.start(QStringLiteral("pdffonts"), {out});
        QVERIFY(fonts.waitForFinished(30000));
        QVERIFY(!QString::fromUtf8(fonts.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Roman|Times|Serif"))));
    }

    // The barcode table is empty in a fresh shop, so the label report prints nothing rather than a
    // blank sheet.
    void labelsWithoutRowsPrintNothing()
    {
        QVERIFY(print(QStringLiteral("barcode.rpt"), QString()).isNull());
        QVERIFY(!QFile::exists(out));
    }

    // setPreferPdf sends the print to a PDF in the shop's stampe folder. As the expected path
    // shows, the file is named after the report and the shop clock's date and time.
    void withoutPrinterThePdfGoesToStampe()
    {
        reports::ReportPrinting real(shop->ctx);
        real.setPreferPdf(true);
        // The fixed clock makes the output name known in advance.
        shop->clock.set(QDate(2026, 12, 13), QTime(10, 15, 0));
        PrintJob job;
        job.reportFile = shop->ctx.path(QStringLiteral("listino.rpt"));
        QVERIFY(real.run(job));
        const QString expected = QDir(shop->folder()).filePath(QStringLiteral("stampe/listino-20261213-101500.pdf"));
        QCOMPARE(real.lastOutputFile(), expected);
        QVERIFY(pdfText(expected).contains(QStringLiteral("MARTILLO")));
        // A second print in the same second keeps the first.
        QVERIFY(real.run(job));
        QVERIFY(real.lastOutputFile() != expected);
        QVERIFY(QFile::exists(expected));
    }
};

MERCALO_TEST_GUI_MAIN_BOTH_ENGINES(ReportPrintingTest)
#include "test_report_printing.moc"
