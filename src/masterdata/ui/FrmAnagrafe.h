#pragma once
// The customer and supplier windows are twins: one implementation, told apart by their
// AnagrafeKind (table, fields, Enter order, the field that saves, the e-mail message, the
// hand-over to the document window, the print).
#include "masterdata/Anagrafe.h"
#include "uikit/ChildWindow.h"
#include "uikit/DataControl.h"

#include <QMap>

class QLineEdit;
class QPushButton;

namespace mercalo::masterdata {

class FrmAnagrafe : public uikit::ChildWindow {
    Q_OBJECT
public:
    FrmAnagrafe(Context &ctx, const AnagrafeKind &kind, QWidget *parent = nullptr);

    void activated() override;

    QLineEdit *field(int index) const { return m_fields.value(index); }
    uikit::DataControl *dataControl() const { return m_data; }

    // The buttons' work, callable as the handlers of the window call it.
    void newRow();        // cmdAdd
    void save();          // cmdUpdate
    void deleteRow();     // cmdDelete
    void printArticles(); // Command1 (suppliers)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    QString &handOver();
    void enterPressed(int index);
    void leaving(int index);
    void showDataError(const QString &text);
    QObject *documentWindow() const;
    void writeIntoDocument(const QString &boxName, const QString &text) const;
    void codeMoved(qint64 shown, qint64 stored);

    const AnagrafeKind &m_kind;
    uikit::DataControl *m_data;
    QMap<int, QLineEdit *> m_fields;
    QList<int> m_enterOrder;
    QPushButton *m_add, *m_delete, *m_update, *m_close, *m_print = nullptr;
    bool m_checking = false;   // a leaving rule is putting the focus back
    bool m_activating = false;
};

} // namespace mercalo::masterdata
