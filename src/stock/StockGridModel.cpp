#include "stock/StockGridModel.h"

#include "store/DbError.h"
#include "store/Regional.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace mercalo::stock {

namespace {

struct GridColumn { const char *caption; const char *column; };

constexpr GridColumn gridColumns[] = {
    {"Articulo", "nome"},         {"Productor", "descrizione"}, {"Codigo Rallado", "codbar"},
    {"Un.Med.", "un_misura"},     {"Cantidad", "giacenza"},     {"Seguridad", "sottoscorta"},
    {"Seccion", "reparto"},       {"Integracion", "integrazione"}, {"Prevision", "previsto"},
};

// Pages kept at once; far more than a screen, small enough for any table.
constexpr int maxPages = 256;

} // namespace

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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
        return QString::fromLatin1(gridColumns[section].caption);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool StockGridModel::watchRows()
{
    try {
        QSqlQuery there = m_db.run(QStringLiteral(
            "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name IN ('stock_grid_insert', 'stock_grid_delete')"));
        if (there.next() && there.value(0).toInt() == 2) return true;
        m_db.run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS stock_grid_changes (n INTEGER)"));
        m_db.run(QStringLiteral("INSERT INTO stock_grid_changes SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM stock_grid_changes)"));
        m_db.run(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS stock_grid_insert AFTER INSERT ON main.magazzino "
                                "BEGIN UPDATE stock_grid_changes SET n = n + 1; END"));
        m_db.run(QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS stock_grid_delete AFTER DELETE ON main.magazzino "
                                "BEGIN UPDATE stock_grid_changes SET n = n + 1; END"));
        // Just made: what came before them is unknown.
        m_changes = -1;
        return true;
    } catch (const DbError &) {
        return false;
    }
}

qint64 StockGridModel::rowChanges() const
{
    try {
        QSqlQuery q = m_db.run(QStringLiteral("SELECT n FROM stock_grid_changes"));
        return q.next() ? q.value(0).toLongLong() : -1;
    } catch (const DbError &) {
        return -1;
    }
}

bool StockGridModel::refresh()
{
    beginResetModel();
    const int countBefore = m_count;
    const qint64 changesBefore = m_changes;
    m_before = std::move(m_pages);
    m_pages.clear();
    m_count = 0;
    m_watching = watchRows();
    if (!m_watching) m_changes = -1;
    const qint64 changesNow = m_watching ? rowChanges() : -1;
    QString error;
    try {
        QSqlQuery names = m_db.run(QStringLiteral("SELECT * FROM magazzino WHERE 0"));
        m_fields.clear();
        const QSqlRecord rec = names.record();
        for (int i = 0; i < rec.count(); ++i) m_fields << rec.fieldName(i).toLower();
        m_shown.clear();
        for (const QString &c : columns()) m_shown << int(m_fields.indexOf(c));
        QSqlQuery count = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino"));
        if (count.next()) m_count = count.value(0).toInt();
    } catch (const DbError &e) {
        error = e.text();
        m_count = 0;
    }
    m_sameRows = error.isEmpty() && changesNow >= 0 && changesBefore == changesNow && m_count == countBefore
                 && changesBefore >= 0;
    m_changes = changesNow;
    if (!m_sameRows) m_before.clear();
    endResetModel();
    if (!error.isEmpty()) {
        tell(error);
        return false;
    }
    m_errorTold = false;
    return true;
}

void StockGridModel::tell(const QString &text) const
{
    if (m_errorTold) return;
    m_errorTold = true;
    emit dataError(text);
}

void StockGridModel::keep(int number, Page page) const
{
    if (m_pages.size() >= maxPages && !m_pages.contains(number)) {
        // Drop the page farthest from the one wanted.
        int farthest = m_pages.constBegin().key();
        for (auto p = m_pages.constBegin(); p != m_pages.constEnd(); ++p)
            if (std::abs(p.key() - number) > std::abs(farthest - number)) farthest = p.key();
        m_pages.remove(farthest);
    }
    m_pages.insert(number, std::move(page));
}

void StockGridModel::readRows(QSqlQuery &q, Page &into, bool reversed) const
{
    const int n = int(m_fields.size());
    Page got;
    while (q.next()) {
        got.rowids.append(q.value(0).toLongLong());
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = q.value(i + 1);
        got.rows.append(std::move(row));
    }
    if (reversed) {
        std::reverse(got.rowids.begin(), got.rowids.end());
        std::reverse(got.rows.begin(), got.rows.end());
    }
    into.rowids += got.rowids;
    into.rows += got.rows;
}

