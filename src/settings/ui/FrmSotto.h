#pragma once
// "Cantidad de seguridad": the safety stock proposed for new articles.
#include "uikit/ChildWindow.h"

#include <memory>

class QLineEdit;
class QPushButton;

namespace mercalo {
class Recordset;
}

namespace mercalo::settings {

class FrmSotto : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmSotto(Context &ctx, QWidget *parent = nullptr);
    ~FrmSotto() override;

    void ok();   // "&Ok" or Enter in the box: stores the value and closes

private:
    std::unique_ptr<Recordset> m_row;   // the configuration row, open from load to OK
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_ok = nullptr;
};

} // namespace mercalo::settings
