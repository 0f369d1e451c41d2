#pragma once
// The help panel: shows the current help line, walks its caret every 100 ms and cycles five
// pictures.
#include "shell/HelpTicker.h"
#include "uikit/ChildWindow.h"

#include <QTimer>

class QLabel;
class QPlainTextEdit;

namespace mercalo::shell {

class FrHelp : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrHelp(Context &ctx, QWidget *parent = nullptr);

    QPlainTextEdit *textBox() const { return m_text; }
    QLabel *picture(int number) const { return m_pictures.value(number - 1); }
    const HelpTicker &ticker() const { return m_ticker; }
    QTimer &timer() { return m_timer; }
    // Its place from the main window's size (in pixels).
    static QPoint placeFor(QSize mainWindow, QSize panel);
    // Inside the main window: from the size of its document area.
    QPoint placeIn(const QSize &area, const QSize &outer) const override { return placeFor(area, outer); }

public slots:
    void tick();

private:
    void showPicture(int number);

    HelpTicker m_ticker;
    QPlainTextEdit *m_text;
    QList<QLabel *> m_pictures;
    QTimer m_timer;
};

} // namespace mercalo::shell