const StockGridModel::Page *StockGridModel::page(int number) const
{
    auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd())
        return &*it;
    Page fetched;
    try {
        const qint64 first = qint64(number) * pageSize;
        const qint64 wanted = qMin<qint64>(pageSize, qMax<qint64>(0, m_count - first));
        auto before = m_pages.constFind(number - 1);
        auto after = m_pages.constFind(number + 1);
        QSqlQuery q;
        bool reversed = false;
        // Next to a page at hand the engine seeks by key; otherwise it counts its way in from
        // the nearer end of the table.
        if (before != m_pages.constEnd() && before->rowids.size() == pageSize) {
            q = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid > ? ORDER BY rowid LIMIT %1").arg(wanted),
                         {before->rowids.last()});
        } else if (after != m_pages.constEnd() && !after->rowids.isEmpty()) {
            q = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid < ? ORDER BY rowid DESC LIMIT %1").arg(wanted),
                         {after->rowids.first()});
            reversed = true;
        } else if (first + wanted / 2 <= m_count / 2) {
            q = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino ORDER BY rowid LIMIT %1 OFFSET %2").arg(wanted).arg(first));
        } else {
            q = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino ORDER BY rowid DESC LIMIT %1 OFFSET %2")
                             .arg(wanted).arg(qMax<qint64>(0, m_count - first - wanted)));
            reversed = true;
        }
        readRows(q, fetched, reversed);
    } catch (const DbError &e) {
        // The page stays empty until the next refresh.
        fetched = Page();
        tell(e.text());
    }
    keep(number, std::move(fetched));
    return &m_pages[number];
}

QVariant StockGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::TextAlignmentRole && role != Qt::EditRole)
        return {};
    const int field = m_shown.value(index.column(), -1);
    if (field < 0) return {};
    const Page *p = page(index.row() / pageSize);
    const int at = index.row() % pageSize;
    if (at >= p->rows.size()) return {};
    const QVariant v = p->rows[at][field];
    const bool numeric = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong
                         || v.typeId() == QMetaType::Int;
    if (role == Qt::TextAlignmentRole)
        return numeric ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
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
    for (int i = 0; i < m_fields.size(); ++i) h.insert(m_fields[i], p->rows[at][i]);
    return h;
}

qint64 StockGridModel::rowidAt(int row) const
{
    if (row < 0 || row >= m_count) return -1;
    const Page *p = page(row / pageSize);
    const int at = row % pageSize;
    return at < p->rowids.size() ? p->rowids[at] : -1;
}

int StockGridModel::primePage(qint64 rowid, int row) const
{
    // The page that holds the row, read by seeking its key both ways.
    const int number = row / pageSize;
    if (!m_pages.contains(number)) {
        const int first = number * pageSize;
        const int rowsBefore = row - first;
        const int rowsFrom = qMin(pageSize, m_count - first) - rowsBefore;
        Page around;
        QSqlQuery b = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid < ? ORDER BY rowid DESC LIMIT %1")
                                   .arg(rowsBefore), {rowid});
        readRows(b, around, true);
        QSqlQuery f = m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid >= ? ORDER BY rowid LIMIT %1")
                                   .arg(rowsFrom), {rowid});
        readRows(f, around, false);
        if (around.rowids.size() == rowsBefore + rowsFrom) keep(number, std::move(around));
    }
    return row;
}

std::optional<int> StockGridModel::rowOf(qint64 rowid) const
{
    try {
        QSqlQuery there = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino WHERE rowid = ?"), {rowid});
        if (!there.next() || there.value(0).toLongLong() == 0) return std::nullopt;
        // No row added or deleted since the last refresh: the row is where it was.
        if (m_sameRows && rowChanges() == m_changes) {
            for (auto p = m_before.constBegin(); p != m_before.constEnd(); ++p) {
                const auto &ids = p->rowids;
                if (ids.isEmpty() || rowid < ids.first() || rowid > ids.last()) continue;
                const auto at = std::lower_bound(ids.begin(), ids.end(), rowid);
                if (at != ids.end() && *at == rowid) {
                    const int row = p.key() * pageSize + int(at - ids.begin());
                    if (row < m_count) return primePage(rowid, row);
                }
            }
        }
        // Count from the nearer end of the table (by key, the best guess of the position).
        // (min and max apart: each alone is one seek, together a scan)
        QSqlQuery minq = m_db.run(QStringLiteral("SELECT min(rowid) FROM magazzino"));
        QSqlQuery maxq = m_db.run(QStringLiteral("SELECT max(rowid) FROM magazzino"));
        const qint64 lo = minq.next() ? minq.value(0).toLongLong() : 0;
        const qint64 hi = maxq.next() ? maxq.value(0).toLongLong() : 0;
        // From the end only while the grid's count is the table's (rows added since the grid
        // was read lie beyond its end).
        QSqlQuery total = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino"));
        const bool current = total.next() && total.value(0).toLongLong() == m_count;
        int row = 0;
        if (!current || rowid - lo <= hi - rowid) {
            QSqlQuery c = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino WHERE rowid < ?"), {rowid});
            if (!c.next()) return std::nullopt;
            row = c.value(0).toInt();
        } else {
            QSqlQuery c = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino WHERE rowid > ?"), {rowid});
            if (!c.next()) return std::nullopt;
            row = m_count - 1 - c.value(0).toInt();
        }
        if (row < 0 || row >= m_count) return std::nullopt;

        return primePage(rowid, row);
    } catch (const DbError &e) {
        tell(e.text());
        return std::nullopt;
    }
}

std::optional<int> StockGridModel::findCodbar(const QString &codbar) const
{
    try {
        QSqlQuery q = m_db.run(QStringLiteral("SELECT min(rowid) FROM magazzino WHERE codbar = ?"), {codbar});
        if (!q.next() || q.value(0).isNull()) return std::nullopt;
        return rowOf(q.value(0).toLongLong());
    } catch (const DbError &e) {
        tell(e.text());
        return std::nullopt;
    }
}

} // namespace mercalo::stock
