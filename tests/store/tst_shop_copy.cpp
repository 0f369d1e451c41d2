// A whole shop copied between a folder's solvara.mdb and a PostgreSQL database, every way round:
// the copy holds the same rows with the same row ids, its running totals go on counting once, a
// target that holds anything is refused and a copy that fails leaves nothing behind. And the
// command line doing it, without ever showing a password.
#include "store/Database.h"
#include "store/DbError.h"
#include "store/Schema.h"
#include "store/ShopCopy.h"
#include "support/PgServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

using namespace mercalo;
using test::PgServer;

namespace {

// The rows of a query, each value written so that the two engines' forms of the same value
// read the same (numbers by their value, NULL apart from an empty text).
QStringList rowsOf(Database &db, const QString &sql)
{
    QSqlQuery q = db.run(sql);
    QStringList rows;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) {
                row << QStringLiteral("<NULL>");
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            case QMetaType::Double:
                row << QString::number(v.toDouble(), 'g', 17);
                break;
            default:
                row << QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
            }
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// Every table the copy takes, with the columns that order its rows.
const QList<QPair<QString, QString>> &shopTables()
{
    static const QList<QPair<QString, QString>> t = {
        {"generale", "rowid"}, {"magazzino", "rowid"}, {"clienti", "rowid"}, {"fornitori", "rowid"}, {"aliquote", "rowid"},
        {"for_art", "rowid"}, {"scontrino", "rowid"}, {"acquisti", "rowid"}, {"new_fattura", "rowid"}, {"new_ddt", "rowid"},
        {"barcode", "rowid"}, {"pendenti_scritti", "diario"}, {"ricalcolo_euro", "id"}, {"importazione_listino", "id"},
        {"totali_generali", "id"},
        {"totali_giorno", "data"}, {"totali_articolo_mese", "cod_art, periodo"},
    };
    return t;
}

// A table's own columns in name order (the server's stand-in for the row id left out), quoted.
QStringList columnsOf(Database &db, const QString &table)
{
    const QSqlRecord record = db.connection().record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i) != QLatin1String("rowid")) columns << record.fieldName(i);
    columns.sort();
    for (QString &c : columns) c = QLatin1Char('"') + c + QLatin1Char('"');
    return columns;
}

// The statement that reads the whole of a table, every column, in the same order on both engines.
QString wholeTable(Database &db, const QString &table, const QString &key)
{
    QStringList columns = columnsOf(db, table);
    if (key == QLatin1String("rowid")) columns.prepend(key);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QStringLiteral(", ")), table, key);
}

// A row written column by column, the values bound.
void insertRow(Database &db, const QString &table, const QList<QPair<QString, QVariant>> &row)
{
    QStringList columns, marks;
    QVariantList values;
    for (const auto &[column, value] : row) {
        columns << QLatin1Char('"') + column + QLatin1Char('"');
        marks << QStringLiteral("?");
        values << value;
    }
    db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
           values);
}

// Texts for the given columns: each names its column and carries an apostrophe.
QList<QPair<QString, QVariant>> texts(const QStringList &columns, const QString &tag)
{
    QList<QPair<QString, QVariant>> row;
    for (const QString &c : columns) row << qMakePair(c, QVariant(c + QStringLiteral(" dell'") + tag));
    return row;
}

