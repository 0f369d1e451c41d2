#pragma once
// "Buscas": articles, suppliers or customers by a few details; the statement goes to the
// register window through its hand-over text, that window opens and this one closes.
#include "uikit/ChildWindow.h"

#include <QMap>

class QLineEdit;

namespace mercalo::masterdata {

class FrmRicerche : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmRicerche(Context &ctx, QWidget *parent = nullptr);

    void activated() override;
    QLineEdit *box(int n) const { return m_boxes.value(n); }   // TextN

    void searchArticles();   // Command1
    void searchSuppliers();  // Command2
    void searchCustomers();  // Command3

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    bool isNumberBox(int n) const { return n == 3 || n == 4 || n == 7; }
    // "Introducir numeros" and the focus back in the box, its whole text selected.
    void notANumber(int n);
    // False (after the message) when a number box of the frame holds a non-number.
    bool numbersAccepted(std::initializer_list<int> boxes);
    void handOver(QString &global, const QString &statement, const QString &window);

    QMap<int, QLineEdit *> m_boxes;
    bool m_refocusing = false;
    bool m_done = false;
};

} // namespace mercalo::masterdata
