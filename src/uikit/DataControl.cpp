/*
 * Binds line edits and check boxes to the columns of a recordset opened from m_source and keeps
 * them in step with its current row. loadBound copies the row into the controls and keeps each
 * value in Binding::shown. isDirty compares the controls with shown, and saveBound writes only the
 * differences (every filled control for a new row) and then refreshes shown. Every navigation goes
 * through move, which signals validate, saves, steps, rereads the row, reloads the controls and
 * signals reposition. Moves and addNew do nothing until refresh has opened m_rs.
 */
#include "uikit/DataControl.h"

#include "store/Regional.h"
#include "store/Schema.h"
#include "store/Solvara.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace mercalo::uikit {

DataControl::DataControl(Context &ctx, const QString &name, QWidget *parent)
    : QWidget(parent), m_ctx(ctx)
{
    setObjectName(name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto button = [this, row](const QString &text, const QString &objName) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(objName);
        row->addWidget(b);
        return b;
    };
    m_first = button(QStringLiteral("|<"), QStringLiteral("first"));
    m_prev = button(QStringLiteral("<"), QStringLiteral("previous"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFrameShape(QFrame::Panel);
    m_caption->setFrameShadow(QFrame::Sunken);
    row->addWidget(m_caption, 1);
    m_next = button(QStringLiteral(">"), QStringLiteral("next"));
    m_last = button(QStringLiteral(">|"), QStringLiteral("last"));
    connect(m_first, &QToolButton::clicked, this, [this] { moveFirst(); });
    connect(m_prev, &QToolButton::clicked, this, [this] { movePrevious(); });
    connect(m_next, &QToolButton::clicked, this, [this] { moveNext(); });
    connect(m_last, &QToolButton::clicked, this, [this] { moveLast(); });
}

DataControl::~DataControl() = default;

void DataControl::refresh()
{
    // refresh does not call saveBound, so whatever was typed into the controls is overwritten by
    // loadBound.
    m_rs = m_ctx.db().openRecordset(m_source, dbOpenDynaset);
    loadBound();
    emit reposition();
}

void DataControl::bind(QLineEdit *edit, const QString &column)
{
    m_bindings.append({edit, column, QVariant()});
}

void DataControl::bind(QCheckBox *box, const QString &column)
{
    m_bindings.append({box, column, QVariant()});
}

bool DataControl::hasCurrent() const
{
    // Position -1 means there is no current row, as for an empty set or a row being added.
    return m_rs && m_rs->absolutePosition() >= 0;
}

QString DataControl::displayText(const QVariant &value)
{
    if (value.isNull() || !value.isValid()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double: case QMetaType::Float:
        return Regional::regionalNumber(value.toDouble());
    case QMetaType::QDate:
        return Regional::formatDate(value.toDate());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    default:
        return value.toString();
    }
}

QVariant DataControl::storedValue(const QString &column, const QString &text)
{
    const auto kind = schema::kindOf(column);
    // Text columns keep the text as typed, empty included, so clearing a text box stores an empty
    // string and not Null.
    if (kind == schema::ColumnKind::Text)
        return text;
    // For the other kinds, blank or whitespace-only text becomes Null.
    if (text.trimmed().isEmpty())
        return QVariant();
    if (kind == schema::ColumnKind::Date) {
        if (auto d = Regional::parseDate(text)) return *d;
        throw DbError(QStringLiteral("Error de conversion de tipo de datos: %1").arg(text));
    }
    // A text the regional reader cannot read throws here, and saveBound passes the error on to its
    // caller.
    if (auto v = Regional::valueReading(text)) return *v;
    throw DbError(QStringLiteral("Error de conversion de tipo de datos: %1").arg(text));
}

void DataControl::loadBound()
{
    const bool has = hasCurrent();
    for (Binding &b : m_bindings) {
        if (!b.widget) continue;
        // With no current row every control is cleared and shown becomes Null, so isDirty then
        // compares against empty.
        const QVariant v = has ? m_rs->field(b.column) : QVariant();
        b.shown = v;
        if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
            // The blocker keeps textChanged handlers away from loaded text, and setModified(false)
            // leaves later typing as the only thing hasTypingInNewRow sees.
            const QSignalBlocker block(e);
            e->setText(displayText(v));
            e->setModified(false);
        } else if (auto *c = qobject_cast<QCheckBox *>(b.widget)) {
            const QSignalBlocker block(c);
            // A box is ticked when the value is not Null and reads as a non-zero number.
            c->setChecked(!v.isNull() && Regional::toNumber(v) != 0);
        }
    }
    updateCaption();
}

namespace {

// A text box differs from its column's value when its text does and, for a number, when the
// value it reads as does too: "1.160,00" shown for 1160 is no change to write.
bool textDiffers(const QString &column, const QString &text, const QVariant &shown)
{
    // A text equal to the displayed form is never a change. For number columns, an unequal text
    // that reads as the same number is not a change either. A blank box or a Null shown skips the
    // numeric check and counts as changed.
    if (text == DataControl::displayText(shown)) return false;
    const auto kind = schema::kindOf(column);
    if ((kind == schema::ColumnKind::Number || kind == schema::ColumnKind::Integer) && !shown.isNull()
        && !text.trimmed().isEmpty()) {
        bool ok = false;
        const double was = shown.toDouble(&ok);
        const auto now = Regional::valueReading(text);
        if (ok && now && *now == was) return false;
    }
    return true;
}

} // namespace

bool DataControl::addNew()
{
    if (!m_rs) return false;
    // A new row nobody typed into is dropped, not stored: only the user's typing is kept.
    if (isAdding() ? hasTypingInNewRow() : isDirty()) {
        try {
            saveBound();
        } catch (const DbError &e) {
            emit error(e.text());
            return false;
        }
    }
    // The recordset enters add mode, then the controls are emptied with signals blocked and shown
    // is reset, so nothing counts as typed yet.
    m_rs->addNew();
    for (Binding &b : m_bindings) {
        if (!b.widget) continue;
        b.shown = QVariant();
        if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
            const QSignalBlocker block(e);
            e->clear();
            e->setModified(false);
        } else if (auto *c = qobject_cast<QCheckBox *>(b.widget)) {
            const QSignalBlocker block(c);
            c->setChecked(false);
        }
    }
    return true;
}

