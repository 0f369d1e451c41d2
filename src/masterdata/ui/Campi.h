#pragma once
// Small behaviours of the register and search text boxes.
#include <QLineEdit>

namespace mercalo::masterdata {

// Every change of the text turns it to upper case, the caret at its end.
void upperCaseAsTyped(QLineEdit *edit);
// A click in the box selects its whole text.
void selectAllOnClick(QLineEdit *edit);
// Enter or Return in a key event.
bool isEnterKey(const QEvent *event);

} // namespace mercalo::masterdata
