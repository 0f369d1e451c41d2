#pragma once
// The stock window's grid over the whole table magazzino, read lazily: the grid keeps only the
// keys of the rows (in the table's own order, by rowid), and fetches the rows a page at a time,
// seeking the page's first key, when the view shows them. A row's place is found in the keys, so
// nothing grows with the table but the one reading of the keys, done again only when rows were
// added or deleted since.
#include "store/Database.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVariantHash>
#include <QVector>
#include <optional>

class QSqlQuery;

namespace mercalo::stock {

class StockGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int pageSize = 64;

    explicit StockGridModel(Database &db, QObject *parent = nullptr);

    // The nine columns: caption and column of magazzino.
    static QStringList captions();
    static QStringList columns();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Runs the record source again (the count and the rows are read anew). False, with
    // dataError emitted, when the engine refuses.
    bool refresh();

    // Every column of the row by its lower-case name; empty for a row that is not there.
    QVariantHash rowValues(int row) const;
    // The row's engine key, -1 when there is none.
    qint64 rowidAt(int row) const;
    // Where a row stands now, by its key; nullopt when it is gone or came after the last
    // refresh. The page that holds it is read at once.
    std::optional<int> rowOf(qint64 rowid) const;
    // The first row (in the grid's order) whose codbar equals the text; nullopt when none.
    // The text is bound, never part of the statement.
    std::optional<int> findCodbar(const QString &codbar) const;

signals:
    // An error of the record source, with the engine's text.
    void dataError(const QString &text) const;

private:
    struct Page {
        QVector<qint64> rowids;
        QVector<QVector<QVariant>> rows;
    };
    const Page *page(int number) const;
    void keep(int number, Page page) const;
    void readRows(QSqlQuery &q, Page &into) const;
    // One message per failure: further errors are kept quiet until a refresh succeeds.
    void tell(const QString &text) const;

    Database &m_db;
    int m_count = 0;
    QVector<qint64> m_keys;               // every row's rowid, ascending, as of the last refresh
    QStringList m_fields;                 // the columns of a fetched row, after the rowid
    QVector<int> m_shown;                 // index into m_fields of each grid column
    mutable QHash<int, Page> m_pages;
    mutable bool m_errorTold = false;

    // Rows added or deleted since the last refresh are counted by two temporary triggers of
    // this connection; when none were, the keys read before still hold.
    bool watchRows();
    qint64 rowChanges() const;
    qint64 m_changes = -1;
};

} // namespace mercalo::stock
