#pragma once
// The bound record browser: a result set over a table or a select statement, text boxes and
// check boxes bound to its columns, first/previous/next/last moves that write edited fields
// back before moving, a caption "Record: n" and Refresh, which runs the record source again.
#include "store/Context.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace mercalo::uikit {

class DataControl : public QWidget {
    Q_OBJECT
public:
    // The actions a window may validate before they happen.
    enum Action { MoveFirst = 1, MovePrevious = 2, MoveNext = 3, MoveLast = 4, AddNew = 5, Update = 6,
                  Delete = 7, Find = 8, Bookmark = 9, Close = 10, Unload = 11 };

    DataControl(Context &ctx, const QString &name, QWidget *parent = nullptr);
    ~DataControl() override;

    // The record source: a table name or a select statement in the program's dialect.
    void setRecordSource(const QString &source) { m_source = source; }
    QString recordSource() const { return m_source; }
    // Runs the record source again and shows its first row. Throws DbError.
    void refresh();

    void bind(QLineEdit *edit, const QString &column);
    void bind(QCheckBox *box, const QString &column);

    Recordset *recordset() const { return m_rs.get(); }
    bool hasCurrent() const;

    // Moves write edited bound fields back first (an error there keeps the position).
    bool moveFirst();
    bool movePrevious();
    bool moveNext();
    bool moveLast();
    bool moveTo(const QVariant &bookmark);

    // Begins a new row: what was typed into the row on show is written back first, as before
    // every move (a row being added that the user typed into is appended); then the bound
    // controls are emptied and the next save or move appends the new row and makes it current.
    // False, with the error signalled, when the write-back was refused: the typing stays.
    bool addNew();
    bool isAdding() const;

    // The bound column whose code a new row takes by max + 1 (a customer's, an article's). The
    // code is taken inside the transaction that appends the row, under the table's numbering
    // lock: the one its box shows while no row has it; when another PC took that one meanwhile,
    // the next free one, which the box then shows, and codeMoved tells the window.
    void setNumberedColumn(const QString &column) { m_numbered = column; }

    // Writes the bound fields that differ from the row into it (every filled one for a new
    // row). Throws DbError (nothing of a refused new row is left in the table).
    void saveBound();
    // Shows the current row in the bound controls.
    void loadBound();
    // True when a bound control differs from the row it shows.
    bool isDirty() const;
    // True when the user typed into a row being added (text typed or a box ticked).
    bool hasTypingInNewRow() const;

    // The text a column value shows in a text box: the shop's decimal comma, day-first dates.
    static QString displayText(const QVariant &value);
    // A text box's text as the column's value (empty -> Null). Throws DbError when a number
    // column gets a text that is not a number.
    static QVariant storedValue(const QString &column, const QString &text);

signals:
    // Before a move (MoveFirst..MoveLast, Bookmark) is carried out.
    void validate(int action);
    // After every change of row (or Refresh).
    void reposition();
    // A database error of a move or a save, with the engine's text.
    void error(const QString &text);
    // A new row was stored with `stored`, not with the code `shown` its box showed: another PC
    // had taken that one meanwhile. The box shows `stored` already.
    void codeMoved(qint64 shown, qint64 stored);

private:
    bool move(int action, const std::function<void()> &step);
    QLineEdit *boxOf(const QString &column) const;
    void updateCaption();

    struct Binding {
        QPointer<QWidget> widget;
        QString column;
        QVariant shown;   // what was loaded, to see what the user changed
    };
    Context &m_ctx;
    QString m_source;
    QString m_numbered;   // the column numbered by max + 1, if any
    std::unique_ptr<Recordset> m_rs;
    QList<Binding> m_bindings;
    QLabel *m_caption;
    QToolButton *m_first, *m_prev, *m_next, *m_last;
};

} // namespace mercalo::uikit
