/*
 * One window class serves both customers and suppliers; the AnagrafeKind it is built with supplies
 * the caption, the fields and their columns, the read-only code field, the Enter order and the
 * field that saves. The constructor builds a label and a line edit for each field, binds each edit
 * to a DataControl, and loads either the hand-over statement held in the context or the kind's
 * default source. An event filter on every field edit turns Enter into a step along m_enterOrder
 * or a save, and turns leaving a field into the kind's cut, discount and e-mail rules. For
 * customers, a new code goes to the document window's Text7 box and into Cliente_nuovo, and
 * unloadWork writes pending typing and clears the hand-over.
 */
#include "masterdata/ui/FrmAnagrafe.h"

#include "uikit/TextBoxes.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "uikit/Twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace mercalo::masterdata {

namespace {

// Only a differing text is written, so a leaving rule that keeps the value leaves the edit and its
// caret as they were.
void setIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text) edit->setText(text);
}

} // namespace

FrmAnagrafe::FrmAnagrafe(Context &ctx, const AnagrafeKind &kind, QWidget *parent)
    : ChildWindow(ctx, kind.windowName, parent), m_kind(kind)
{
    setWindowTitle(kind.caption);
    setHelpLine(kind.helpLine);
    setShrinksOnClose(true);
    move(0, 0);
    resize(uikit::pxSize(6700, 5200));

    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    int row = 0;
    for (const AnagrafeField &f : kind.fields) {
        auto *label = new QLabel(f.label, this);
        label->setObjectName(QStringLiteral("lblLabels(%1)").arg(f.index));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtFields(%1)").arg(f.index));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
        m_fields.insert(f.index, edit);
        uikit::upperCaseCaretAtEnd(edit);
        uikit::selectAllOnClick(edit);
        edit->installEventFilter(this);
        // The code field takes neither typing nor focus and stays out of m_enterOrder, so Enter
        // never stops on it; its text comes only from the bound row or from newRow.
        if (f.index == kind.codeIndex) {
            edit->setReadOnly(true);
            edit->setFocusPolicy(Qt::NoFocus);
        } else {
            // m_enterOrder follows the order of kind.fields; activated, newRow and save focus its
            // first entry, so a kind needs at least one field besides the code.
            m_enterOrder << f.index;
        }
    }

    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    auto button = [this, buttons](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    m_add = button(QStringLiteral("cmdAdd"), QStringLiteral("&Nuevo"));
    m_delete = button(QStringLiteral("cmdDelete"), QStringLiteral("&Elimitacion"));
    m_update = button(QStringLiteral("cmdUpdate"), kind.updateCaption);
    // The update button is never shown; saving is reached by Enter in the kind's saving field,
    // which calls save directly.
    m_update->setVisible(false);
    m_close = button(QStringLiteral("cmdClose"), QStringLiteral("&Salida"));
    // Customers get no print button, so m_print stays null and its connect below is skipped.
    if (!kind.isCustomer())
        m_print = button(QStringLiteral("Command1"), QStringLiteral("&Impr. Articulos"));
    connect(m_add, &QPushButton::clicked, this, &FrmAnagrafe::newRow);
    connect(m_delete, &QPushButton::clicked, this, &FrmAnagrafe::deleteRow);
    connect(m_update, &QPushButton::clicked, this, &FrmAnagrafe::save);
    connect(m_close, &QPushButton::clicked, this, [this] {
        unsetCursor();
        close();
    });
    if (m_print) connect(m_print, &QPushButton::clicked, this, &FrmAnagrafe::printArticles);

    m_data = new uikit::DataControl(ctx, QStringLiteral("datPrimaryRS"), this);
    column->addWidget(m_data);
    for (const AnagrafeField &f : kind.fields)
        m_data->bind(m_fields.value(f.index), f.column);
    m_data->setNumberedColumn(kind.codeColumn);
    connect(m_data, &uikit::DataControl::codeMoved, this, &FrmAnagrafe::codeMoved);
    // reposition gives Delete back after newRow disabled it and clears the wait cursor that
    // validate set.
    connect(m_data, &uikit::DataControl::reposition, this, [this] {
        unsetCursor();
        m_delete->setEnabled(true);
    });
    connect(m_data, &uikit::DataControl::validate, this, [this](int) { setCursor(Qt::WaitCursor); });
    connect(m_data, &uikit::DataControl::error, this, &FrmAnagrafe::showDataError);

    // Load: the hand-over statement, when there is one, is the record source.
    m_data->setRecordSource(handOver().isEmpty() ? kind.defaultSource() : handOver());
    // A failing first load is reported and leaves the window open with whatever the DataControl
    // holds.
    try {
        m_data->refresh();
    } catch (const DbError &e) {
        showDataError(e.text());
    }
}

// A reference into the context, so unloadWork can clear the statement for the kind: Sql_clienti
// for customers, Sql_fornitori for suppliers.
QString &FrmAnagrafe::handOver()
{
    return m_kind.isCustomer() ? m_ctx.Sql_clienti : m_ctx.Sql_fornitori;
}

void FrmAnagrafe::showDataError(const QString &text)
{
    unsetCursor();   // no hourglass left behind by a move that failed
    m_ctx.messages->inform(QStringLiteral("Data error event hit err:") + text);
}

void FrmAnagrafe::activated()
{
    // The message below takes the focus for a while; a nested activation asks nothing again.
    if (m_activating) return;
    // The rollback puts m_activating back to false on every return, including one caused by an
    // exception.
    const QScopedValueRollback guard(m_activating, true);
    ChildWindow::activated();
    Recordset *rs = m_data->recordset();
    // With no recordset at all nothing is said; only an open but empty one gives the message and,
    // without a hand-over, a first new row.
    if (rs && rs->recordCount() == 0) {
        m_ctx.messages->inform(QStringLiteral("Ningun record encontrado!"));
        // A first row already being typed is kept when the user comes back to the window.
        if (handOver().isEmpty() && !m_data->isAdding())
            newRow();
    }
    m_fields.value(m_enterOrder.first())->setFocus();
}

QObject *FrmAnagrafe::documentWindow() const
{
    // Null when the context has no window registry or no fat_man window is found;
    // writeIntoDocument then writes nothing.
    return m_ctx.windows ? m_ctx.windows->find(QStringLiteral("fat_man")) : nullptr;
}

void FrmAnagrafe::writeIntoDocument(const QString &boxName, const QString &text) const
{
    if (QObject *doc = documentWindow())
        if (auto *box = doc->findChild<QLineEdit *>(boxName))
            box->setText(text);
}

// Example: Cliente_nuovo is 12 and the row shown as 12 is stored as 13, so Cliente_nuovo becomes
// 13 and Text7 shows 13. A different shown code changes nothing for the document, but the message
// is given in every case.
void FrmAnagrafe::codeMoved(qint64 shown, qint64 stored)
{
    // The document window that is waiting for this customer gets the code it was stored with.
    if (m_kind.isCustomer() && m_ctx.Cliente_nuovo == shown) {
        m_ctx.Cliente_nuovo = int(stored);
        writeIntoDocument(QStringLiteral("Text7"), QString::number(stored));
    }
    m_ctx.messages->inform(codeTakenMessage(m_kind.which, shown, stored));
}

void FrmAnagrafe::newRow()
{
    if (!m_data->recordset()) return;
    // Delete stays disabled until a reposition or a save, since the new row is not stored yet.
    if (!m_data->addNew()) return;   // the typing on show could not be stored: it stays
    const int code = Prossimo_codice(m_ctx.db(), m_kind.table, m_kind.codeColumn);
    m_delete->setEnabled(false);
    field(m_kind.codeIndex)->setText(Regional::numberText(code));
    // Only while Cliente_nuovo is 0 does the new code reach the document window; a customer
    // already handed over is kept.
    if (m_kind.isCustomer() && m_ctx.Cliente_nuovo == 0) {
        writeIntoDocument(QStringLiteral("Text7"), QString::number(code));
        m_ctx.Cliente_nuovo = code;
    }
    m_fields.value(m_enterOrder.first())->setFocus();
}

void FrmAnagrafe::save()
{
    Recordset *rs = m_data->recordset();
    if (!rs) return;
    // Read before saveBound, so it tells whether this save wrote the row: then lastModified is
    // shown, otherwise the current bookmark is kept.
    const bool dirty = m_data->isDirty();
    try {
        m_data->saveBound();
    } catch (const DbError &e) {
        showDataError(e.text());
        return;
    }
    // The update enables Delete again; the row just written becomes current by its bookmark.
    m_delete->setEnabled(true);
    QVariant target;
    if (dirty) target = rs->lastModified();
    else if (m_data->hasCurrent()) target = rs->bookmark();
    if (target.isValid()) m_data->moveTo(target);
}

void FrmAnagrafe::deleteRow()
{
    Recordset *rs = m_data->recordset();
    // A row still being added has nothing stored to delete, so the call does nothing.
    if (!rs || !m_data->hasCurrent() || m_data->isAdding()) return;
    QString name;
    try {
        // The name only feeds the confirmation; when it cannot be read the question is asked with
        // an empty name.
        name = Null_a_default(rs->field(QStringLiteral("nome")), 0).toString();
    } catch (const DbError &) {
    }
    if (!Conferma_eliminazione(*m_ctx.messages, name)) return;
    // Errors of these steps are ignored.
    try {
        // After the delete the next row is shown, or the last one when the deleted row was at the
        // end.
        rs->deleteRecord();
        rs->moveNext();
        if (rs->eof()) rs->moveLast();
    } catch (const DbError &) {
    }
    m_data->loadBound();
    unsetCursor();
    // Emitting reposition runs the same handler as a browser move: cursor reset and Delete
    // enabled.
    emit m_data->reposition();
}

void FrmAnagrafe::printArticles()
{
    m_ctx.printing->run(supplierArticlesJob(m_ctx, field(m_kind.codeIndex)->text()));
}

void FrmAnagrafe::enterPressed(int index)
{
    // The saving field saves instead of moving on. When it is also the discount field its leaving
    // rule runs first, because the focus does not leave it before the save.
    if (index == m_kind.savingIndex()) {
        if (index == m_kind.discountIndex) leaving(index);
        save();
        m_fields.value(m_enterOrder.first())->setFocus();
        return;
    }
    const int at = int(m_enterOrder.indexOf(index));
    // Enter in the last field of the order, when it is not the saving one, keeps the focus where
    // it is.
    if (at >= 0 && at + 1 < m_enterOrder.size())
        m_fields.value(m_enterOrder.at(at + 1))->setFocus();
}

void FrmAnagrafe::leaving(int index)
{
    QLineEdit *edit = field(index);
    if (index == m_kind.codeIndex) return;
    if (index == m_kind.discountIndex) {
        setIfChanged(edit, discountOnLeave(edit->text()));
        return;
    }
    const bool email = index == m_kind.emailIndex;
    // Customers cut first and check after; suppliers check first and cut after.
    if (m_kind.isCustomer()) setIfChanged(edit, cutTo50(edit->text()));
    // While the focus is put back, m_checking stops the focus-out of the field being left from
    // running its own leaving rule.
    if (email && !emailAccepted(edit->text())) {
        m_ctx.messages->inform(emailMessage(m_kind.which, edit->text()));
        m_checking = true;
        edit->setFocus();
        m_checking = false;
    }
    if (!m_kind.isCustomer()) setIfChanged(edit, cutTo50(edit->text()));
}

bool FrmAnagrafe::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    // The reverse lookup gives -1 for any watched object that is not one of the field edits, which
    // are then passed on untouched.
    const int index = edit ? m_fields.key(edit, -1) : -1;
    if (index < 0) return ChildWindow::eventFilter(watched, event);
    // Enter is consumed here so the window's default handling never sees it.
    if (uikit::isEnterKey(event)) {
        enterPressed(index);
        return true;
    }
    if (!m_checking && uikit::leavesWithinWindow(event, this))
        leaving(index);
    return ChildWindow::eventFilter(watched, event);
}

