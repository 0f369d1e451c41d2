#pragma once
// The register setup: the serial port of each register and the register model.
#include "store/Context.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace mercalo::shell {

class FrmSetup : public QDialog {
    Q_OBJECT
public:
    // `updatePage` is the address opened by "Puestoaldia On-line".
    FrmSetup(Context &ctx, const QString &updatePage, QWidget *parent = nullptr);

    QComboBox *combo1() const { return m_combo1; }
    QComboBox *combo2() const { return m_combo2; }
    QRadioButton *option(int n) const;
    QPushButton *command1() const { return m_ok; }
    QPushButton *command2() const { return m_update; }

public slots:
    void ok();
    void openUpdatePage();

private:
    Context &m_ctx;
    QString m_updatePage;
    QComboBox *m_combo1;
    QComboBox *m_combo2;
    QRadioButton *m_option1;
    QRadioButton *m_option2;
    QRadioButton *m_option3;
    QPushButton *m_ok;
    QPushButton *m_update;
};

} // namespace mercalo::shell