bool DataControl::hasTypingInNewRow() const
{
    if (!isAdding()) return false;
    for (const Binding &b : m_bindings) {
        // A ticked box counts as typing because a new row starts with every box cleared.
        if (auto *e = qobject_cast<QLineEdit *>(b.widget.data()); e && e->isModified()) return true;
        if (auto *c = qobject_cast<QCheckBox *>(b.widget.data()); c && c->isChecked()) return true;
    }
    return false;
}

bool DataControl::isAdding() const
{
    return m_rs && m_rs->editMode() == Recordset::EditAdd;
}

bool DataControl::isDirty() const
{
    // A row being added is always dirty, so the save before a move reaches the writing loop.
    if (isAdding()) return true;
    if (!hasCurrent()) return false;
    for (const Binding &b : m_bindings) {
        if (!b.widget) continue;
        if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
            if (textDiffers(b.column, e->text(), b.shown)) return true;
        } else if (auto *c = qobject_cast<QCheckBox *>(b.widget)) {
            if (c->isChecked() != (!b.shown.isNull() && Regional::toNumber(b.shown) != 0)) return true;
        }
    }
    return false;
}

QLineEdit *DataControl::boxOf(const QString &column) const
{
    // Column names match without regard to case, and only a line edit is returned; a check box
    // bound to the column gives null.
    for (const Binding &b : m_bindings)
        if (b.column.compare(column, Qt::CaseInsensitive) == 0)
            if (auto *e = qobject_cast<QLineEdit *>(b.widget.data())) return e;
    return nullptr;
}

