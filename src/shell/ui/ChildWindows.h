#pragma once
// The main window's child windows by name: each name has a factory that builds the window.
// A window whose code is not part of this build has no factory: its menu entries open nothing.
#include "store/Context.h"

#include <QMap>
#include <QWidget>
#include <functional>

namespace mercalo::shell {

using ChildFactory = std::function<QWidget *(Context &, QWidget *)>;

const QMap<QString, ChildFactory> &childWindowFactories();

} // namespace mercalo::shell
