/*
 * Finds the controls of a window whose captions mark a given Alt key and acts on them. It also
 * provides an event filter that sends Alt+letter in the main window to the active child before the
 * menu. The filter accepts the ShortcutOverride when the child has a matching control and
 * remembers the key. It then handles the following KeyPress with pressMnemonic; other events go on
 * as usual.
 */
#include "uikit/Mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QWidget>

namespace mercalo::uikit {

namespace {

bool marks(const QString &caption, int key)
{
    const QKeySequence seq = QKeySequence::mnemonic(caption);
    // Only the first key of the mnemonic sequence is compared, so an ampersand-marked letter in
    // the caption matches its Qt::Key.
    return !seq.isEmpty() && seq[0].key() == Qt::Key(key);
}

bool usable(const QWidget *w)
{
    return w && w->isVisible() && w->isEnabled();
}

// What a control's key leads to: the button itself, or a label's buddy.
QWidget *target(QWidget *control)
{
    if (auto *label = qobject_cast<QLabel *>(control)) return label->buddy();
    return control;
}

bool isLetterOrDigit(int key)
{
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9);
}

} // namespace

QList<QWidget *> mnemonicControls(QWidget *window, int key)
{
    QList<QWidget *> found;
    if (!window) return found;
    // The focus chain holds every widget once, in the window's tab order.
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // The chain can pass through widgets outside the window; those are skipped, and so are
        // hidden or disabled ones.
        if (!window->isAncestorOf(w) || !usable(w)) continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            if (marks(button->text(), key)) found << w;
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            // A label counts only when its buddy can take the focus.
            if (usable(label->buddy()) && marks(label->text(), key)) found << w;
        }
    }
    return found;
}

bool pressMnemonic(QWidget *window, int key)
{
    const QList<QWidget *> controls = mnemonicControls(window, key);
    if (controls.isEmpty()) return false;
    if (controls.size() == 1) {
        QWidget *t = target(controls.first());
        t->setFocus(Qt::ShortcutFocusReason);
        // A label's target is its buddy, which only takes the focus; a button is clicked as well.
        if (auto *button = qobject_cast<QAbstractButton *>(t)) button->click();
        return true;
    }
    // Shared by several: the focus goes to the one after the control that has it.
    int current = -1;
    for (int i = 0; i < controls.size(); ++i) {
        QWidget *t = target(controls[i]);
        if (t == QApplication::focusWidget() || t->isAncestorOf(QApplication::focusWidget())) current = i;
    }
    // Example: with three controls and the focus in the second, current is 1 and the third gets
    // the focus. With the focus in none of them, current stays -1 and the first gets it.
    target(controls[(current + 1) % controls.size()])->setFocus(Qt::ShortcutFocusReason);
    return true;
}

ChildMnemonics::ChildMnemonics(QWidget *topLevel, std::function<QWidget *()> activeChild, QObject *parent)
    : QObject(parent), m_topLevel(topLevel), m_activeChild(std::move(activeChild))
{
}

QWidget *ChildMnemonics::childFor(QObject *receiver, const QEvent *event) const
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Only Alt on its own is taken; combinations with Ctrl or Shift are left to Qt.
    if (key->modifiers() != Qt::AltModifier || !isLetterOrDigit(key->key())) return nullptr;
    auto *w = qobject_cast<QWidget *>(receiver);
    // A key aimed at another top-level window, or pressed while a popup such as an open menu
    // shows, is not taken.
    if (!w || !m_topLevel || w->window() != m_topLevel || QApplication::activePopupWidget()) return nullptr;
    return m_activeChild ? m_activeChild() : nullptr;
}

bool ChildMnemonics::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        QWidget *child = childFor(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (child && !mnemonicControls(child, key).isEmpty()) {
            // Taken from the shortcuts (the menu's among them): the key press comes to us.
            event->accept();
            // Remembers the key so that only its matching KeyPress is handled here.
            m_pendingKey = key;
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && m_pendingKey) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == m_pendingKey) {
            m_pendingKey = 0;
            // childFor is asked again, so the press is taken only while the same conditions still
            // hold.
            if (QWidget *child = childFor(watched, event)) {
                pressMnemonic(child, key);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mercalo::uikit
