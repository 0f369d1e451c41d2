#pragma once
// A push button whose caption wraps at word boundaries onto as many lines as the button's
// height holds, as the captions of the shop's old list buttons always did.
#include <QPushButton>

namespace mercalo::uikit {

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrapButton(const QString &text, QWidget *parent = nullptr);

    // The room the caption has inside the button's bevel.
    QRect captionRect() const;
    // The narrowest width at which no word of the caption is cut.
    int widthForWords() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace mercalo::uikit