void DataControl::saveBound()
{
    if (!isDirty()) return;
    const bool adding = isAdding();
    const bool numbered = adding && !m_numbered.isEmpty();
    QLineEdit *codeBox = numbered ? boxOf(m_numbered) : nullptr;
    // The code is taken from its box before any write, truncated to an integer. With no box bound
    // it is 0.
    const qint64 shown = codeBox ? qint64(Regional::leadingReading(codeBox->text())) : 0;
    qint64 stored = shown;
    if (adding)
        m_rs->addNew();   // starts the new row's values afresh
    else
        m_rs->edit();
    try {
        for (const Binding &b : m_bindings) {
            if (!b.widget) continue;
            if (auto *e = qobject_cast<QLineEdit *>(b.widget)) {
                // A new row gets every non-empty box, and an edited row only the boxes whose value
                // differs from shown. storedValue may throw here, and the catch below handles
                // that.
                if (adding ? !e->text().isEmpty() : textDiffers(b.column, e->text(), b.shown))
                    m_rs->setField(b.column, storedValue(b.column, e->text()));
            } else if (auto *c = qobject_cast<QCheckBox *>(b.widget)) {
                const bool was = !b.shown.isNull() && Regional::toNumber(b.shown) != 0;
                if (adding || c->isChecked() != was) m_rs->setField(b.column, c->isChecked());
            }
        }
        if (numbered) {
            // insertNumbered gets the box's code and a writer that puts a code into the column and
            // updates the row. The code it returns is the one actually stored.
            stored = insertNumbered(m_ctx.db(), m_rs->table(), m_numbered, shown, [this](qint64 code) {
                m_rs->setField(m_numbered, code);
                m_rs->update();
            });
        } else {
            m_rs->update();
        }
    } catch (const DbError &) {
        // A new row stays new, so that the user can correct it and save again.
        if (adding) m_rs->addNew(); else m_rs->cancelUpdate();
        throw;
    }
    // The appended row becomes the current one: what the controls show is that row.
    if (adding) {
        // lastModified is the bookmark of the row just appended, so the caption then shows that
        // row's position.
        m_rs->setBookmark(m_rs->lastModified());
        updateCaption();
    }
    // Example: the box showed 12 and another PC took 12, so stored comes back as 13. The box is
    // rewritten to 13 with signals blocked, and codeMoved(12, 13) is emitted.
    const bool moved = numbered && stored != shown;
    if (moved && codeBox) {
        const QSignalBlocker block(codeBox);
        codeBox->setText(Regional::numberText(double(stored)));
    }
    // What is stored is what the controls now show.
    for (Binding &b : m_bindings)
        if (b.widget) b.shown = m_rs->field(b.column);
    // A box that showed 0 gets the stored code written in but sends no codeMoved.
    if (moved && shown > 0)
        emit codeMoved(shown, stored);
}

bool DataControl::move(int action, const std::function<void()> &step)
{
    if (!m_rs) return false;
    // validate goes out before the save, so a handler can still change the bound controls.
    emit validate(action);
    try {
        // A refused save reports the error and returns false without moving, and the controls keep
        // the typing.
        saveBound();
    } catch (const DbError &e) {
        emit error(e.text());
        return false;
    }
    try {
        step();
        // The row is shown as it is now: the register link or another result set may have
        // changed it since it was read.
        if (hasCurrent()) m_rs->refreshRow();
    } catch (const DbError &e) {
        // A failed step still reloads the controls from wherever the recordset now stands, and the
        // move returns true.
        emit error(e.text());
    }
    loadBound();
    emit reposition();
    return true;
}

bool DataControl::moveFirst() { return move(MoveFirst, [this] { if (m_rs->recordCount() > 0) m_rs->moveFirst(); }); }
bool DataControl::moveLast() { return move(MoveLast, [this] { if (m_rs->recordCount() > 0) m_rs->moveLast(); }); }

bool DataControl::moveNext()
{
    return move(MoveNext, [this] {
        // A recordset already at eof, such as an empty one, is left where it is.
        if (m_rs->eof()) return;
        m_rs->moveNext();
        if (m_rs->eof() && m_rs->recordCount() > 0) m_rs->moveLast();  // stays on the last row
    });
}

bool DataControl::movePrevious()
{
    return move(MovePrevious, [this] {
        if (m_rs->bof()) return;
        m_rs->movePrevious();
        // This mirrors moveNext at the front: a step before the first row comes back to it.
        if (m_rs->bof() && m_rs->recordCount() > 0) m_rs->moveFirst();
    });
}

bool DataControl::moveTo(const QVariant &bookmark)
{
    return move(Bookmark, [this, bookmark] { m_rs->setBookmark(bookmark); });
}

void DataControl::updateCaption()
{
    // Example: the third row has position 2 and shows "Record: 3".
    const int pos = m_rs ? m_rs->absolutePosition() : -1;
    // A new or empty row has position -1: "Record: 0".
    m_caption->setText(QStringLiteral("Record: ") + QString::number(pos + 1));
}

} // namespace mercalo::uikit
