/*
 * Backs a result set in one of two ways. It either keeps a list of row ids and reads the rows on
 * demand into a cache, or it reads every row at once. The constructor chooses: a dynaset whose
 * translated statement is a plain select over one table becomes keyed and updatable, and anything
 * else keeps all its rows in memory. load fills the field names and the ids or rows; until it runs
 * the set is empty. Moves, finds and bookmarks only change a position in that list. edit and
 * addNew collect pending values, which update converts with convertWrite and writes back.
 */
#include "store/Recordset.h"

#include "store/Criteria.h"
#include "store/Database.h"
#include "store/DbError.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Schema.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlRecord>

namespace mercalo {

namespace {

// Most ids fetchRows asks for in one query, counted from the wanted row onward and skipping ids
// already cached.
constexpr int prefetchBlock = 64;

// Strips one pair of enclosing double quotes, so "\"cod\"" gives cod; a name without quotes at
// both ends, or a lone quote character, comes back unchanged.
QString unquoteName(QString n)
{
    if (n.size() >= 2 && n.startsWith(QLatin1Char('"')) && n.endsWith(QLatin1Char('"')))
        n = n.mid(1, n.size() - 2);
    return n;
}

// The value as the store keeps it: ISO text for dates, 0/1 for booleans.
QVariant convertWrite(const QString &column, const QVariant &v)
{
    // Null and invalid values both leave as an invalid QVariant, whatever the column's kind.
    if (v.isNull() || !v.isValid())
        return QVariant();
    switch (schema::kindOf(column)) {
    case schema::ColumnKind::Date: {
        if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return QVariant();
        // Text that Regional::parseDate reads (ISO or day/month/year) is rewritten as ISO, so
        // 05/03/2024 becomes 2024-03-05; unreadable text is written unchanged.
        if (auto d = Regional::parseDate(s)) return d->toString(QStringLiteral("yyyy-MM-dd"));
        return s;
    }
    case schema::ColumnKind::Boolean:
        if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // Strings are compared after trimming and lowering; an empty text is false. Any other
            // text falls through to toNumber, so "2" gives 1 and "abc" gives 0.
            if (s == QLatin1String("true") || s == QLatin1String("si") || s == QLatin1String("yes")) return 1;
            if (s == QLatin1String("false") || s == QLatin1String("no") || s.isEmpty()) return 0;
        }
        return Regional::toNumber(v) != 0 ? 1 : 0;
    case schema::ColumnKind::Integer:
    case schema::ColumnKind::Number:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty()) return QVariant();
            bool ok = false;
            // The C reading comes first, so "1.5" is 1.5 and "1.234" is 1.234. Only when that
            // fails does the regional reading apply, so "1.234,5" becomes 1234.5.
            const double d = s.toDouble(&ok);
            if (ok) return d;
            if (auto r = Regional::valueReading(s)) return *r;
            return s; // the engine keeps what it cannot read as a number
        }
        return v;
    case schema::ColumnKind::Text: {
        // An empty text stays an empty text (a null QString would be bound as Null).
        const QString s = v.toString();
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    }
    return v;
}

} // namespace

