#pragma once
// The program's own plain text window: shows a text file of the shop folder, read-only, when
// no text editor can be started on the machine.
#include "uikit/ChildWindow.h"

class QPlainTextEdit;

namespace mercalo::shell {

class FrmTesto : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmTesto(Context &ctx, QWidget *parent = nullptr);
    // Shows `path`; a file that cannot be read shows why.
    void showFile(const QString &path);
    QPlainTextEdit *textBox() const { return m_text; }

private:
    QPlainTextEdit *m_text;
};

} // namespace mercalo::shell
