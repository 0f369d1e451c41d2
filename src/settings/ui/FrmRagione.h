#pragma once
// "Razon Social": the shop's own name, tax number, address, town and telephone, printed on
// the documents.
#include "uikit/ChildWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mercalo::settings {

class FrmRagione : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmRagione(Context &ctx, QWidget *parent = nullptr);

    void ok();        // "&Ok": stores the five fields and closes
    void anula();     // "&Anula": closes without storing

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    QWidget *nextAfter(QWidget *box) const;

    QPlainTextEdit *m_nome = nullptr;
    QLineEdit *m_codFisc = nullptr, *m_indirizzo = nullptr, *m_citta = nullptr, *m_telfax = nullptr;
    QPushButton *m_ok = nullptr, *m_anula = nullptr;
};

} // namespace mercalo::settings
