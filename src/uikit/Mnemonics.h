#pragma once
// Alt+letter inside the main window: the active child window's own controls come before the
// main menu. Qt would otherwise see the menu title and the window's button sharing the key and
// give the key to the menu.
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace mercalo::uikit {

// The controls of `window` that answer Alt+`key` (a letter or digit, as Qt::Key): buttons whose
// caption marks that letter and labels whose marked letter leads to their buddy, visible and
// enabled, in the window's focus order.
QList<QWidget *> mnemonicControls(QWidget *window, int key);

// Alt+`key` in `window`: one control presses it (a label gives the focus to its buddy); several
// controls take the focus one after the other and nothing is pressed. False when the window has
// no control with that key.
bool pressMnemonic(QWidget *window, int key);

class ChildMnemonics : public QObject {
    Q_OBJECT
public:
    // `topLevel`: the main window; `activeChild`: its active child window, or nullptr.
    ChildMnemonics(QWidget *topLevel, std::function<QWidget *()> activeChild, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *childFor(QObject *receiver, const QEvent *event) const;

    QPointer<QWidget> m_topLevel;
    std::function<QWidget *()> m_activeChild;
    int m_pendingKey = 0;   // the key whose shortcut we took; its key press is ours
};

} // namespace mercalo::uikit
