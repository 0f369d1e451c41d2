/*
 * Builds the shared data of the report tests on a TestShop: the report definitions copied into the
 * shop folder, a shop header, two VAT rates, two suppliers, two customers and four articles, then
 * ticket lines, three invoices and one delivery note that point at those lines. The pdftotext and
 * pdfinfo programs are run as external processes to read a printed PDF back as text and a page
 * count. Every ticket line refers to article 1, and the VAT-inclusive prices are worked out here
 * with the same 21 and 7 that fillShop stores.
 */
#pragma once
// A small shop for the report tests: the report files of the product copied into the shop
// folder, a few articles, suppliers, customers, tickets and documents, and a way to read a
// printed PDF back as text.
#include "support/TestShop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest/QtTest>

namespace mercalo::test {

// Copies every .rpt file from the folder named by MERCALO_REPORT_FILES. Each one is removed first
// because QFile::copy does not overwrite an existing file. A failed QVERIFY returns only from this
// function but still marks the current test failed.
inline void copyReportFiles(const QString &shopFolder)
{
    const QDir src(QStringLiteral(MERCALO_REPORT_FILES));
    for (const QString &name : src.entryList({QStringLiteral("*.rpt")}, QDir::Files)) {
        QFile::remove(QDir(shopFolder).filePath(name));
        QVERIFY(QFile::copy(src.filePath(name), QDir(shopFolder).filePath(name)));
    }
}

// The PDF's text as pdftotext lays it out.
inline QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Gives an empty string on a timeout of 30 s or a nonzero exit. "-" sends the text to standard
    // output, and -layout keeps the printed columns in place.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    // Gives -1 on a timeout or when the output has no "Pages:" line. Otherwise it gives the number
    // that follows that line.
    if (!p.waitForFinished(30000)) return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Inserts one magazzino row with a fixed description and unit. `previsto` is stock plus
// `integrazione` (5 + 15 = 20 for the first article), and each VAT-inclusive price is price × (100
// + rate) / 100, so 150 at 21 % gives 181.5.
inline void article(TestShop &shop, int code, const QString &codbar, const QString &nome, double giacenza,
                    double sottoscorta, double integrazione, int codFor, double pa, double paE, double pv,
                    double pvE, int aliquota = 1)
{
    // Any code other than 1 gets 7 %.
    const double rate = aliquota == 1 ? 21 : 7;
    shop.db().executeNative(
        QStringLiteral("INSERT INTO magazzino (cod_art, codbar, nome, descrizione, giacenza, sottoscorta, previsto, "
                       "integrazione, cod_for, prezzo_acquisto, prezzo_acquisto_e, prezzo_vendita, prezzo_vendita_e, "
                       "prezzo_vendita_iva, prezzo_vendita_iva_e, aliquota, un_misura) "
                       "VALUES (?, ?, ?, 'ACME', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'UD')"),
        {code, codbar, nome, giacenza, sottoscorta, giacenza + integrazione, integrazione, codFor, pa, paE, pv, pvE,
         pv * (100 + rate) / 100, pvE * (100 + rate) / 100, aliquota});
}

// Inserts one scontrino row for article 1 that is not yet invoiced (flag_fat 0). The totals are
// quantity × price in both currencies (10 × 5 = 50), and `sconto` is stored without reducing them.
inline void saleLine(TestShop &shop, int id, int codSco, const QString &data, const QString &reg, const QString &descr,
                     double quanti, double prezzo, double prezzoE, double iva, double sconto = 0)
{
    shop.db().executeNative(
        QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo, "
                       "prezzo_e, iva, sconto, ptot, ptot_e, flag_fat) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {id, codSco, data, reg, descr, quanti, prezzo, prezzoE, iva, sconto, quanti * prezzo, quanti * prezzoE});
}

// The shop of every report test.
inline void fillShop(TestShop &shop)
{
    Database &db = shop.db();
    // The UPDATE changes only an existing row with cod_gen 1 and inserts nothing.
    db.executeNative(QStringLiteral("UPDATE generale SET nome = 'FERRETERIA SOL', indirizzo = 'Calle Mayor 12', "
                                    "citta = '28001 Madrid', telfax = '91 555 12 34', cod_fisc = 'B12345678' WHERE cod_gen = 1"));
    db.executeNative(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 21), (2, 7)"));
    db.executeNative(QStringLiteral("INSERT INTO fornitori (cod_for, nome, telefono) VALUES (1, 'SUMINISTROS NORTE', '91 111'), "
                                    "(2, 'DISTRIBUCIONES SUR', '95 222')"));
    // The doubled quote stores the name O'BRIEN SL.
    db.executeNative(QStringLiteral("INSERT INTO clienti (cod_cli, nome, indirizzo, citta, cod_fiscale, sconto) VALUES "
                                    "(1, 'ROSA PEREZ', 'Plaza Sol 3', 'Toledo', '12345678Z', 0), "
                                    "(2, 'O''BRIEN SL', 'Calle Luna 1', 'Sevilla', 'B87654321', 5)"));
    //                   code codbar     nome        giac sotto integ for  pa    paE   pv    pvE
    article(shop, 1, QStringLiteral("8001"), QStringLiteral("TORNILLO"), 5, 10, 15, 1, 100, 0.60, 150, 0.90);
    // Article 1 above has 5 in stock against a minimum of 10, and articles 3 and 4 have none.
    article(shop, 2, QStringLiteral("8002"), QStringLiteral("MARTILLO"), 20, 5, 0, 2, 1000, 6.01, 1500, 9.02);
    article(shop, 3, QStringLiteral("8003"), QStringLiteral("ALICATE"), 0, 2, 3, 1, 800, 4.81, 1200, 7.21);
    // Supplier code 0 matches neither of the two suppliers inserted above.
    article(shop, 4, QStringLiteral("8004"), QStringLiteral("LLAVE INGLESA"), 0, 0, 0, 0, 700, 4.21, 1100, 6.61);
}

// Three invoices of 13/12/2026 and one delivery note of 10/12/2026:
// 5 from ticket A 7, 6 direct (register-F group 1), 7 from delivery note 3 (group 2 of 10/12).
inline void fillDocuments(TestShop &shop)
{
    // Dates go in as ISO text.
    const QString d13 = QStringLiteral("2026-12-13"), d10 = QStringLiteral("2026-12-10");
    const QString A = QStringLiteral("A"), B = QStringLiteral("B"), F = QStringLiteral("F");
    saleLine(shop, 1, 7, d13, A, QStringLiteral("TORNILLO ACME"), 2, 100, 0.60, 21);
    saleLine(shop, 2, 7, d13, A, QStringLiteral("MARTILLO ACME"), 1, 1000, 6.01, 21, 10);
    saleLine(shop, 3, 8, d13, A, QStringLiteral("OTRO TICKET"), 1, 500, 3.01, 21);
    saleLine(shop, 4, 7, d13, B, QStringLiteral("CAJA B MISMO NUMERO"), 1, 500, 3.01, 21);
    saleLine(shop, 5, 7, QStringLiteral("2026-12-12"), A, QStringLiteral("TICKET DE AYER"), 1, 500, 3.01, 21);
    // Direct invoice: lines stored last first.
    saleLine(shop, 6, 1, d13, F, QStringLiteral("PINTURA BLANCA"), 1, 2000, 12.02, 7);
    saleLine(shop, 7, 1, d13, F, QStringLiteral("CLAVO ACERO"), 10, 5, 0.03, 21);
    // Delivery note 3 of 10/12, group 2; a group 2 of 13/12 belongs to nobody here.
    saleLine(shop, 8, 2, d10, F, QStringLiteral("CEMENTO GRIS"), 4, 500, 3.01, 21);
    saleLine(shop, 9, 2, d13, F, QStringLiteral("NO ES DEL DDT"), 1, 999, 6.00, 21);

    Database &db = shop.db();
    // The first four columns take the shop's header from fillShop and the last four take customer
    // 1.
    const QString shopCols = QStringLiteral("nome_p, indirizzo_p, citta_p, cod_fisc_p, nome_c, indirizzo_c, citta_c, cod_fisc_c");
    const QString shopVals = QStringLiteral("'FERRETERIA SOL', 'Calle Mayor 12', '28001 Madrid', 'B12345678', "
                                            "'ROSA PEREZ', 'Plaza Sol 3', 'Toledo', '12345678Z'");
    // Invoice 5 takes ticket 7 in register A, with both cod_sco and cod_sco2 set to 7.
    db.executeNative(QStringLiteral("INSERT INTO new_fattura (cod_fat, cod_sco, cod_sco2, data_fat, flag_reg, euro, mezzo, colli, %1) "
                                    "VALUES (5, 7, 7, '2026-12-13', 'A', 1, 'Destinatario', 'Visibile', %2)").arg(shopCols, shopVals));
    // Invoice 6 is the direct one, with group 1 in register F, and it is the only one with euro 0.
    db.executeNative(QStringLiteral("INSERT INTO new_fattura (cod_fat, cod_sco, data_fat, flag_reg, euro, pagamento, colli, peso, porto, mezzo, %1) "
                                    "VALUES (6, 1, '2026-12-13', 'F', 0, 'Contado', '2', '10 kg', 'Pagado', 'Ceder', %2)").arg(shopCols, shopVals));
    // Delivery note 3 covers group 2 of the 10th, and its flag_fat of 7 matches invoice 7 below.
    db.executeNative(QStringLiteral("INSERT INTO new_ddt (cod_ddt, cod_sco, data_ddt, flag_reg, flag_fat, mezzo, mezzo2, vettore, ora_rit, "
                                    "data_rit, data_rit2, luogo_dest, est_beni, n_colli, peso, porto, annotazioni, cau_tra, pagamento, %1) "
                                    "VALUES (3, 2, '2026-12-10', 'F', 7, 'Transportador', ' ', 'TRANSPORTES RAPIDOS', '09.30', "
                                    "'2026-12-10', '2026-12-10', 'IDEM', 'Sacos', '4', '100 kg', 'Debido', 'Fragil', 'Venta', "
                                    "'30 dias', %2)").arg(shopCols, shopVals));
    // Invoice 7 links back through cod_ddt 3 and the note's date, the 10th.
    db.executeNative(QStringLiteral("INSERT INTO new_fattura (cod_fat, cod_sco, cod_ddt, data_ddt, data_fat, flag_reg, euro, mezzo, pagamento, colli, %1) "
                                    "VALUES (7, 2, 3, '2026-12-10', '2026-12-13', 'F', 1, 'Transportador', '30 dias', '4', %2)").arg(shopCols, shopVals));
}

} // namespace mercalo::test