// A small shop whose sums matter, in which every column of every table holds, in some row, a
// value other than its default: names with an apostrophe, NULLs and empty texts besides, dates,
// yes/no columns, sale lines and loads (the running totals), a deleted article (a gap in the row
// ids), sums that are round numbers, an unfinished euro re-computation.
void fillShop(Database &db)
{
    db.run(QStringLiteral("UPDATE generale SET nome = ?, indirizzo = ?, citta = ?, telfax = '06 1234', cod_fisc = 'IT0123', custom = ?, "
                          "ser1 = 1, ser2 = 2, tipo_cassa = 'RK80', sottoscrta = 7.5, data_euro = '2001-12-31', usa_euro = 1, "
                          "cambio_euro = 1936.27, reg_euro = 1"),
           {QStringLiteral("Bar dell'Angolo"), QStringLiteral("Via dell'Orto 3"), QStringLiteral("Sant'Elpidio"), QStringLiteral("x")});
    const QVariant null;
    struct Article { int cod; const char *nome; QVariant descrizione; double euro; int offerta; double giacenza; };
    const Article articles[] = {
        {1, "Pan d'oro", QStringLiteral("dolce di Natale"), 12.5, 1, 7.25},
        {2, "Vino rosso", null, 6.1, 0, 120},
        {3, "Da togliere", null, 1, 0, 0},
        {4, "L'acqua \"minerale\"", QStringLiteral(""), 0.35, 1, -3.5},
        {5, "Caffe", QStringLiteral("miscela 100% arabica"), 4.2, 0, 0.001},
    };
    for (const Article &a : articles)
        db.run(QStringLiteral("INSERT INTO magazzino (cod_art, nome, descrizione, codbar, un_misura, colore, taglia, prezzo_acquisto, "
                              "prezzo_acquisto_e, prezzo_vendita, prezzo_vendita_e, prezzo_vendita_iva, prezzo_vendita_iva_e, aliquota, "
                              "sconto, offerta, reparto, giacenza, sottoscorta, previsto, integrazione, cod_for) "
                              "VALUES (?, ?, ?, ?, 'PZ', 'rosso', 'XL', ?, ?, ?, ?, ?, ?, 1, ?, ?, 3, ?, 2.5, 30, ?, ?)"),
               {a.cod, QString::fromUtf8(a.nome), a.descrizione, QStringLiteral("80000000000%1").arg(a.cod), a.euro * 0.6 * 1936.27,
                a.euro * 0.6, a.euro * 1936.27, a.euro, a.euro * 1.22 * 1936.27, a.euro * 1.22, a.cod == 4 ? QVariant(12.5) : null,
                a.offerta, a.giacenza, 30 - a.giacenza, a.cod == 2 ? QVariant(7) : null});
    db.run(QStringLiteral("DELETE FROM magazzino WHERE cod_art = 3"));
    // Discounts summing to a round 100: the server hands such a sum over as a floating value.
    db.run(QStringLiteral("INSERT INTO clienti (cod_cli, nome, indirizzo, citta, cod_fiscale, telefono, fax, \"e-mail\", sconto) "
                          "VALUES (1, ?, 'Via Roma 1', 'Roma', 'DMC01', '06 1', '06 2', NULL, 60), "
                          "(2, 'Rossi', '', NULL, NULL, NULL, NULL, 'r@x.it', 40), (3, 'Bianchi', NULL, NULL, NULL, NULL, NULL, NULL, 0)"),
           {QStringLiteral("D'Amico")});
    insertRow(db, QStringLiteral("fornitori"),
              QList<QPair<QString, QVariant>>{{"cod_for", 7}} + texts({"nome", "indirizzo", "citta", "cod_fiscale", "telefono", "fax", "e-mail"},
                                                                  QStringLiteral("Olio")));
    db.run(QStringLiteral("INSERT INTO aliquote (cod_aliquota, iva) VALUES (1, 22), (2, 4.5)"));
    db.run(QStringLiteral("INSERT INTO for_art (cod_for, cod_art) VALUES (7, 2), (7, 5)"));
    struct Line { int sco; const char *data; int art; double q; double ptotE; int open; };
    const Line lines[] = {{1, "2026-11-30", 1, 2, 25, 0}, {1, "2026-11-30", 2, 1.5, 9.15, 0}, {2, "2026-12-01", 5, 3, 12.6, 0},
                          {3, "2026-12-13", 1, -1, -12.5, 1}, {3, "2026-12-13", 4, 6, 2.1, 1}, {4, "2025-01-31", 2, 1, 6.1, 0}};
    int id = 1;
    for (const Line &l : lines)
        db.run(QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo, prezzo_e, iva, "
                              "sconto, ptot, ptot_e, flag_fat, prezzo_ivato, prezzo_ivato_e, da_scaricare) "
                              "VALUES (?, ?, ?, 'A', ?, ?, ?, ?, ?, 22, ?, ?, ?, ?, ?, ?, ?)"),
               {id++, l.sco, QString::fromLatin1(l.data), l.art, QStringLiteral("linea %1'").arg(l.art), l.q, l.ptotE / l.q * 1936.27,
                l.ptotE / l.q, l.sco == 2 ? QVariant(10) : null, l.ptotE * 1936.27, l.ptotE, l.sco == 2 ? 1 : 0,
                l.open ? QVariant(l.ptotE / l.q * 1936.27) : null, l.open ? QVariant(l.ptotE / l.q) : null, l.open});
    // A line typed without an article, and one without a date.
    db.run(QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, ptot, ptot_e) "
                          "VALUES (7, 5, '2026-12-13', 'B', NULL, 'varios', 1, 1936.27, 1), (8, 6, NULL, 'B', 2, NULL, 1, 0.1, 0.2)"));
    db.run(QStringLiteral("INSERT INTO acquisti (cod_art, quanti, prezzo, prezzo_e, data) VALUES (1, 10, 96813.5, 50, '2026-11-02'), "
                          "(2, 24, 0.3, 0.1, '2026-12-01'), (5, 1, NULL, NULL, NULL)"));
    insertRow(db, QStringLiteral("new_fattura"),
              QList<QPair<QString, QVariant>>{{"cod_fat", 1}, {"data_fat", "2026-12-01"}, {"cod_sco", 2}, {"cod_sco2", 2}, {"cod_ddt", 1},
                                              {"data_ddt", "2026-11-30"}, {"flag_reg", "F"}, {"euro", 1}}
                  + texts({"nome_p", "indirizzo_p", "citta_p", "cod_fisc_p", "nome_c", "indirizzo_c", "citta_c", "cod_fisc_c",
                           "pagamento", "colli", "peso", "porto", "mezzo"},
                          QStringLiteral("Orso")));
    insertRow(db, QStringLiteral("new_ddt"),
              QList<QPair<QString, QVariant>>{{"cod_ddt", 1}, {"data_ddt", "2026-11-30"}, {"cod_sco", 1}, {"flag_reg", "F"}, {"flag_fat", 1},
                                              {"data_rit", "2026-11-30"}, {"data_rit2", "2026-12-02"}}
                  + texts({"nome_p", "indirizzo_p", "citta_p", "cod_fisc_p", "nome_c", "indirizzo_c", "citta_c", "cod_fisc_c", "mezzo",
                           "mezzo2", "vettore", "ora_rit", "ora_rit2", "luogo_dest", "est_beni", "n_colli", "peso", "porto",
                           "annotazioni", "cau_tra", "pagamento"},
                          QStringLiteral("Orso")));
    db.run(QStringLiteral("INSERT INTO barcode (id_bar, descrizione) VALUES (4, ?)"), {QStringLiteral("etichetta dell'acqua")});
    db.run(QStringLiteral("INSERT INTO pendenti_scritti (diario, ultimo) VALUES ('pendientes-caja-a.txt', 42)"));
    db.run(QStringLiteral("INSERT INTO ricalcolo_euro (id, cambio_vecchio, cambio_nuovo, fatto_fino_a, ultimo) VALUES (1, 1936.27, 166.386, 2, 5)"));
    db.run(QStringLiteral("INSERT INTO importazione_listino (id, righe, impronta) VALUES (1, 250000, 'c0ffee')"));
    // Every running total with a rounding error collected: the total (sum and error) stays as it was.
    for (const char *t : {"totali_generali", "totali_giorno", "totali_articolo_mese"}) {
        QStringList set;
        for (const char *c : {"vendite", "vendite_e", "acquisti", "acquisti_e"})
            set << QStringLiteral("%1 = %1 - 0.25, %1_resto = %1_resto + 0.25").arg(QString::fromLatin1(c));
        db.run(QStringLiteral("UPDATE %1 SET %2").arg(QString::fromLatin1(t), set.join(QStringLiteral(", "))));
    }
}

