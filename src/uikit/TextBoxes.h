#pragma once
// Small behaviours shared by the text boxes of every window.
#include <QLineEdit>

namespace mercalo::uikit {

// Every change of the text turns it to upper case, the caret at its end.
void upperCaseAsTyped(QLineEdit *edit);
// Every change of the text turns it to upper case and puts the caret at its end, also a change
// that was upper case already (typed into the middle, say).
void upperCaseCaretAtEnd(QLineEdit *edit);
// A click in the box (a line or a multi-line text box) selects its whole text.
void selectAllOnClick(QWidget *box);
// A focus-out event that moves the focus to another control of the same window: the only
// kind of leaving the leaving rules answer (a message box, another window or the window
// closing take the focus without the user leaving the field).
bool leavesWithinWindow(const QEvent *event, const QWidget *window);
// Enter or Return in a key event.
bool isEnterKey(const QEvent *event);

} // namespace mercalo::uikit
