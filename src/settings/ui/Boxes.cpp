#include "settings/ui/Boxes.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace mercalo::settings {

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

void selectAllOnClick(QWidget *box)
{
    // A text box gets its mouse events through its viewport.
    if (auto *text = qobject_cast<QPlainTextEdit *>(box)) text->viewport()->installEventFilter(new ClickSelectsAll(text));
    else box->installEventFilter(new ClickSelectsAll(box));
}

} // namespace mercalo::settings