bool FrmAnagrafe::unloadWork()
{
    // m_checking is never reset here because the window is closing.
    m_checking = true;   // the focus leaving a closing window runs no leaving rule
    // A customer window closed without having handed over a code passes the shown code and field 1
    // to the document's Text7 and Text6 boxes.
    if (m_kind.isCustomer() && m_ctx.Cliente_nuovo == 0) {
        const QString code = field(m_kind.codeIndex)->text();
        writeIntoDocument(QStringLiteral("Text7"), code);
        m_ctx.Cliente_nuovo = int(Regional::leadingReading(code));
        writeIntoDocument(QStringLiteral("Text6"), field(1)->text());
    }
    // What was typed into the row on show is written as a move would write it; a new row
    // holding nothing but the code New gave it is dropped.
    bool onlyCode = m_data->isAdding();
    // Example: a new row whose only text is the code gives onlyCode true and is not saved; one
    // letter in any other field makes it saved.
    for (auto it = m_fields.cbegin(); onlyCode && it != m_fields.cend(); ++it)
        if (it.key() != m_kind.codeIndex && !it.value()->text().isEmpty()) onlyCode = false;
    if (!onlyCode) {
        try {
            m_data->saveBound();
        } catch (const DbError &e) {
            showDataError(e.text());
        }
    }
    // Clearing the hand-over makes the next window of this kind open on its default source.
    handOver().clear();
    unsetCursor();
    return true;
}

} // namespace mercalo::masterdata
