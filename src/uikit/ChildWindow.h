#pragma once
// Base of the main window's child windows: its name, the help line it sets, its own unload
// work and, for the windows that have it, the closing shrink.
#include "store/Context.h"

#include <QWidget>

namespace mercalo::uikit {

class ChildWindow : public QWidget {
    Q_OBJECT
public:
    ChildWindow(Context &ctx, const QString &name, QWidget *parent = nullptr);

    // Called by the main window when the window becomes the active child (and by tests).
    virtual void activated();
    Context &context() { return m_ctx; }

protected:
    // The help line shown by the help panel; set when the window is activated (or loaded, if
    // `onLoad` is true, in which case the constructor of the window sets it at once).
    void setHelpLine(const QString &text, bool onLoad = false);
    void setShrinksOnClose(bool on) { m_shrinks = on; }
    // The window's own work when it unloads (before the shrink). Return false to stay open.
    virtual bool unloadWork() { return true; }
    void closeEvent(QCloseEvent *event) override;

    Context &m_ctx;

private:
    QString m_helpLine;
    bool m_helpOnActivate = false;
    bool m_shrinks = false;
};

} // namespace mercalo::uikit