// The columns of a table that hold nothing but their default (NULL, an empty text, 0) in every row.
QStringList columnsLeftAtDefault(Database &db, const QString &table)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT * FROM %1").arg(table));
    const QSqlRecord record = q.record();
    QVector<bool> set(record.count(), false);
    while (q.next())
        for (int i = 0; i < record.count(); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) continue;
            bool number = false;
            const double d = v.toDouble(&number);
            if (number ? d != 0 : !v.toString().isEmpty()) set[i] = true;
        }
    QStringList left;
    for (int i = 0; i < record.count(); ++i)
        if (!set[i]) left << record.fieldName(i);
    return left;
}

// A database of the given kind: a new folder (inside `dir`) or a new empty database on the test server.
QString newLocation(bool server, const QTemporaryDir &dir, const QString &name)
{
    if (server) return PgServer::shared().createDatabase();
    return QDir(dir.path()).filePath(name + QStringLiteral("/solvara.mdb"));
}

QString makeSource(bool server, const QTemporaryDir &dir)
{
    const QString location = newLocation(server, dir, QStringLiteral("origen"));
    if (!server) QDir().mkpath(QFileInfo(location).absolutePath());
    Database::create(location);
    auto db = Database::open(location);
    fillShop(*db);
    return location;
}

// Tables on a server database (none: nothing was left behind).
int serverTables(const QString &address)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("look"));
    const QUrl url(address);
    db.setHostName(url.host());
    db.setPort(url.port());
    db.setUserName(url.userName());
    db.setPassword(url.password());
    db.setDatabaseName(url.path().mid(1));
    int n = -1;
    if (db.open()) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace s ON s.oid = c.relnamespace "
                                  "WHERE s.nspname = 'public' AND c.relkind = 'r'")) && q.next())
            n = q.value(0).toInt();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return n;
}

