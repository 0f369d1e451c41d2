#pragma once
// "Impuesto": the shop's VAT rates. Adds a rate and changes one; a change re-prices the
// articles of that rate.
#include "uikit/ChildWindow.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace mercalo::masterdata {

class FrmAliquote : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmAliquote(Context &ctx, QWidget *parent = nullptr);

    void addRate();      // "->"
    void changeRate();   // "&Ok"

private:
    void renewRatesInForce();
    void readRates();
    void rateSelected();

    QListWidget *m_list1 = nullptr;
    QLineEdit *m_text1 = nullptr, *m_text2 = nullptr, *m_text3 = nullptr;
    QPushButton *m_command1 = nullptr, *m_command2 = nullptr, *m_command3 = nullptr, *m_command4 = nullptr;
};

} // namespace mercalo::masterdata
