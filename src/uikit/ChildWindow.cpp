/*
 * Child windows delete themselves once closed and put their help line into the context's
 * Messaggio_guida, either at load or on each activation. Closing first runs unloadWork, which can
 * keep the window open, and only then the optional shrink.
 */
#include "uikit/ChildWindow.h"

#include "uikit/ClosingShrink.h"

#include <QCloseEvent>

namespace mercalo::uikit {

ChildWindow::ChildWindow(Context &ctx, const QString &name, QWidget *parent)
    : QWidget(parent), m_ctx(ctx)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
}

void ChildWindow::setHelpLine(const QString &text, bool onLoad)
{
    m_helpLine = text;
    m_helpOnActivate = !onLoad;
    if (onLoad) m_ctx.Messaggio_guida = text;
}

void ChildWindow::activated()
{
    if (m_helpOnActivate) m_ctx.Messaggio_guida = m_helpLine;
}

QPoint ChildWindow::placeIn(const QSize &, const QSize &) const
{
    return QPoint(0, 0);
}

QWidget *ChildWindow::outerWindow()
{
    QWidget *p = parentWidget();
    return p && p->inherits("QMdiSubWindow") ? p : this;
}

void ChildWindow::closeEvent(QCloseEvent *event)
{
    // A false return ignores the event, so the window stays open and neither the shrink nor the
    // delete-on-close happens.
    if (!unloadWork()) {
        event->ignore();
        return;
    }
    if (m_shrinks) {
        // Inside the main window the frame around us is what shrinks.
        closingShrink(outerWindow());
    }
    event->accept();
}

} // namespace mercalo::uikit