QVariant scalar(Database &db, const QString &sql)
{
    QSqlQuery q = db.run(sql);
    return q.next() ? q.value(0) : QVariant();
}

// The rows of all the tables the copy takes.
qint64 allRows(Database &db)
{
    QStringList counts;
    for (const QString &t : schema::tableNames() + QStringList{"pendenti_scritti", "ricalcolo_euro", "importazione_listino", "totali_generali", "totali_giorno",
                                                             "totali_articolo_mese"})
        counts << QStringLiteral("(SELECT count(*) FROM %1)").arg(t);
    return scalar(db, QStringLiteral("SELECT ") + counts.join(QStringLiteral(" + "))).toLongLong();
}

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

} // namespace

class TstShopCopy : public QObject {
    Q_OBJECT

private slots:
    void directions_data()
    {
        QTest::addColumn<bool>("fromServer");
        QTest::addColumn<bool>("toServer");
        QTest::newRow("folder to folder") << false << false;
        QTest::newRow("folder to server") << false << true;
        QTest::newRow("server to folder") << true << false;
        QTest::newRow("server to server") << true << true;
    }
    void copyHoldsTheSameShop_data() { directions_data(); }
    void copyHoldsTheSameShop()
    {
        QFETCH(bool, fromServer);
        QFETCH(bool, toServer);
        QTemporaryDir dir;
        const QString from = makeSource(fromServer, dir);
        const QString to = newLocation(toServer, dir, QStringLiteral("destino"));

        QList<std::tuple<shopcopy::Stage, qint64, qint64>> calls;
        shopcopy::Summary summary;
        try {
            summary = shopcopy::copyShop(from, to, [&](shopcopy::Stage s, qint64 done, qint64 total) {
                calls << std::make_tuple(s, done, total);
            });
        } catch (const DbError &e) {
            QFAIL(qPrintable(e.text()));
        }

        auto source = Database::open(from);
        auto copy = Database::open(to);
        QVERIFY(copy->hasRunningTotals());
        for (const auto &[table, key] : shopTables()) {
            // The fixture leaves no column at its default, so a column the copy loses or
            // empties shows.
            QCOMPARE(columnsLeftAtDefault(*source, table), QStringList());
            const QString sql = wholeTable(*source, table, key);
            QCOMPARE(wholeTable(*copy, table, key), sql);
            const QStringList expected = rowsOf(*source, sql);
            QCOMPARE(rowsOf(*copy, sql), expected);
        }
        // The fixture's awkward values came through as they were, not just equal on both sides.
        QSqlQuery nulls = copy->run(QStringLiteral("SELECT (SELECT count(*) FROM magazzino WHERE descrizione IS NULL), "
                                                   "(SELECT count(*) FROM magazzino WHERE descrizione = ''), "
                                                   "(SELECT nome FROM generale), (SELECT max(rowid) FROM magazzino)"));
        QVERIFY(nulls.next());
        QCOMPARE(nulls.value(0).toInt(), 1);
        QCOMPARE(nulls.value(1).toInt(), 1);
        QCOMPARE(nulls.value(2).toString(), QStringLiteral("Bar dell'Angolo"));
        QCOMPARE(nulls.value(3).toInt(), 5);   // the deleted article's row id stays a gap
        QCOMPARE(summary.tables, 17);
        QCOMPARE(summary.rows, allRows(*source));
        QCOMPARE(allRows(*copy), summary.rows);

        // Progress: rows copied, rising to all of them, then the tables checked.
        QVERIFY(!calls.isEmpty());
        qint64 last = -1;
        for (const auto &[stage, done, total] : calls) {
            if (stage != shopcopy::Stage::Copying) continue;
            QCOMPARE(total, summary.rows);
            QVERIFY(done >= last);
            last = done;
        }
        QCOMPARE(last, summary.rows);
        QCOMPARE(std::get<0>(calls.last()), shopcopy::Stage::Checking);
        QCOMPARE(std::get<1>(calls.last()), qint64(17));

        // The copy goes on as a shop: a new sale is counted once in the totals, and a new row
        // is numbered after the copied ones.
        const double before = scalar(*copy, QStringLiteral("SELECT vendite_e + vendite_e_resto FROM totali_generali")).toDouble();
        QCOMPARE(before, scalar(*source, QStringLiteral("SELECT vendite_e + vendite_e_resto FROM totali_generali")).toDouble());
        copy->run(QStringLiteral("INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti, ptot, ptot_e) "
                                 "VALUES (9, 7, '2026-12-14', 'A', 1, 1, 19362.7, 10)"));
        QSqlQuery after = copy->run(QStringLiteral("SELECT (SELECT vendite_e + vendite_e_resto FROM totali_generali), "
                                                   "(SELECT sum(ptot_e) FROM scontrino), (SELECT rowid FROM scontrino WHERE id_sco = 9)"));
        QVERIFY(after.next());
        QVERIFY(qAbs(after.value(0).toDouble() - (before + 10)) < 1e-9);
        QVERIFY(qAbs(after.value(0).toDouble() - after.value(1).toDouble()) < 1e-9);
        QCOMPARE(after.value(2).toInt(), 9);
    }

