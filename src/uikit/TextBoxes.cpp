#include "uikit/TextBoxes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace mercalo::uikit {

namespace {

class ClickSelectsAll : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        // Let the box finish its own click first, then select everything.
        watched->event(event);
        if (auto *line = qobject_cast<QLineEdit *>(watched)) line->selectAll();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(watched->parent())) text->selectAll();
        return true;
    }
};

} // namespace

void upperCaseAsTyped(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        edit->setText(upper);
        edit->setCursorPosition(int(upper.size()));
    });
}

void upperCaseCaretAtEnd(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) edit->setText(upper);   // comes back here with the upper-case text
        else edit->setCursorPosition(int(text.size()));
    });
}

void selectAllOnClick(QWidget *box)
{
    // A multi-line text box gets its mouse events through its viewport.
    if (auto *text = qobject_cast<QPlainTextEdit *>(box)) text->viewport()->installEventFilter(new ClickSelectsAll(text));
    else box->installEventFilter(new ClickSelectsAll(box));
}

bool leavesWithinWindow(const QEvent *event, const QWidget *window)
{
    if (event->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<const QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // During a focus change the application already names the widget that receives it.
    const QWidget *next = QApplication::focusWidget();
    return next && window->isAncestorOf(next);
}

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace mercalo::uikit
