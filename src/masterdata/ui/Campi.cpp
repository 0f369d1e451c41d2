/*
 * Attaches small behaviours to QLineEdits: a textChanged hook that forces upper case and an event
 * filter that selects all on click. It also offers two predicates a window's own event handling
 * can use to classify focus-out and Enter key events. The filter object is parented to its edit,
 * so it goes away with the box.
 */
#include "masterdata/ui/Campi.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

namespace mercalo::masterdata {

namespace {

class ClickSelectsAll : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every other event passes through untouched.
        if (event->type() != QEvent::MouseButtonRelease) return false;
        // The cast relies on the filter being installed only on QLineEdits, as selectAllOnClick
        // does.
        auto *edit = static_cast<QLineEdit *>(watched);
        // Let the box finish its own click first, then select everything.
        static_cast<QObject *>(edit)->event(event);
        edit->selectAll();
        // Returning true keeps the release from reaching the box a second time.
        return true;
    }
};

} // namespace

void upperCaseAsTyped(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        // setText emits textChanged again; this equality check ends that second call.
        if (upper == text) return;
        edit->setText(upper);
        edit->setCursorPosition(int(upper.size()));
    });
}

void selectAllOnClick(QLineEdit *edit)
{
    edit->installEventFilter(new ClickSelectsAll(edit));
}

bool leavesWithinWindow(const QEvent *event, const QWidget *window)
{
    if (event->type() != QEvent::FocusOut) return false;
    const auto reason = static_cast<const QFocusEvent *>(event)->reason();
    // Window switches and popups report these reasons and are not a move to another control.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    // During a focus change the application already names the widget that receives it.
    const QWidget *next = QApplication::focusWidget();
    // focusWidget is null when the focus leaves the application, which counts as not leaving
    // within the window.
    return next && window->isAncestorOf(next);
}

bool isEnterKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace mercalo::masterdata