    void targetHoldingAShopIsRefusedAndUnchanged_data() { directions_data(); }
    void targetHoldingAShopIsRefusedAndUnchanged()
    {
        QFETCH(bool, fromServer);
        QFETCH(bool, toServer);
        QTemporaryDir dir;
        const QString from = makeSource(fromServer, dir);
        const QString to = newLocation(toServer, dir, QStringLiteral("destino"));
        if (!toServer) QDir().mkpath(QFileInfo(to).absolutePath());
        Database::create(to);
        {
            auto target = Database::open(to);
            target->run(QStringLiteral("INSERT INTO magazzino (cod_art, nome, giacenza) VALUES (77, 'Lo que ya estaba', 3)"));
        }
        const QString text = refusal([&] { shopcopy::copyShop(from, to); });
        QVERIFY2(text.contains(QLatin1String("no se sobrescribe")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("queda como estaba")), qPrintable(text));
        auto target = Database::open(to);
        QCOMPARE(rowsOf(*target, QStringLiteral("SELECT cod_art, nome, giacenza FROM magazzino")),
                 QStringList{QStringLiteral("77|'Lo que ya estaba'|3")});
        QCOMPARE(scalar(*target, QStringLiteral("SELECT count(*) FROM scontrino")).toInt(), 0);
        QCOMPARE(scalar(*target, QStringLiteral("SELECT nome FROM generale")).toString(), QString());
    }

