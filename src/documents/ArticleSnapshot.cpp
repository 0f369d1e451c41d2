#include "documents/ArticleSnapshot.h"

#include "store/Dialect.h"

#include <QSqlQuery>

namespace {

// Rows looked at in the table's order before a name pattern's matches are searched in the index.
constexpr int kEarlyRows = 500;

} // namespace

namespace mercalo::documents {

QVariant Article::field(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return m_values[i];
    throw DbError(QStringLiteral("Elemento no encontrado en esta coleccion: %1").arg(name));
}

ArticleSnapshot::ArticleSnapshot(Database &db) : m_view(db.openReadView()) {}

ArticleSnapshot::~ArticleSnapshot() = default;

const Article *ArticleSnapshot::byBarcode(const QString &barcode)
{
    return first(QStringLiteral("codbar = ?"), {barcode});
}

const Article *ArticleSnapshot::byName(const QString &pattern)
{
    // The pattern goes in quoted; a prefix before the first wildcard is an index search.
    const QString like = dialect::likePredicate(QStringLiteral("nome"), pattern, false);
    // A pattern that many names match (a common word and "*") has its first match among the
    // first rows of the table: those are looked at before every match in the name index is.
    if (const auto row = firstRow(QStringLiteral("SELECT r FROM (SELECT rowid AS r, nome FROM magazzino ORDER BY rowid LIMIT %1) "
                                                 "WHERE %2 ORDER BY r LIMIT 1")
                                      .arg(kEarlyRows)
                                      .arg(like),
                                  {}))
        return read(*row);
    return first(like, {});
}

const Article *ArticleSnapshot::byCode(double code)
{
    return first(QStringLiteral("cod_art = ?"), {code});
}

const Article *ArticleSnapshot::first(const QString &condition, const QVariantList &values)
{
    // The first match in the table's order: the lowest row, found in the index, which holds
    // the rows of each key.
    const auto row = firstRow(QStringLiteral("SELECT rowid FROM magazzino WHERE ") + condition + QStringLiteral(" ORDER BY rowid LIMIT 1"),
                              values);
    return row ? read(*row) : nullptr;
}

std::optional<qint64> ArticleSnapshot::firstRow(const QString &sql, const QVariantList &values)
{
    QSqlQuery q = m_view->run(sql, values);
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

const Article *ArticleSnapshot::read(qint64 row)
{
    if (const auto it = m_read.find(row); it != m_read.end())
        return it->second.get();
    // Read through a snapshot result set, so every column comes as the window always had it
    // (dates as dates, yes/no as truth values).
    auto rs = m_view->openRecordset(QStringLiteral("select * from magazzino where rowid=") + QString::number(row), dbOpenSnapshot);
    if (rs->eof())
        return nullptr;
    const QStringList names = rs->fieldNames();
    QVector<QVariant> fields(names.size());
    for (int i = 0; i < names.size(); ++i)
        fields[i] = rs->field(i);
    auto &article = m_read[row];
    article = std::make_unique<Article>(names, std::move(fields));
    return article.get();
}

} // namespace mercalo::documents
