#include "documents/ArticleSnapshot.h"

#include "store/Dialect.h"

#include <QSqlQuery>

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
    return first(dialect::likePredicate(QStringLiteral("nome"), pattern, false), {});
}

const Article *ArticleSnapshot::byCode(double code)
{
    return first(QStringLiteral("cod_art = ?"), {code});
}

const Article *ArticleSnapshot::first(const QString &condition, const QVariantList &values)
{
    // The first match in the table's order: the lowest row, found in the index, which holds
    // the rows of each key.
    QSqlQuery q = m_view->run(QStringLiteral("SELECT rowid FROM magazzino WHERE ") + condition
                                  + QStringLiteral(" ORDER BY rowid LIMIT 1"),
                              values);
    if (!q.next())
        return nullptr;
    const qint64 row = q.value(0).toLongLong();
    q.finish();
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
