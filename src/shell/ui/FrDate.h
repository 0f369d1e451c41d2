#pragma once
// The date bar: a borderless strip at the top of the main window with today's long date.
#include "uikit/ChildWindow.h"

class QLabel;

namespace mercalo::shell {

class FrDate : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrDate(Context &ctx, QWidget *parent = nullptr);
    QString text() const;
    // Its place in the main window: top 0; left from the screen's height, as it always was.
    static QPoint placeFor(int screenHeightPx);
    QPoint placeIn(const QSize &area, const QSize &outer) const override;

private:
    QLabel *m_label;
};

} // namespace mercalo::shell
