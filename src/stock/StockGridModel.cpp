/*
 * Serves the rows of magazzino to a Qt table view on demand. refresh() reads the column names and
 * the ascending list of rowids. The view's data() calls then reach page(), which fetches pageSize
 * rows with one query from the page's first key and caches them in m_pages, evicting the farthest
 * page beyond maxPages. On SQLite, two temporary triggers count inserts and deletes, so refresh()
 * keeps the old key list while that count and the largest rowid are unchanged. Lookups by key or
 * barcode binary-search the key list, and database errors go through tell(), which reports only
 * the first until a refresh succeeds.
 */
#include "stock/StockGridModel.h"

#include "store/DbError.h"
#include "store/Regional.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace mercalo::stock {

namespace {

// Pairs a header caption with the magazzino column it shows; the array order is the grid's column
// order, so captions(), columns(), headerData() and m_shown all index by the same position.
struct GridColumn { const char *caption; const char *column; };

constexpr GridColumn gridColumns[] = {
    {"Articulo", "nome"},         {"Productor", "descrizione"}, {"Codigo Rallado", "codbar"},
    {"Un.Med.", "un_misura"},     {"Cantidad", "giacenza"},     {"Seguridad", "sottoscorta"},
    {"Seccion", "reparto"},       {"Integracion", "integrazione"}, {"Prevision", "previsto"},
};

// Pages kept at once; far more than a screen, small enough for any table.
constexpr int maxPages = 256;

} // namespace

// Holds the database by reference, so the Database must outlive the model; the row count stays
// zero until refresh() runs.
StockGridModel::StockGridModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db)
{
}

QStringList StockGridModel::captions()
{
    QStringList l;
    for (const auto &c : gridColumns) l << QString::fromLatin1(c.caption);
    return l;
}

QStringList StockGridModel::columns()
{
    QStringList l;
    for (const auto &c : gridColumns) l << QString::fromLatin1(c.column);
    return l;
}

int StockGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int StockGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(std::size(gridColumns));
}

QVariant StockGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display captions come from the table; row headers and other roles fall back
    // to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return QString::fromLatin1(gridColumns[section].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Returns true when the change counter exists for this connection; the check for both named
// triggers lets later refreshes skip creating them.
bool StockGridModel::watchRows()
{
    // The watch lives in the file's temporary triggers; on a server the keys are read each time.
    if (m_db.isPostgres()) return false;
    try {
        QSqlQuery there = m_db.run(QStringLiteral(
            "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN ('stock_grid_insert', 'stock_grid_delete')"));
        // A count of 2 means both triggers survive from an earlier call, so m_changes still
        // describes the keys read then.
        if (there.next() && there.value(0).toInt() == 2) return true;
        m_db.run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_grid_changes (n INTEGER)"));
        // Seeds exactly one row, and only into an empty table, so rowChanges() reads a single
        // counter that starts at 0 once and is never reset.
        m_db.run(QStringLiteral("INSERT INTO stock_grid_changes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM stock_grid_changes)"));
        m_db.run(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS stock_grid_insert AFTER INSERT ON main.magazzino "
                                "BEGIN UPDATE stock_grid_changes SET n = n + 1; END"));
        m_db.run(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS stock_grid_delete AFTER DELETE ON main.magazzino "
                                "BEGIN UPDATE stock_grid_changes SET n = n + 1; END"));
        // Just made: what came before them is unknown.
        m_changes = -1;
        return true;
    } catch (const DbError &) {
        // Any failure turns the watch off for this refresh, which then rereads all keys.
        return false;
    }
}

qint64 StockGridModel::rowChanges() const
{
    try {
        // The counter lives in a temporary table, so it counts only changes made through this
        // connection; -1 on failure never equals a stored count.
        QSqlQuery q = m_db.run(QStringLiteral("SELECT n FROM stock_grid_changes"));
        return q.next() ? q.value(0).toLongLong() : -1;
    } catch (const DbError &) {
        return -1;
    }
}

