/*
 * Shows a modal QMessageBox under the stored parent. YesNo becomes a question box with Yes as the
 * default, mapped to AnswerYes or AnswerNo. Any other Buttons value gives an information box with
 * OK that returns AnswerOk.
 */
#include "uikit/QtMessages.h"

#include <QMessageBox>

namespace mercalo::uikit {

Messages::Answer QtMessages::show(const QString &text, Buttons buttons, const QString &title)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Mercalo") : title);
    box.setText(text);
    if (buttons == YesNo) {
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? AnswerYes : AnswerNo;
    }
    box.setIcon(QMessageBox::Information);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return AnswerOk;
}

} // namespace mercalo::uikit