    void failedCopyLeavesNothing_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<bool>("toServer");
        QTest::addColumn<QString>("table");
        // A column of the source the target has not got: the copy would lose it.
        const QString extra = QStringLiteral("ALTER TABLE acquisti ADD COLUMN nota TEXT");
        QTest::newRow("extra column, into a folder") << extra << false << "acquisti";
        QTest::newRow("extra column, into a server") << extra << true << "acquisti";
        // A text where the server keeps a number: refused by the server half-way through the rows.
        QTest::newRow("text in a number column, into a server")
            << "UPDATE scontrino SET quanti = 'molti' WHERE id_sco = 5" << true << "scontrino";
    }
    void failedCopyLeavesNothing()
    {
        QFETCH(QString, spoil);
        QFETCH(bool, toServer);
        QFETCH(QString, table);
        QTemporaryDir dir;
        const QString from = makeSource(false, dir);
        {
            auto db = Database::open(from);
            db->run(spoil);
        }
        const QString to = newLocation(toServer, dir, QStringLiteral("destino"));
        const QString text = refusal([&] { shopcopy::copyShop(from, to); });
        QVERIFY2(text.contains(QStringLiteral("(tabla %1)").arg(table)), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("queda como estaba")), qPrintable(text));
        if (toServer) {
            QVERIFY2(!text.contains(PgServer::shared().password()), qPrintable(text));
            QCOMPARE(serverTables(to), 0);
            // And the same database takes a copy of a good shop afterwards.
            shopcopy::copyShop(makeSource(true, dir), to);
            QCOMPARE(scalar(*Database::open(to), QStringLiteral("SELECT count(*) FROM scontrino")).toInt(), 8);
        } else {
            // Neither the database nor the file it was being built in, nor the folder made for it.
            QVERIFY(!QFileInfo::exists(QFileInfo(to).absolutePath()));
        }
    }

    void commandLineCopiesAndHidesThePassword()
    {
        const QString bin = qEnvironmentVariable("MERCALO_BIN");
        QVERIFY2(!bin.isEmpty(), "MERCALO_BIN not set");
        QTemporaryDir dir;
        const QString from = makeSource(false, dir);
        const QString fromFolder = QFileInfo(from).absolutePath();
        const QString toFolder = dir.filePath(QStringLiteral("copia"));

        QProcess p;
        p.start(bin, {QStringLiteral("--copy-database"), fromFolder, toFolder});
        QVERIFY(p.waitForFinished(60000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(out.contains(QStringLiteral("Tienda copiada de %1 a %2").arg(from, QDir(toFolder).filePath("solvara.mdb"))), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("coinciden con el origen")), qPrintable(out));
        QVERIFY2(err.contains(QLatin1String("filas (100 %)")), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("Comprobando: 17 de 17 tablas")), qPrintable(err));
        auto copy = Database::open(QDir(toFolder).filePath(QStringLiteral("solvara.mdb")));
        QCOMPARE(scalar(*copy, QStringLiteral("SELECT count(*) FROM scontrino")).toInt(), 8);
        // Only solvara.mdb is left in the folder (no file it was built in).
        copy.reset();
        QCOMPARE(QDir(toFolder).entryList(QDir::Files), QStringList{QStringLiteral("solvara.mdb")});

        // Again into the same folder: refused, non-zero, nothing changed.
        QProcess again;
        again.start(bin, {QStringLiteral("--copy-database"), fromFolder, toFolder});
        QVERIFY(again.waitForFinished(60000));
        QVERIFY(again.exitCode() != 0);
        QVERIFY(QString::fromUtf8(again.readAllStandardError()).contains(QLatin1String("no se sobrescribe")));

        // Into a server, its password in the address: never printed.
        const QString address = PgServer::shared().createDatabase();
        QVERIFY(address.contains(PgServer::shared().password()));
        QProcess server;
        server.start(bin, {QStringLiteral("--copy-database"), fromFolder, address});
        QVERIFY(server.waitForFinished(60000));
        const QString all = QString::fromUtf8(server.readAllStandardOutput() + server.readAllStandardError());
        QCOMPARE(server.exitCode(), 0);
        QVERIFY2(all.contains(Database::displayLocation(address)), qPrintable(all));
        QVERIFY2(!all.contains(PgServer::shared().password()), qPrintable(all));

        // A missing target is a usage error.
        QProcess usage;
        usage.start(bin, {QStringLiteral("--copy-database"), fromFolder});
        QVERIFY(usage.waitForFinished(20000));
        QCOMPARE(usage.exitCode(), 2);
        QVERIFY(QString::fromUtf8(usage.readAllStandardError()).contains(QLatin1String("--copy-database ORIGEN DESTINO")));
    }
};

QTEST_GUILESS_MAIN(TstShopCopy)
#include "tst_shop_copy.moc"
