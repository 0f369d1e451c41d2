#pragma once
// Message boxes of the running program: modal, with the program's name as title where none is
// given. Timers keep ticking while a box is open (the box runs its own event loop).
#include "store/Context.h"

class QWidget;

namespace mercalo::uikit {

class QtMessages : public Messages {
public:
    explicit QtMessages(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    Answer show(const QString &text, Buttons buttons, const QString &title) override;
private:
    QWidget *m_parent;
};

} // namespace mercalo::uikit
