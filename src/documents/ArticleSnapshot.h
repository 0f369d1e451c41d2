#pragma once
// The articles of magazzino as they stood when the document entry window opened. Every article
// look-up of the window and of its posting reads this moment of the file: an article changed,
// added or deleted by another window or the register link afterwards is seen as it was then.
//
// Nothing is copied when it opens: it holds a read view of the file (Database::openReadView) and
// finds each article by an index (barcode, name, code) when it is asked for. Among several
// matches it gives the first in the table's order, as a search through the whole table would.
#include "store/Database.h"

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <optional>
#include <unordered_map>

namespace mercalo::documents {

// One row of magazzino, its columns read as a snapshot result set reads them.
class Article {
public:
    Article(QStringList names, QVector<QVariant> values) : m_names(std::move(names)), m_values(std::move(values)) {}
    // Throws DbError for a column magazzino does not have.
    QVariant field(const QString &name) const;

private:
    QStringList m_names;
    QVector<QVariant> m_values;
};

class ArticleSnapshot {
public:
    // Fixes the moment: the file as it stands now. Throws DbError.
    explicit ArticleSnapshot(Database &db);
    ~ArticleSnapshot();
    ArticleSnapshot(const ArticleSnapshot &) = delete;
    ArticleSnapshot &operator=(const ArticleSnapshot &) = delete;

    // The first article whose codbar is `barcode` (letter case aside), nullptr when none.
    const Article *byBarcode(const QString &barcode);
    // The first article whose nome matches `pattern`, a like pattern of the program's
    // dialect (*, ?, #, [list]; letter case aside), nullptr when none.
    const Article *byName(const QString &pattern);
    // The first article whose cod_art is `code`, nullptr when none.
    const Article *byCode(double code);
    // The look-ups throw DbError when the engine fails.

private:
    const Article *first(const QString &condition, const QVariantList &values);
    std::optional<qint64> firstRow(const QString &sql, const QVariantList &values);
    const Article *read(qint64 row);

    std::unique_ptr<Database> m_view;
    std::unordered_map<qint64, std::unique_ptr<Article>> m_read;   // by row: each row is read once
};

} // namespace mercalo::documents
