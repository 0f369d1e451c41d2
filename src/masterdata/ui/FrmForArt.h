#pragma once
// "Proveedores y Articulos": who supplies an article found by the beginning of its name,
// and the way to the supplier's record.
#include "uikit/ChildWindow.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace mercalo::masterdata {

class FrmForArt : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmForArt(Context &ctx, QWidget *parent = nullptr);

    void search();    // Command1, Enter in Text1
    void details();   // Command3

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    QLineEdit *m_name;      // Text1
    QLineEdit *m_current;   // Text2
    QListWidget *m_list;    // List1
};

} // namespace mercalo::masterdata