Recordset::Recordset(Database &db, const QString &source, RecordsetType type)
    : m_db(db), m_source(source), m_type(type)
{
    // For example "[t]" or " t " gives SELECT * FROM t without going through translate.
    static const QRegularExpression tableOnly(QStringLiteral("^\\s*\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?\\s*$"));
    const auto tm = tableOnly.match(source);
    if (tm.hasMatch() && !source.trimmed().contains(QLatin1Char(' ')))
        m_sql = QStringLiteral("SELECT * FROM ") + tm.captured(1);
    else
        m_sql = m_db.translate(source);

    // Only a dynaset can become keyed. A snapshot, or a dynaset that fails the tests below, holds
    // its rows from load until requery and refuses edit, addNew and deleteRecord.
    if (type == dbOpenDynaset) {
        // Captures the select list, the table (a plain name, or a double-quoted one that may hold
        // '-') and what follows. For example, "select a, b from t where x = 1" gives "a, b", "t"
        // and " where x = 1".
        static const QRegularExpression simple(
            QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+(\"[A-Za-z0-9_-]+\"|[A-Za-z_][A-Za-z0-9_]*)(\\s.*)?$"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
        const auto m = simple.match(m_sql);
        if (m.hasMatch()) {
            const QString list = m.captured(1);
            const QString rest = m.captured(3);
            static const QRegularExpression complex(
                QStringLiteral("\\b(join|group\\s+by|union|having|distinct|select)\\b|,\\s*\\w+\\s*(where|$)"),
                QRegularExpression::CaseInsensitiveOption);
            // A rest holding a join, grouping, union, distinct or nested select, or a comma that
            // names another table, keeps the set read-only.
            const bool restOk = !rest.contains(complex) && !rest.trimmed().startsWith(QLatin1Char(','));
            // A list of plain columns ("flag_fat, cod_sco") stays updatable: the comma test
            // above is about a second table after the first one, not about the select list.
            static const QRegularExpression complexList(
                QStringLiteral("\\b(join|group\\s+by|union|having|distinct|select)\\b"),
                QRegularExpression::CaseInsensitiveOption);
            // A '(' in the list (a function or an expression) also keeps it read-only, so that
            // every field is a column that update can write.
            const bool listOk = !list.contains(QLatin1Char('(')) && !list.contains(complexList);
            if (restOk && listOk) {
                // These pieces are reused by load, fetchRows and findIn to build their own
                // statements.
                m_keyed = true;
                m_table = m.captured(2);
                m_selectList = list;
                m_rest = rest;
            }
        }
    }
}

Recordset::~Recordset() = default;

bool Recordset::hidesKey(const QString &fieldName) const
{
    // On PostgreSQL the key column `rowid` stands for SQLite's row id, which "select *" never
    // shows: it is left out unless the statement asks for it by name.
    static const QRegularExpression named(QStringLiteral("\\browid\\b"), QRegularExpression::CaseInsensitiveOption);
    return m_db.isPostgres() && fieldName.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0 && !m_source.contains(named);
}

void Recordset::load()
{
    // Position, cache and pending edits are all reset, so requery also drops an edit in progress
    // and the state after a delete.
    m_rowids.clear();
    m_cache.clear();
    m_rows.clear();
    m_pos = -1;
    m_onDeleted = false;
    m_editMode = EditNone;
    m_edits.clear();
    if (m_keyed) {
        // Field names from a query that returns no row.
        QSqlQuery names = m_db.run(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(m_selectList, m_table));
        m_fields.clear();
        const QSqlRecord rec = names.record();
        bool keyHidden = false;
        for (int i = 0; i < rec.count(); ++i) {
            if (hidesKey(rec.fieldName(i))) { keyHidden = true; continue; }
            m_fields << rec.fieldName(i);
        }
        if (keyHidden) {
            // The columns by name, without the key, so that the rows read below hold what the
            // fields say.
            QStringList named;
            for (const QString &f : std::as_const(m_fields)) named << QLatin1Char('"') + f + QLatin1Char('"');
            m_selectList = named.join(QStringLiteral(", "));
        }
        // Without an order of its own the rows come in the table's order: a bare rowid query
        // would otherwise walk whichever index covers it (the names', say).
        static const QRegularExpression ordered(QStringLiteral("\\border\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
        // With table t and rest " where x > 1" this runs SELECT t.rowid FROM t where x > 1 ORDER
        // BY t.rowid. A rest with its own order by is used as it is, so the ids follow that order.
        const QString order = m_rest.contains(ordered) ? QString() : QStringLiteral(" ORDER BY %1.rowid").arg(m_table);
        m_rowids = m_db.readKeys(QStringLiteral("SELECT %1.rowid FROM %1%2%3").arg(m_table, m_rest, order));
    } else {
        // The whole statement runs once and every value is converted now; changes made later in
        // the database are not seen until requery.
        QSqlQuery q = m_db.run(m_sql);
        m_fields.clear();
        const QSqlRecord rec = q.record();
        QVector<int> columns;   // the query's column of each field
        for (int i = 0; i < rec.count(); ++i) {
            if (hidesKey(rec.fieldName(i))) continue;
            m_fields << rec.fieldName(i);
            columns << i;
        }
        const int n = int(m_fields.size());
        while (q.next()) {
            QVector<QVariant> row(n);
            // columns[i] skips any hidden key column, so field i reads the query's matching
            // column.
            for (int i = 0; i < n; ++i) row[i] = convertRead(i, q.value(columns[i]));
            m_rows.append(std::move(row));
        }
    }
    // The position starts on the first row. An empty set keeps -1, so eof and bof both hold.
    if (size() > 0) m_pos = 0;
}

// Converts by the kind of the field's name. ISO date text becomes a QDate, an empty date text
// stays an empty text rather than Null, and unreadable text comes back raw.
QVariant Recordset::convertRead(int column, const QVariant &raw) const
{
    if (raw.isNull())
        return QVariant();
    switch (schema::kindOf(m_fields.value(column))) {
    case schema::ColumnKind::Date:
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString();
            if (s.isEmpty()) return s;
            if (auto d = Regional::parseDate(s)) return *d;
        }
        return raw;
    case schema::ColumnKind::Boolean:
        // A boolean stored as text is returned as text; a number becomes true when non-zero, so 0
        // gives false and 1 or -1 give true.
        if (raw.typeId() == QMetaType::QString) return raw;
        return Regional::toNumber(raw) != 0;
    default:
        return raw;
    }
}

// Reads up to prefetchBlock uncached rows from index from onward in one IN query, so walking
// forward costs one query per 64 rows. The rowid is the first column, hence value(i + 1). Every
// wanted id ends up with an entry, so the second lookup in rowAt always finds one.
void Recordset::fetchRows(int from) const
{
    QStringList ids;
    QVector<qint64> wanted;
    for (int i = from; i < m_rowids.size() && wanted.size() < prefetchBlock; ++i) {
        if (!m_cache.contains(m_rowids[i])) {
            wanted.append(m_rowids[i]);
            ids << QString::number(m_rowids[i]);
        }
    }
    if (wanted.isEmpty()) return;
    QSqlQuery q = m_db.run(QStringLiteral("SELECT %1.rowid, %2 FROM %1 WHERE %1.rowid IN (%3)")
                               .arg(m_table, m_selectList, ids.join(QLatin1Char(','))));
    const int n = int(m_fields.size());
    while (q.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = convertRead(i, q.value(i + 1));
        m_cache.insert(q.value(0).toLongLong(), std::move(row));
    }
    // A row deleted behind our back reads as Nulls.
    for (qint64 id : wanted)
        if (!m_cache.contains(id)) m_cache.insert(id, QVector<QVariant>(n));
}

const QVector<QVariant> &Recordset::rowAt(int index) const
{
    // index must lie in 0..size()-1; callers such as currentRow check it through requireCurrent
    // first.
    if (!m_keyed) return m_rows[index];
    const qint64 id = m_rowids[index];
    auto it = m_cache.constFind(id);
    if (it == m_cache.constEnd()) {
        fetchRows(index);
        it = m_cache.constFind(id);
    }
    return *it;
}

// Right after deleteRecord there is no current row until a move, even though m_pos is still in
// range.
void Recordset::requireCurrent() const
{
    if (!m_open) throw DbError(QStringLiteral("Operacion no permitida: el recordset esta cerrado."));
    if (m_pos < 0 || m_pos >= size() || m_onDeleted)
        throw DbError(QStringLiteral("No hay registro activo."));
}

const QVector<QVariant> &Recordset::currentRow() const
{
    requireCurrent();
    return rowAt(m_pos);
}

// Past the last row m_pos equals size(), so eof holds; an empty set is both eof and bof.
bool Recordset::eof() const { return size() == 0 || m_pos >= size(); }
bool Recordset::bof() const { return size() == 0 || m_pos < 0; }

void Recordset::moveFirst()
{
    if (size() == 0) throw DbError(QStringLiteral("No hay registro activo."));
    m_pos = 0;
    m_onDeleted = false;
}

void Recordset::moveLast()
{
    if (size() == 0) throw DbError(QStringLiteral("No hay registro activo."));
    m_pos = size() - 1;
    m_onDeleted = false;
}

void Recordset::moveNext()
{
    if (m_onDeleted) { // the row after the deleted one took its place
        m_onDeleted = false;
        return;
    }
    // From the last row m_pos becomes size() and eof becomes true; one more moveNext throws.
    if (eof()) throw DbError(QStringLiteral("No hay registro activo."));
    ++m_pos;
}

void Recordset::movePrevious()
{
    // After deleting row 3 of 5, m_pos is still 3 (the former row 4), so this lands on 2, the row
    // before the deleted one. From the first row it goes to -1 and bof holds.
    if (bof()) throw DbError(QStringLiteral("No hay registro activo."));
    m_onDeleted = false;
    --m_pos;
}

int Recordset::recordCount() const { return size(); }

int Recordset::absolutePosition() const
{
    // Returns -1 on the deleted-row state, even though m_pos is valid.
    if (m_pos < 0 || m_pos >= size() || m_onDeleted) return -1;
    return m_pos;
}

void Recordset::setAbsolutePosition(int position)
{
    if (position < 0 || position >= size()) throw DbError(QStringLiteral("Posicion no valida."));
    m_pos = position;
    m_onDeleted = false;
}

QVariant Recordset::bookmark() const
{
    requireCurrent();
    // A keyed bookmark is the row id, so it still finds its row after other rows are added or
    // deleted; a snapshot's bookmark is just the position.
    return m_keyed ? QVariant(m_rowids[m_pos]) : QVariant(m_pos);
}

void Recordset::setBookmark(const QVariant &bookmark)
{
    if (m_keyed) {
        // indexOf scans the ids one by one.
        const int i = int(m_rowids.indexOf(bookmark.toLongLong()));
        if (i < 0) throw DbError(QStringLiteral("Marcador no valido."));
        m_pos = i;
    } else {
        const int i = bookmark.toInt();
        if (i < 0 || i >= size()) throw DbError(QStringLiteral("Marcador no valido."));
        m_pos = i;
    }
    m_onDeleted = false;
}

// Walks positions from from by step (1 or -1) and returns the first hit. A keyed set lets the
// engine evaluate the translated criteria over the same table and rest, then keeps the set's own
// order. A snapshot tests each held row with Criteria, looking names up through fieldIndex; an
// unknown name throws.
std::optional<int> Recordset::findIn(const QString &criteria, int from, int step) const
{
    if (m_keyed) {
        // Let the engine find the matching rows, then walk our order.
        QSqlQuery q = m_db.run(QStringLiteral("SELECT __rid FROM (SELECT %1.rowid AS __rid, %2 FROM %1%3) AS __rows WHERE %4")
                                   .arg(m_table, m_selectList, m_rest, m_db.translate(criteria)));
        QSet<qint64> hits;
        while (q.next()) hits.insert(q.value(0).toLongLong());
        if (hits.isEmpty()) return std::nullopt;
        // A from outside 0..size()-1, such as -1 on an empty set, ends at once with no match.
        for (int i = from; i >= 0 && i < size(); i += step)
            if (hits.contains(m_rowids[i])) return i;
        return std::nullopt;
    }
    const Criteria c(criteria);
    for (int i = from; i >= 0 && i < size(); i += step) {
        const QVector<QVariant> &row = m_rows[i];
        const bool hit = c.matches([&](const QString &name) -> QVariant {
            const int k = fieldIndex(name);
            if (k < 0) throw DbError(QStringLiteral("Campo desconocido en el criterio: %1").arg(name));
            return row[k];
        });
        if (hit) return i;
    }
    return std::nullopt;
}

void Recordset::findFirst(const QString &criteria)
{
    const auto i = findIn(criteria, 0, 1);
    // Each find sets noMatch; when nothing matches the position stays where it was.
    m_noMatch = !i;
    if (i) { m_pos = *i; m_onDeleted = false; }
}

void Recordset::findLast(const QString &criteria)
{
    const auto i = findIn(criteria, size() - 1, -1);
    m_noMatch = !i;
    if (i) { m_pos = *i; m_onDeleted = false; }
}

void Recordset::findNext(const QString &criteria)
{
    // After a delete m_pos already names the next row, so the search starts there rather than one
    // further; qMax turns a -1 position into 0.
    const int from = m_onDeleted ? m_pos : m_pos + 1;
    const auto i = findIn(criteria, qMax(0, from), 1);
    m_noMatch = !i;
    if (i) { m_pos = *i; m_onDeleted = false; }
}

void Recordset::findPrevious(const QString &criteria)
{
    // Starts one row back, which on the deleted-row state is the row before the deleted one. qMin
    // brings a past-the-end position back to the last row; from the first row the start is -1 and
    // nothing is found.
    const auto i = findIn(criteria, qMin(size() - 1, m_pos - 1), -1);
    m_noMatch = !i;
    if (i) { m_pos = *i; m_onDeleted = false; }
}

// Tries an exact case-insensitive match first. If that fails, a qualified name keeps only its last
// dotted part, a quoted one loses its quotes, and the lookup runs again, so t.Cod or "\"cod\""
// finds field cod.
int Recordset::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    const QString bare = name.contains(QLatin1Char('.')) ? name.section(QLatin1Char('.'), -1) : unquoteName(name);
    if (bare != name) return fieldIndex(bare);
    return -1;
}

QVariant Recordset::field(const QString &name) const
{
    const int i = fieldIndex(name);
    if (i < 0) throw DbError(QStringLiteral("Elemento no encontrado en esta coleccion: %1").arg(name));
    // During edit or addNew a pending value wins. A field not yet set reads as Null while adding,
    // and as the stored value of the current row while editing.
    if (m_editMode != EditNone && m_edits.contains(m_fields[i])) return m_edits.value(m_fields[i]);
    if (m_editMode == EditAdd) return QVariant();
    return currentRow()[i];
}

QVariant Recordset::field(int index) const
{
    if (index < 0 || index >= m_fields.size())
        throw DbError(QStringLiteral("Elemento no encontrado en esta coleccion: %1").arg(index));
    return field(m_fields[index]);
}

void Recordset::setField(const QString &name, const QVariant &value)
{
    if (m_editMode == EditNone)
        throw DbError(QStringLiteral("Actualizacion sin AddNew o Edit."));
    const int i = fieldIndex(name);
    if (i < 0) throw DbError(QStringLiteral("Elemento no encontrado en esta coleccion: %1").arg(name));
    // Stored under the field's spelling in m_fields, so "COD" and "cod" replace the same pending
    // value.
    m_edits.insert(m_fields[i], value);
}

void Recordset::edit()
{
    if (!m_keyed) throw DbError(QStringLiteral("No se puede actualizar. Base de datos u objeto de solo lectura."));
    requireCurrent();
    m_editMode = EditInProgress;
    m_edits.clear();
}

void Recordset::addNew()
{
    if (!m_keyed) throw DbError(QStringLiteral("No se puede actualizar. Base de datos u objeto de solo lectura."));
    m_editMode = EditAdd;
    // addNew needs no current row and leaves the position where it is.
    m_edits.clear();
}

void Recordset::cancelUpdate()
{
    m_editMode = EditNone;
    m_edits.clear();
}

// Each pending column is quoted and its value converted to the store's form, with values in the
// same order as cols. For an edit, the row id is appended last to fill the WHERE placeholder.
void Recordset::update()
{
    if (m_editMode == EditNone)
        throw DbError(QStringLiteral("Actualizacion sin AddNew o Edit."));
    QStringList cols;
    QVariantList values;
    for (auto it = m_edits.constBegin(); it != m_edits.constEnd(); ++it) {
        cols << QLatin1Char('"') + unquoteName(it.key()) + QLatin1Char('"');
        values << convertWrite(it.key(), it.value());
    }
    if (m_editMode == EditInProgress) {
        const qint64 id = m_rowids[m_pos];
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const QString &c : cols) sets << c + QStringLiteral(" = ?");
            values << id;
            m_db.run(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_table, sets.join(QStringLiteral(", "))), values);
        }
        // The cache entry is dropped even when nothing was set, so the next read fetches the row
        // as stored now.
        m_cache.remove(id);
        m_lastModified = id;
    } else {
        // PostgreSQL tells the new row's key only when asked for it.
        const QString returning = m_db.isPostgres() ? QStringLiteral(" RETURNING rowid") : QString();
        QSqlQuery q = cols.isEmpty()
            ? m_db.run(QStringLiteral("INSERT INTO %1 DEFAULT VALUES%2").arg(m_table, returning))
            : m_db.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)%4")
                           .arg(m_table, cols.join(QStringLiteral(", ")),
                                QStringList(QList<QString>(cols.size(), QStringLiteral("?"))).join(QStringLiteral(", ")), returning),
                       values);
        // On PostgreSQL the key comes from RETURNING, or -1 when no row came back; otherwise it
        // comes from the query's last insert id.
        const qint64 id = m_db.isPostgres() ? (q.next() ? q.value(0).toLongLong() : -1) : q.lastInsertId().toLongLong();
        // The new id goes to the end of the list whatever the set's order, so moveLast or
        // setBookmark(lastModified()) reaches the new row.
        m_rowids.append(id);
        m_lastModified = id;
        // The current row stays where it was, as after an AddNew on a dynaset.
    }
    m_editMode = EditNone;
    m_edits.clear();
}

void Recordset::deleteRecord()
{
    if (!m_keyed) throw DbError(QStringLiteral("No se puede actualizar. Base de datos u objeto de solo lectura."));
    requireCurrent();
    const qint64 id = m_rowids[m_pos];
    m_db.run(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_table), {id});
    // Removing the id shifts the later rows down by one, so m_pos now names the row after the
    // deleted one; m_onDeleted marks that no row is current until a move.
    m_rowids.remove(m_pos);
    m_cache.remove(id);
    m_onDeleted = true;
}

void Recordset::refreshRow()
{
    if (!m_keyed || m_onDeleted || m_pos < 0 || m_pos >= size()) return;
    // Only the cache entry goes; the next read of this row fetches it again.
    m_cache.remove(m_rowids[m_pos]);
}

void Recordset::requery()
{
    load();
}

void Recordset::close()
{
    // Field names, the table and the keyed state stay. Every read of the current row now throws
    // through requireCurrent.
    m_open = false;
    m_rows.clear();
    m_rowids.clear();
    m_cache.clear();
    m_pos = -1;
}

} // namespace mercalo
