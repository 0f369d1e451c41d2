#pragma once
// Base of the main window's child windows: its name, the help line it sets, its own unload
// work, the frame it wants and its place, and, for the windows that have it, the closing shrink.
#include "store/Context.h"

#include <QWidget>

namespace mercalo::uikit {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    ChildWindow(Context &ctx, const QString &name, QWidget *parent = nullptr);

    // The border the main window puts around the window.
    enum class Frame {
        Sizable,       // title bar with minimise, maximise and close; the edges resize
        Fixed,         // fixed border: title bar with the system menu and close only
        Tool,          // fixed tool window: like Fixed inside the main window
        ToolNoClose,   // tool window without a close box
        None,          // no border and no title bar
    };

    // Called by the main window when the window becomes the active child (and by tests).
    virtual void activated();
    Context &context() { return m_ctx; }

    Frame frameKind() const { return m_frame; }
    // Where the framed window goes in the main window's document area of size `area`, its outer
    // size being `outer`. By default the area's top-left corner.
    virtual QPoint placeIn(const QSize &area, const QSize &outer) const;

protected:
    // The help line shown by the help panel; set when the window is activated (or loaded, if
    // `onLoad` is true, in which case the constructor of the window sets it at once).
    void setHelpLine(const QString &text, bool onLoad = false);
    void setShrinksOnClose(bool on) { m_shrinks = on; }
    void setFrameKind(Frame frame) { m_frame = frame; }
    // The widget that is the window on screen: the frame the main window put around us, or we.
    QWidget *outerWindow();
    // The window's own work when it unloads (before the shrink). Return false to stay open.
    virtual bool unloadWork() { return true; }
    void closeEvent(QCloseEvent *event) override;

    Context &m_ctx;

private:
    QString m_helpLine;
    bool m_helpOnActivate = false;
    bool m_shrinks = false;
    Frame m_frame = Frame::Sizable;
};

} // namespace mercalo::uikit
