#pragma once
// Small behaviours of the register and search text boxes.
#include <QLineEdit>

namespace mercalo::masterdata {

// Every change of the text turns it to upper case, the caret at its end.
void upperCaseAsTyped(QLineEdit *edit);
// A click in the box selects its whole text.
void selectAllOnClick(QLineEdit *edit);
// A focus-out event that moves the focus to another control of the same window: the only
// kind of leaving the leaving rules answer (a message box, another window or the window
// closing take the focus without the user leaving the field).
bool leavesWithinWindow(const QEvent *event, const QWidget *window);
// Enter or Return in a key event.
bool isEnterKey(const QEvent *event);

} // namespace mercalo::masterdata
