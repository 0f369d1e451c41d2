#pragma once
// The stock window's grid over the whole table magazzino, read lazily: the row count comes
// from the engine, rows are fetched a page at a time (in the table's own order, by rowid)
// when the view shows them, so 100,000 articles cost no more than the rows on screen.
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
    // Where a row stands now, by its key; nullopt when it is gone. The page that holds it is
    // read at once, by seeking the key.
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
    // Reads the page that holds `row` (whose key is `rowid`) by seeking the key both ways. Throws DbError.
    int primePage(qint64 rowid, int row) const;
    void readRows(QSqlQuery &q, Page &into, bool reversed) const;
    // One message per failure: further errors are kept quiet until a refresh succeeds.
    void tell(const QString &text) const;

    Database &m_db;
    int m_count = 0;
    QStringList m_fields;                 // the columns of a fetched row, after the rowid
    QVector<int> m_shown;                 // index into m_fields of each grid column
    mutable QHash<int, Page> m_pages;
    mutable bool m_errorTold = false;

    // Rows added or deleted since the last refresh are counted by two temporary triggers of
    // this connection; when none were, a row keeps its place and is found there again
    // without counting the rows before it.
    bool watchRows();
    qint64 rowChanges() const;
    bool m_watching = false;
    qint64 m_changes = -1;
    bool m_sameRows = false;
    QHash<int, Page> m_before;     // the pages read before the last refresh
};

} // namespace mercalo::stock