// The model reset wraps the whole read, so views drop their indexes before the keys change.
// Example: keys were read at counter 5, and the counter is still 5 with max(rowid) equal to
// m_keys.last(); only the column query and the max query run, and m_keys is kept.
bool StockGridModel::refresh()
{
    beginResetModel();
    const qint64 changesBefore = m_changes;
    // Cached pages are dropped on every refresh, even when the keys are kept, so changed values
    // are fetched again.
    m_pages.clear();
    const bool watching = watchRows();
    const qint64 changesNow = watching ? rowChanges() : -1;
    // No row added or deleted since the keys were read: they still hold. (The triggers see only
    // this program's writes; a row another program added shows in the last key.)
    bool sameRows = changesBefore >= 0 && changesNow == changesBefore;
    QString error;
    try {
        // Reads only the result's column names, since WHERE 1 = 0 returns no rows; the names are
        // lowered so the lower-case names from columns() match them.
        QSqlQuery names = m_db.run(QStringLiteral("SELECT * FROM magazzino WHERE 1 = 0"));
        m_fields.clear();
        const QSqlRecord rec = names.record();
        for (int i = 0; i < rec.count(); ++i) m_fields << rec.fieldName(i).toLower();
        m_shown.clear();
        // A grid column whose name the table lacks gets -1, and data() shows it empty.
        for (const QString &c : columns()) m_shown << int(m_fields.indexOf(c));
        if (sameRows) {
            QSqlQuery last = m_db.run(QStringLiteral("SELECT max(rowid) FROM magazzino"));
            const QVariant key = last.next() ? last.value(0) : QVariant();
            // An empty key list matches only an empty table, where max is null; otherwise the
            // largest rowid must equal the last key, which catches rows appended by another
            // writer.
            sameRows = m_keys.isEmpty() ? key.isNull() : (!key.isNull() && key.toLongLong() == m_keys.last());
        }
        if (!sameRows) {
            m_keys = m_db.readKeys(QStringLiteral("SELECT rowid FROM magazzino ORDER BY rowid"));
        }
    } catch (const DbError &e) {
        error = e.text();
        // On failure the grid shows no rows rather than keys that may be stale.
        m_keys.clear();
    }
    m_count = int(m_keys.size());
    // A failed refresh stores -1, so the next refresh rereads all keys.
    m_changes = error.isEmpty() ? changesNow : -1;
    endResetModel();
    if (!error.isEmpty()) {
        tell(error);
        return false;
    }
    // Success rearms tell(), so the next error is reported again.
    m_errorTold = false;
    return true;
}

void StockGridModel::tell(const QString &text) const
{
    // m_errorTold is mutable so that const readers such as data() can report; the first text wins
    // until refresh() clears the flag.
    if (m_errorTold) return;
    m_errorTold = true;
    emit dataError(text);
}

void StockGridModel::keep(int number, Page page) const
{
    // Evicts only when adding a new page number. Example: with pages 0 to 255 cached and page 300
    // wanted, page 0 is the farthest (300 away) and is removed.
    if (m_pages.size() >= maxPages && !m_pages.contains(number)) {
        // Drop the page farthest from the one wanted.
        int farthest = m_pages.constBegin().key();
        for (auto p = m_pages.constBegin(); p != m_pages.constEnd(); ++p)
            if (std::abs(p.key() - number) > std::abs(farthest - number)) farthest = p.key();
        m_pages.remove(farthest);
    }
    m_pages.insert(number, std::move(page));
}

void StockGridModel::readRows(QSqlQuery &q, Page &into) const
{
    // The query's first column is rowid, so table field i sits at query column i + 1; each row
    // gets as many values as m_fields, matching the indexes in m_shown.
    const int n = int(m_fields.size());
    while (q.next()) {
        into.rowids.append(q.value(0).toLongLong());
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = q.value(i + 1);
        into.rows.append(std::move(row));
    }
}

