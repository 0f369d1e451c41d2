#pragma once
// The register setup: the serial port of each register, the device behind that port on this
// PC, and the register model.
#include "link/SerialDevices.h"
#include "store/Context.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace mercalo::shell {

class FrmSetup : public QDialog {
    Q_OBJECT
public:
    // `updatePage` is the address opened by "Puestoaldia On-line"; `devices` says where the
    // serial devices are looked for (each time the window opens) and how their access is judged.
    FrmSetup(Context &ctx, const QString &updatePage, QWidget *parent = nullptr, link::SerialDeviceScan devices = {});

    QComboBox *combo1() const { return m_rows[0].port; }
    QComboBox *combo2() const { return m_rows[1].port; }
    // The device lists of register A (Combo3) and B (Combo4), and what is said under them.
    QComboBox *deviceList(int row) const { return m_rows[row].device; }
    QLabel *deviceNote(int row) const { return m_rows[row].note; }
    QRadioButton *option(int n) const;
    QPushButton *command1() const { return m_ok; }
    QPushButton *command2() const { return m_update; }

public slots:
    void ok();
    void openUpdatePage();

private:
    struct Row {
        QComboBox *port = nullptr;
        QComboBox *device = nullptr;
        QLabel *note = nullptr;
    };
    int portOf(int row) const;
    // Shows in each register's device list the device of its port (both: they may share one).
    void showDevices();
    void deviceChosen(int row);

    Context &m_ctx;
    QString m_updatePage;
    link::SerialDeviceScan m_scan;
    QMap<int, QString> m_devices;   // the device of each COM as chosen so far
    Row m_rows[2];
    bool m_showing = false;
    QRadioButton *m_option1;
    QRadioButton *m_option2;
    QRadioButton *m_option3;
    QPushButton *m_ok;
    QPushButton *m_update;
};

} // namespace mercalo::shell
