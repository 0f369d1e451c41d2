#include "store/ShopCopy.h"

#include "store/BulkInsert.h"
#include "store/Database.h"
#include "store/DbError.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <memory>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace mercalo::shopcopy {

namespace {

// A table of the shop as the copy goes through it: the columns its rows are read in order by,
// and the sums the check compares besides the row count. Decimal columns are summed in
// thousandths, rounded the same way on both engines, so the sums compare exactly.
struct TableCopy {
    QString name;
    QStringList key;        // "rowid": the row id, copied along
    QStringList whole;      // whole-number columns summed
    QStringList decimal;    // decimal columns summed in thousandths
    bool runningTotals = false;
};

bool keyedByRowid(const TableCopy &t) { return t.key == QStringList{QStringLiteral("rowid")}; }

QList<TableCopy> shopTables()
{
    const QString rowid = QStringLiteral("rowid");
    QList<TableCopy> tables = {
        {QStringLiteral("generale"), {rowid}, {rowid, "cod_gen", "ser1", "ser2", "usa_euro", "reg_euro"}, {"cambio_euro", "sottoscrta"}},
        {QStringLiteral("magazzino"), {rowid}, {rowid, "cod_art", "aliquota", "reparto", "cod_for", "offerta"},
         {"giacenza", "prezzo_acquisto", "prezzo_acquisto_e", "prezzo_vendita", "prezzo_vendita_e", "prezzo_vendita_iva_e"}},
        {QStringLiteral("clienti"), {rowid}, {rowid, "cod_cli"}, {"sconto"}},
        {QStringLiteral("fornitori"), {rowid}, {rowid, "cod_for"}, {}},
        {QStringLiteral("aliquote"), {rowid}, {rowid, "cod_aliquota"}, {"iva"}},
        {QStringLiteral("for_art"), {rowid}, {rowid, "cod_for", "cod_art"}, {}},
        {QStringLiteral("scontrino"), {rowid}, {rowid, "id_sco", "cod_sco", "cod_art", "flag_fat", "da_scaricare"},
         {"quanti", "prezzo", "prezzo_e", "ptot", "ptot_e", "prezzo_ivato_e"}},
        {QStringLiteral("acquisti"), {rowid}, {rowid, "cod_art"}, {"quanti", "prezzo", "prezzo_e"}},
        {QStringLiteral("new_fattura"), {rowid}, {rowid, "cod_fat", "cod_sco", "cod_ddt", "euro"}, {}},
        {QStringLiteral("new_ddt"), {rowid}, {rowid, "cod_ddt", "cod_sco", "flag_fat"}, {}},
        {QStringLiteral("barcode"), {rowid}, {rowid, "id_bar"}, {}},
        {QStringLiteral("pendenti_scritti"), {"diario"}, {"ultimo"}, {}},
        {QStringLiteral("ricalcolo_euro"), {"id"}, {"fatto_fino_a", "ultimo"}, {"cambio_vecchio", "cambio_nuovo"}},
        {QStringLiteral("importazione_listino"), {"id"}, {"righe"}, {}},
    };
    const QStringList amounts{"vendite", "vendite_e", "acquisti", "acquisti_e"};
    tables << TableCopy{QStringLiteral("totali_generali"), {"id"}, {"id"}, amounts, true}
           << TableCopy{QStringLiteral("totali_giorno"), {"data"}, {}, amounts, true}
           << TableCopy{QStringLiteral("totali_articolo_mese"), {"cod_art", "periodo"}, {"cod_art"}, amounts, true};
    return tables;
}

constexpr int kChunkRows = 10000;

QString quoted(const QString &column)
{
    return column == QLatin1String("rowid") ? column : QLatin1Char('"') + column + QLatin1Char('"');
}

QStringList quotedAll(const QStringList &columns)
{
    QStringList q;
    for (const QString &c : columns) q << quoted(c);
    return q;
}

// The table's columns on one side, the PostgreSQL key that stands for the row id left out.
QStringList columnsOf(Database &db, const QString &table)
{
    const QSqlRecord record = db.connection().record(table);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        if (record.fieldName(i) != QLatin1String("rowid")) columns << record.fieldName(i);
    return columns;
}

PGconn *postgresHandle(Database &db)
{
    const QVariant handle = db.connection().driver()->handle();
    // Qt names the type by the structure behind libpq's typedef.
    if (!handle.isValid() || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn *const *>(handle.constData());
}

// Rows into a table on a server through COPY: the rows stream in as text, in the transaction
// at hand (a statement per row, or even per few hundred rows, takes many times longer).
class CopyIn {
public:
    CopyIn(Database &db, const QString &table, const QStringList &quotedColumns) : m_conn(postgresHandle(db))
    {
        if (!m_conn) throw DbError(QStringLiteral("la conexion con el servidor no admite COPY"));
        const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, quotedColumns.join(QStringLiteral(", "))).toUtf8();
        PGresult *r = PQexec(m_conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        const QString why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
        if (!ok) throw DbError(why.isEmpty() ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : why);
        m_open = true;
    }

    ~CopyIn()
    {
        // Given up half-way (an error elsewhere): the server drops what it got, and the
        // connection is ready for the rollback.
        if (m_open) {
            PQputCopyEnd(m_conn, "copia interrumpida");
            while (PGresult *r = PQgetResult(m_conn)) PQclear(r);
        }
    }

    void add(const QVariantList &row)
    {
        for (int i = 0; i < row.size(); ++i) {
            if (i) m_buffer += '\t';
            appendValue(row[i]);
        }
        m_buffer += '\n';
        if (m_buffer.size() >= (1 << 20)) send();
    }

    void finish()
    {
        send();
        m_open = false;
        if (PQputCopyEnd(m_conn, nullptr) != 1) throw DbError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        QString why;
        while (PGresult *r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK && why.isEmpty()) why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            PQclear(r);
        }
        if (!why.isEmpty()) throw DbError(why);
    }

private:
    void send()
    {
        if (m_buffer.isEmpty()) return;
        if (PQputCopyData(m_conn, m_buffer.constData(), int(m_buffer.size())) != 1)
            throw DbError(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        m_buffer.clear();
    }

    // COPY's text form: \N for NULL, backslash escapes for the characters that separate.
    void appendValue(const QVariant &v)
    {
        if (v.isNull()) {
            m_buffer += "\\N";
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (qIsNaN(d)) m_buffer += "NaN";
            else if (qIsInf(d)) m_buffer += d > 0 ? "Infinity" : "-Infinity";
            else m_buffer += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
            return;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            m_buffer += QByteArray::number(v.toLongLong());
            return;
        default:
            break;
        }
        const QByteArray text = v.toString().toUtf8();
        for (const char c : text) {
            switch (c) {
            case '\\': m_buffer += "\\\\"; break;
            case '\t': m_buffer += "\\t"; break;
            case '\n': m_buffer += "\\n"; break;
            case '\r': m_buffer += "\\r"; break;
            default: m_buffer += c;
            }
        }
    }

    PGconn *m_conn;
    QByteArray m_buffer;
    bool m_open = false;
};

// Rows into a table of the target: on SQLite one statement prepared once, the values handed
// straight to the engine; on a server through COPY.
class RowWriter {
public:
    RowWriter(Database &db, const QString &table, const QStringList &columns)
    {
        if (db.isPostgres()) m_copy = std::make_unique<CopyIn>(db, table, quotedAll(columns));
        else m_bulk = std::make_unique<BulkInsert>(db, table, quotedAll(columns));
    }

    void add(const QVariantList &row)
    {
        if (m_bulk) m_bulk->insert(row);
        else m_copy->add(row);
    }

    void finish()
    {
        if (m_copy) m_copy->finish();
    }

private:
    std::unique_ptr<BulkInsert> m_bulk;
    std::unique_ptr<CopyIn> m_copy;
};

// Reads a table of the source in key order, a slice at a time (a server sends a whole result at
// once), after the last key of the slice before.
class RowReader {
public:
    RowReader(Database &db, const TableCopy &table, const QStringList &columns) : m_db(db)
    {
        QStringList select = quotedAll(table.key);
        m_keys = int(table.key.size());
        if (!keyedByRowid(table)) {
            // The key columns are among the table's own: read once, at the front.
            for (const QString &c : columns)
                if (!table.key.contains(c)) m_extra << c;
        } else {
            m_extra = columns;
        }
        m_keyColumns = table.key;
        select << quotedAll(m_extra);
        const QString keys = quotedAll(table.key).join(QStringLiteral(", "));
        m_first = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4")
                      .arg(select.join(QStringLiteral(", ")), table.name, keys).arg(kChunkRows);
        QStringList marks;
        for (int i = 0; i < m_keys; ++i) marks << QStringLiteral("?");
        const QString after = m_keys == 1 ? QStringLiteral("%1 > ?").arg(keys)
                                          : QStringLiteral("(%1) > (%2)").arg(keys, marks.join(QStringLiteral(", ")));
        m_next = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT %5")
                     .arg(select.join(QStringLiteral(", ")), table.name, after, keys).arg(kChunkRows);
    }

    // The column names of the rows handed out, in their order.
    QStringList rowColumns() const { return m_keyColumns + m_extra; }

    // The next slice's rows (empty at the end).
    QList<QVariantList> next()
    {
        QList<QVariantList> rows;
        if (m_done) return rows;
        QSqlQuery q = m_last.isEmpty() ? m_db.run(m_first) : m_db.run(m_next, m_last);
        const int width = m_keys + int(m_extra.size());
        while (q.next()) {
            QVariantList row;
            row.reserve(width);
            for (int i = 0; i < width; ++i) row << q.value(i);
            rows << std::move(row);
        }
        if (rows.size() < kChunkRows) m_done = true;
        if (!rows.isEmpty()) m_last = rows.last().mid(0, m_keys);
        return rows;
    }

private:
    Database &m_db;
    int m_keys = 1;
    QStringList m_keyColumns, m_extra;
    QString m_first, m_next;
    QVariantList m_last;
    bool m_done = false;
};

sqlite3 *sqliteHandle(Database &db)
{
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// File to file: each value goes from the source's statement to the target's as the engine holds
// it, in one pass over the table in key order (the read view keeps the source still meanwhile).
void copyNatively(Database &from, Database &to, const TableCopy &table, const QStringList &columns,
                  const std::function<void(qint64 rows)> &copied)
{
    sqlite3 *src = sqliteHandle(from);
    sqlite3 *dst = sqliteHandle(to);
    const QString list = quotedAll(columns).join(QStringLiteral(", "));
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
    const QByteArray select = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                  .arg(list, table.name, quotedAll(table.key).join(QStringLiteral(", "))).toUtf8();
    const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table.name, list, marks.join(QStringLiteral(", "))).toUtf8();
    sqlite3_stmt *read = nullptr, *write = nullptr;
    auto failure = [&](sqlite3 *db) {
        const DbError error(QString::fromUtf8(sqlite3_errmsg(db)), sqlite3_extended_errcode(db));
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        return error;
    };
    if (sqlite3_prepare_v2(src, select.constData(), int(select.size()), &read, nullptr) != SQLITE_OK) throw failure(src);
    if (sqlite3_prepare_v2(dst, insert.constData(), int(insert.size()), &write, nullptr) != SQLITE_OK) throw failure(dst);
    const int width = int(columns.size());
    qint64 rows = 0;
    int rc;
    while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
        for (int i = 0; i < width; ++i)
            if (sqlite3_bind_value(write, i + 1, sqlite3_column_value(read, i)) != SQLITE_OK) throw failure(dst);
        if (sqlite3_step(write) != SQLITE_DONE) throw failure(dst);
        sqlite3_reset(write);
        if (++rows % kChunkRows == 0) copied(rows);
    }
    if (rc != SQLITE_DONE) throw failure(src);
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    copied(rows);
}

// The row count and the chosen sums of a table, as whole numbers (decimals in thousandths).
struct Measures {
    QList<qint64> values;
};

Measures measure(Database &db, const TableCopy &table, const QStringList &sums)
{
    QStringList exprs{QStringLiteral("count(*)")};
    for (const QString &c : sums) {
        const bool decimal = table.decimal.contains(c);
        const QString col = quoted(c);
        // The server sums whole numbers as numeric, which the driver hands over as a floating
        // value: brought back to a whole number there, so that it arrives as one.
        if (db.isPostgres())
            exprs << (decimal ? QStringLiteral("coalesce(sum(trunc(%1 * 1000 + 0.5)::bigint), 0)::bigint").arg(col)
                              : QStringLiteral("coalesce(sum(%1), 0)::bigint").arg(col));
        else
            exprs << (decimal ? QStringLiteral("coalesce(sum(CAST(%1 * 1000 + 0.5 AS INTEGER)), 0)").arg(col)
                              : QStringLiteral("coalesce(sum(%1), 0)").arg(col));
    }
    QSqlQuery q = db.run(QStringLiteral("SELECT %1 FROM %2").arg(exprs.join(QStringLiteral(", ")), table.name));
    Measures m;
    if (!q.next()) throw DbError(QStringLiteral("sin resultado"));
    // Read as whole numbers, never through their text: a floating value's shortest text may be
    // "1e+05", which reads as no number at all.
    for (int i = 0; i < exprs.size(); ++i) {
        const QVariant v = q.value(i);
        bool ok = false;
        const qint64 n = v.typeId() == QMetaType::Double ? qint64(std::llround(v.toDouble(&ok))) : v.toLongLong(&ok);
        if (!ok) throw DbError(QStringLiteral("la suma de %1 no es un numero: %2").arg(i ? sums[i - 1] : QStringLiteral("filas"), v.toString()));
        m.values << n;
    }
    return m;
}

// The triggers of the target: they would count the running totals, which come along, a second
// time (and the rows come as they are kept already). Stopped while the rows come in, then
// started again, inside the same transaction.
QStringList triggersOff(Database &db, const QList<TableCopy> &tables, QStringList *on)
{
    QStringList off;
    if (db.isPostgres()) {
        for (const TableCopy &t : tables) {
            off << QStringLiteral("ALTER TABLE %1 DISABLE TRIGGER USER").arg(t.name);
            *on << QStringLiteral("ALTER TABLE %1 ENABLE TRIGGER USER").arg(t.name);
        }
        return off;
    }
    QSqlQuery q = db.run(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
    while (q.next()) {
        off << QStringLiteral("DROP TRIGGER \"%1\"").arg(q.value(0).toString());
        *on << q.value(1).toString();
    }
    return off;
}

// The indexes of the target besides the tables' keys, as the statements that make them: dropped
// while the rows come in and made again after (sorting once beats updating them row by row).
QList<QPair<QString, QString>> secondaryIndexes(Database &db)
{
    QSqlQuery q = db.run(db.isPostgres()
                             ? QStringLiteral("SELECT c.relname, pg_get_indexdef(c.oid) FROM pg_index x "
                                              "JOIN pg_class c ON c.oid = x.indexrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                              "WHERE n.nspname = current_schema() "
                                              "AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = c.oid) ORDER BY 1")
                             : QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1"));
    QList<QPair<QString, QString>> indexes;
    while (q.next()) indexes << qMakePair(q.value(0).toString(), q.value(1).toString());
    return indexes;
}

QString shownSum(qint64 value, bool decimal)
{
    if (!decimal) return QString::number(value);
    return QString::number(double(value) / 1000.0, 'f', 3);
}

QString tempPathFor(const QString &path)
{
    return path + QStringLiteral(".copia-%1").arg(QCoreApplication::applicationPid());
}

void removeFileWithJournal(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

QString databaseOf(const QString &location)
{
    if (Database::isServerAddress(location)) return location;
    if (QFileInfo(location).isFile()) return location;
    return QDir(location).filePath(QStringLiteral("solvara.mdb"));
}

Summary copyShop(const QString &from, const QString &to, const Progress &progress)
{
    const QString shownFrom = Database::displayLocation(from);
    const QString shownTo = Database::displayLocation(to);
    const QString untouched = QStringLiteral(" El destino %1 queda como estaba.").arg(shownTo);
    const bool fileTarget = !Database::isServerAddress(to);

    // A file target is never written over; it is filled under another name beside it and takes
    // its name only once it is complete and checked.
    QString folderMade;
    if (fileTarget) {
        if (QFileInfo::exists(to))
            throw DbError(QStringLiteral("No se ha copiado la tienda: %1 ya existe: no se sobrescribe (copiela en una carpeta sin base "
                                         "de datos).").arg(to) + untouched);
        const QString folder = QFileInfo(to).absolutePath();
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder))
                throw DbError(QStringLiteral("No se ha copiado la tienda: no se puede crear la carpeta %1.").arg(folder));
            folderMade = folder;
        }
    }
    const QString building = fileTarget ? tempPathFor(to) : to;
    auto cleanUp = [&] {
        if (!fileTarget) return;
        removeFileWithJournal(building);
        if (!folderMade.isEmpty()) QDir().rmdir(folderMade);
    };

    std::unique_ptr<Database> source;
    std::unique_ptr<Database> view;
    try {
        source = Database::open(from);
        if (!source->isSchemaCurrent())
            throw DbError(QStringLiteral("La base de datos %1 es de una version anterior y no se ha podido actualizar (no se puede "
                                         "escribir en ella): abrala antes con Mercalo donde se pueda escribir.").arg(shownFrom));
        // One moment of the source, however long the copy takes and whatever is sold meanwhile.
        view = source->openReadView();
    } catch (const DbError &e) {
        cleanUp();
        throw DbError(e.text() + untouched);
    }

    const QList<TableCopy> tables = shopTables();
    Summary summary;
    std::unique_ptr<Database> target;
    QString table;   // the table at hand, for the message of a failure
    try {
        if (fileTarget) removeFileWithJournal(building);
        target = Database::createUncommitted(building, false);

        // What the source holds, for the progress and for the check.
        QHash<QString, qint64> sourceRows;
        qint64 total = 0;
        for (const TableCopy &t : tables) {
            table = t.name;
            QSqlQuery q = view->run(QStringLiteral("SELECT count(*) FROM %1").arg(t.name));
            const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
            sourceRows.insert(t.name, n);
            total += n;
        }
        table.clear();

        QStringList triggersOn;
        for (const QString &s : triggersOff(*target, tables, &triggersOn)) target->run(s);
        const QList<QPair<QString, QString>> indexes = secondaryIndexes(*target);
        for (const auto &index : indexes) target->run(QStringLiteral("DROP INDEX %1").arg(index.first));
        qint64 done = 0;
        if (progress) progress(Stage::Copying, 0, total);
        for (const TableCopy &t : tables) {
            table = t.name;
            const QStringList columns = columnsOf(*target, t.name);
            const QStringList sourceColumns = columnsOf(*view, t.name);
            for (const QString &c : sourceColumns)
                if (!columns.contains(c))
                    throw DbError(QStringLiteral("la columna %1 del origen no existe en el destino").arg(c));
            for (const QString &c : columns)
                if (!sourceColumns.contains(c))
                    throw DbError(QStringLiteral("la columna %1 no existe en el origen").arg(c));
            // The target's own first rows (the all-time totals row) give way to the source's.
            target->run(QStringLiteral("DELETE FROM %1").arg(t.name));
            RowReader reader(*view, t, columns);
            if (sqliteHandle(*view) && sqliteHandle(*target)) {
                const qint64 start = done;
                copyNatively(*view, *target, t, reader.rowColumns(), [&](qint64 rows) {
                    done = start + rows;
                    if (progress) progress(Stage::Copying, done, total);
                });
            } else {
                RowWriter writer(*target, t.name, reader.rowColumns());
                for (QList<QVariantList> rows = reader.next(); !rows.isEmpty(); rows = reader.next()) {
                    for (const QVariantList &row : std::as_const(rows)) writer.add(row);
                    done += rows.size();
                    if (progress) progress(Stage::Copying, done, total);
                }
                writer.finish();
            }
            // New rows on the server are numbered on from the copied ones.
            if (target->isPostgres() && keyedByRowid(t))
                target->run(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid'), "
                                           "(SELECT coalesce(max(rowid), 0) + 1 FROM %1), false)").arg(t.name));
            ++summary.tables;
        }
        summary.rows = done;
        table.clear();
        for (const auto &index : indexes) target->run(index.second);
        for (const QString &s : std::as_const(triggersOn)) target->run(s);

        // The check, before anything of the target is kept: every table's rows and sums.
        if (progress) progress(Stage::Checking, 0, tables.size());
        int checked = 0;
        for (const TableCopy &t : tables) {
            table = t.name;
            const QStringList sums = t.whole + t.decimal;
            const Measures there = measure(*target, t, sums);
            const Measures here = measure(*view, t, sums);
            if (here.values[0] != sourceRows.value(t.name) || there.values[0] != here.values[0])
                throw DbError(QStringLiteral("la copia no coincide: %1 filas en el origen, %2 en el destino")
                                  .arg(here.values[0]).arg(there.values[0]));
            for (int i = 0; i < sums.size(); ++i) {
                if (here.values[i + 1] == there.values[i + 1]) continue;
                const bool decimal = t.decimal.contains(sums[i]);
                throw DbError(QStringLiteral("la copia no coincide: la suma de %1 es %2 en el origen y %3 en el destino")
                                  .arg(sums[i], shownSum(here.values[i + 1], decimal), shownSum(there.values[i + 1], decimal)));
            }
            summary.sums += int(sums.size());
            if (progress) progress(Stage::Checking, ++checked, tables.size());
        }
        table.clear();

        target->commit();
        if (fileTarget) {
            // The shop's files keep their log beside them; then the copy takes its name.
            target->run(QStringLiteral("PRAGMA journal_mode = WAL"));
            target->close();
            target.reset();
            if (!QFile::rename(building, to))
                throw DbError(QStringLiteral("no se puede dar el nombre %1 a la copia terminada").arg(to));
        }
    } catch (const DbError &e) {
        if (target) {
            try {
                if (target->inTransaction()) target->rollback();
            } catch (const DbError &) {
            }
            target->close();
            target.reset();
        }
        cleanUp();
        const QString where = table.isEmpty() ? QString() : QStringLiteral(" (tabla %1)").arg(table);
        QString why = e.text().trimmed();
        while (why.endsWith(QLatin1Char('.'))) why.chop(1);
        throw DbError(QStringLiteral("No se ha copiado la tienda de %1 a %2%3: %4.%5").arg(shownFrom, shownTo, where, why, untouched));
    }
    return summary;
}

} // namespace mercalo::shopcopy