// Returns the cached page or fetches it; callers use the pointer at once, before another page()
// call can change m_pages.
const StockGridModel::Page *StockGridModel::page(int number) const
{
    auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd())
        return &*it;
    Page fetched;
    // Example: with pageSize 64, page 3 starts at row 192 and seeks from m_keys[192]; if m_count
    // is 200, wanted is 8.
    const qint64 first = qint64(number) * pageSize;
    if (first >= 0 && first < m_count) {
        try {
            // The page's rows from its first key on: one seek, wherever the page lies.
            const qint64 wanted = qMin<qint64>(pageSize, m_count - first);
            // Seeks by the page's first key with no OFFSET, limited to the page's share of the
            // rows counted at refresh; if fewer rows come back, data() returns empty for the
            // missing slots.
            QSqlQuery q = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid >= ? ORDER BY rowid LIMIT %1").arg(wanted),
                                   {m_keys[first]});
            readRows(q, fetched);
        } catch (const DbError &e) {
            // The page stays empty until the next refresh.
            fetched = Page();
            tell(e.text());
        }
    }
    // Empty pages are cached too, whether out of range or failed, so the view does not query again
    // for them before the next refresh.
    keep(number, std::move(fetched));
    return &m_pages[number];
}

QVariant StockGridModel::data(const QModelIndex &index, int role) const
{
    // Rows past m_count and columns past the nine give an empty value.
    if (!index.isValid() || index.row() >= m_count || index.column() >= columnCount())
        return {};
    // Only the display, edit and alignment roles are served; other roles return empty without
    // touching the database.
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::EditRole)
        return {};
    const int field = m_shown.value(index.column(), -1);
    if (field < 0) return {};
    const Page *p = page(index.row() / pageSize);
    // Example: row 130 is slot 2 of page 2 (130 / 64 = 2, 130 % 64 = 2).
    const int at = index.row() % pageSize;
    if (at >= p->rows.size()) return {};
    const QVariant v = p->rows[at][field];
    // Integers and doubles from the driver count as numbers: they align right and display through
    // Regional. Anything else, including numbers stored as text, shows as its string.
    const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                         || v.typeId() == QMetaType::Int;
    if (role == Qt::TextAlignmentRole)
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The edit role gives the raw value, null included; the display role turns a null into an
    // empty string.
    if (role == Qt::EditRole) return v;
    if (v.isNull()) return QString();
    // Numbers with the shop's decimal comma.
    if (numeric) return Regional::regionalNumber(v.toDouble());
    return v.toString();
}

QVariantHash StockGridModel::rowValues(int row) const
{
    QVariantHash h;
    if (row < 0 || row >= m_count) return h;
    const Page *p = page(row / pageSize);
    const int at = row % pageSize;
    if (at >= p->rows.size()) return h;
    // Keys are the lower-case column names read by refresh(), so callers look up fields such as
    // cod_art in lower case.
    for (int i = 0; i < m_fields.size(); ++i) h.insert(m_fields[i], p->rows[at][i]);
    return h;
}

qint64 StockGridModel::rowidAt(int row) const
{
    if (row < 0 || row >= m_count) return -1;
    const Page *p = page(row / pageSize);
    const int at = row % pageSize;
    // The -1 also covers a page that came back shorter than its slots.
    return at < p->rowids.size() ? p->rowids[at] : -1;
}

std::optional<int> StockGridModel::rowOf(qint64 rowid) const
{
    try {
        // The existence check comes first, so a key deleted since the refresh gives nullopt even
        // though it is still in m_keys.
        QSqlQuery there = m_db.run(QStringLiteral("SELECT 1 FROM magazzino WHERE rowid = ?"), {rowid});
        if (!there.next()) return std::nullopt;
        // m_keys is ascending, so a binary search gives the row index directly.
        const auto at = std::lower_bound(m_keys.begin(), m_keys.end(), rowid);
        if (at == m_keys.end() || *at != rowid) return std::nullopt;   // added since the refresh
        const int row = int(at - m_keys.begin());
        page(row / pageSize);   // read now, as the grid is about to show it
        return row;
    } catch (const DbError &e) {
        tell(e.text());
        return std::nullopt;
    }
}

std::optional<int> StockGridModel::findCodbar(const QString &codbar) const
{
    try {
        // min(rowid) picks the earliest row with that barcode, which is also the first in the
        // grid's rowid order; a null result means there is no match.
        QSqlQuery q = m_db.run(QStringLiteral("SELECT min(rowid) FROM magazzino WHERE codbar = ?"), {codbar});
        if (!q.next() || q.value(0).isNull()) return std::nullopt;
        return rowOf(q.value(0).toLongLong());
    } catch (const DbError &e) {
        tell(e.text());
        return std::nullopt;
    }
}

} // namespace mercalo::stock
