#pragma once
// The report catalogue "Imprentas": eight buttons, seven print a fixed list, the eighth opens
// the document search.
#include "uikit/ChildWindow.h"

class QPushButton;

namespace mercalo::reports {

class frmstampe : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit frmstampe(Context &ctx, QWidget *parent = nullptr);

    QPushButton *button(const QString &name) const;
    QPoint placeIn(const QSize &area, const QSize &outer) const override;

private:
    void clicked(int entry);
};

} // namespace mercalo::reports
