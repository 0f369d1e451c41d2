#include "stock/StockGridModel.h"

#include "store/DbError.h"
#include "store/Regional.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace mercalo::stock {

namespace {

struct GridColumn { const char *caption; const char *column; };

constexpr GridColumn gridColumns[] = {
    {"Articulo", "nome"},         {"Productor", "descrizione"}, {"Codigo Rallado", "codbar"},
    {"Un.Med.", "un_misura"},     {"Cantidad", "giacenza"},     {"Seguridad", "sottoscorta"},
    {"Seccion", "reparto"},       {"Integracion", "integrazione"}, {"Prevision", "previsto"},
};

// Pages kept at once; far more than a screen, small enough for any table.
constexpr int maxPages = 64;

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

bool StockGridModel::refresh()
{
    beginResetModel();
    m_pages.clear();
    m_count = 0;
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
    endResetModel();
    if (!error.isEmpty()) {
        emit dataError(error);
        return false;
    }
    return true;
}

const StockGridModel::Page *StockGridModel::page(int number) const
{
    auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd())
        return &*it;
    if (m_pages.size() >= maxPages) {
        // Drop the page farthest from the one wanted.
        int farthest = m_pages.constBegin().key();
        for (auto p = m_pages.constBegin(); p != m_pages.constEnd(); ++p)
            if (std::abs(p.key() - number) > std::abs(farthest - number)) farthest = p.key();
        m_pages.remove(farthest);
    }
    Page fetched;
    try {
        // From the end of the page before, when it is at hand, the engine seeks by key;
        // otherwise it counts its way to the page.
        auto before = m_pages.constFind(number - 1);
        QSqlQuery q = before != m_pages.constEnd() && !before->rowids.isEmpty()
            ? m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino WHERE rowid > ? ORDER BY rowid LIMIT %1").arg(pageSize),
                       {before->rowids.last()})
            : m_db.run(QStringLiteral("SELECT rowid, * FROM magazzino ORDER BY rowid LIMIT %1 OFFSET %2")
                           .arg(pageSize).arg(qint64(number) * pageSize));
        const int n = int(m_fields.size());
        while (q.next()) {
            fetched.rowids.append(q.value(0).toLongLong());
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i) row[i] = q.value(i + 1);
            fetched.rows.append(std::move(row));
        }
    } catch (const DbError &e) {
        // The page stays empty until the next refresh, so the error is told once.
        fetched = Page();
        emit dataError(e.text());
    }
    return &*m_pages.insert(number, std::move(fetched));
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

std::optional<int> StockGridModel::rowOf(qint64 rowid) const
{
    try {
        QSqlQuery there = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino WHERE rowid = ?"), {rowid});
        if (!there.next() || there.value(0).toLongLong() == 0) return std::nullopt;
        QSqlQuery before = m_db.run(QStringLiteral("SELECT count(*) FROM magazzino WHERE rowid < ?"), {rowid});
        if (!before.next()) return std::nullopt;
        const int row = before.value(0).toInt();
        if (row >= m_count) return std::nullopt;
        return row;
    } catch (const DbError &e) {
        emit dataError(e.text());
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
        emit dataError(e.text());
        return std::nullopt;
    }
}

} // namespace mercalo::stock
