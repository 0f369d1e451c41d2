#pragma once
// A result set with the operations the windows and the register link rely on: moves, EOF/BOF,
// counts, positions, bookmarks, FindFirst/FindNext with a criteria text, Edit/AddNew/Update/
// Delete, fields by name and by position, Null distinct from the empty text.
//
// Type 2 (dynaset) over one table is updatable and sees each row as it is now; type 4
// (snapshot) holds the rows as they were when it was opened.
#include <QHash>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

namespace mercalo {

class Database;

enum RecordsetType { dbOpenDynaset = 2, dbOpenSnapshot = 4 };

class Recordset {
public:
    enum EditMode { EditNone, EditInProgress, EditAdd };

    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool eof() const;
    bool bof() const;
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();

    // Rows known: exact once moveLast has been done (and always exact here).
    int recordCount() const;
    // 0-based position of the current row, -1 when there is none.
    int absolutePosition() const;
    void setAbsolutePosition(int position);

    QVariant bookmark() const;
    void setBookmark(const QVariant &bookmark);
    QVariant lastModified() const { return m_lastModified; }

    void findFirst(const QString &criteria);
    void findNext(const QString &criteria);
    void findPrevious(const QString &criteria);
    void findLast(const QString &criteria);
    bool noMatch() const { return m_noMatch; }

    void edit();
    void addNew();
    void update();
    void cancelUpdate();
    void deleteRecord();
    EditMode editMode() const { return m_editMode; }
    bool updatable() const { return m_keyed; }
    // The table an updatable set writes to (empty for a read-only one).
    QString table() const { return m_table; }

    QVariant field(const QString &name) const;
    QVariant field(int index) const;
    void setField(const QString &name, const QVariant &value);
    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &name) const;

    // Forgets what was read of the current row, so that it is read again as it is now in the
    // database (a row another result set changed). Does nothing without a current row.
    void refreshRow();

    // Runs the source again; the position goes to the first row.
    void requery();
    void close();
    bool isOpen() const { return m_open; }
    QString source() const { return m_source; }

private:
    friend class Database;
    Recordset(Database &db, const QString &source, RecordsetType type);
    void load();
    int size() const { return m_keyed ? int(m_rowids.size()) : int(m_rows.size()); }
    const QVector<QVariant> &currentRow() const;
    const QVector<QVariant> &rowAt(int index) const;
    void fetchRows(int from) const;
    QVariant convertRead(int column, const QVariant &raw) const;
    void requireCurrent() const;
    bool hidesKey(const QString &fieldName) const;
    std::optional<int> findIn(const QString &criteria, int from, int step) const;

    Database &m_db;
    QString m_source;       // as given (dialect or table name)
    QString m_sql;          // translated
    RecordsetType m_type;
    bool m_open = true;
    bool m_keyed = false;   // updatable, rows addressed by rowid (SQLite's, or the key column on PostgreSQL)
    QString m_table;        // keyed: the table
    QString m_selectList;   // keyed: the columns
    QString m_rest;         // keyed: where / order by
    QStringList m_fields;
    QVector<qint64> m_rowids;                     // keyed
    mutable QHash<qint64, QVector<QVariant>> m_cache;  // keyed: rows read so far
    QVector<QVector<QVariant>> m_rows;            // snapshot
    int m_pos = -1;         // -1 before the first row; size() after the last
    bool m_onDeleted = false;
    bool m_noMatch = true;
    EditMode m_editMode = EditNone;
    QHash<QString, QVariant> m_edits;             // column (as in m_fields) -> new value
    QVariant m_lastModified;
};

} // namespace mercalo
