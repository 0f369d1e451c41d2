#pragma once
// Small behaviours of the settings windows' boxes.
#include <QObject>

class QWidget;

namespace mercalo::settings {

// A click in the box (a line or a text box) selects its whole text.
void selectAllOnClick(QWidget *box);

} // namespace mercalo::settings
