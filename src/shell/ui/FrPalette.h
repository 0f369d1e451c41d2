#pragma once
// The Quick Menu palette: ten picture buttons in two columns, each opening a window.
#include "uikit/ChildWindow.h"

#include <QAbstractButton>
#include <QImage>

namespace mercalo::shell {

// A square button with its picture above its caption (the caption wraps; '&' marks its key).
class PaletteButton : public QAbstractButton {
    Q_OBJECT
public:
    PaletteButton(const QImage &picture, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The font of the caption under the picture.
    QFont captionFont() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QImage m_picture;
    bool m_hover = false;
};

struct PaletteEntry {
    QString caption;
    QString toolTip;
    int left, top;      // twips
    QString opens;      // window name
};

class FrPalette : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrPalette(Context &ctx, QWidget *parent = nullptr);
    static const QList<PaletteEntry> &entries();
    PaletteButton *button(int index) const { return m_buttons.value(index); }

private:
    QList<PaletteButton *> m_buttons;
};

} // namespace mercalo::shell
