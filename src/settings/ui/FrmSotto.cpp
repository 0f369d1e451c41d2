/*
 * Sets the safety stock from one configuration row. The constructor opens the row (cod_gen=1) as a
 * dynaset, shows its current value through safetyStockDefault, and keeps the row open until OK. OK
 * reads the box through safetyStockValue and refuses text that is not a number. It then edits,
 * sets and updates the row, releases it and closes. If the row could not be opened, OK just
 * closes.
 */
#include "settings/ui/FrmSotto.h"

#include "settings/Company.h"
#include "uikit/TextBoxes.h"
#include "store/Regional.h"
#include "store/Recordset.h"
#include "store/Solvara.h"
#include "uikit/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mercalo::settings {

using uikit::pxRect;

FrmSotto::FrmSotto(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frmsotto"), parent)
{
    setWindowTitle(QStringLiteral("Cantidad de seguridad"));
    setHelpLine(QStringLiteral("Aqui tu puedes preparar la cantidad de seguridad para todos los articulos."));
    setFrameKind(Frame::Fixed);
    setFixedSize(uikit::pxSize(2880, 1050));
    move(0, 0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));
    setPalette(pal);

    auto *label = new QLabel(QStringLiteral("Cantidad actual:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(pxRect(120, 150, 1560, 255));
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(pxRect(1740, 120, 1020, 315));
    uikit::selectAllOnClick(m_text1);
    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(pxRect(1740, 540, 1020, 375));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    // Enter in the box stores like the button.
    connect(m_text1, &QLineEdit::returnPressed, this, [this] { ok(); });

    try {
        m_row = m_ctx.db().openRecordset(QStringLiteral("select * from generale where cod_gen=1"), dbOpenDynaset);
        m_row->moveFirst();
        m_text1->setText(Regional::numberText(safetyStockDefault(m_row->field(QStringLiteral("sottoscrta")))));
    } catch (const DbError &) {
        // No configuration row: the box stays empty and OK stores nothing.
    }
}

// Defined here, where Recordset is a complete type, as the unique_ptr needs to delete it.
FrmSotto::~FrmSotto() = default;

void FrmSotto::ok()
{
    const std::optional<int> value = safetyStockValue(m_text1->text());
    if (!value) {
        m_ctx.messages->inform(QStringLiteral("Introducir numeros"));
        m_text1->setFocus();
        m_text1->selectAll();
        return;
    }
    if (m_row) {
        try {
            m_row->edit();
            m_row->setField(QStringLiteral("sottoscrta"), *value);
            m_row->update();
        } catch (const DbError &e) {
            // The pending edit is dropped so a retry can edit the row again; the window stays
            // open.
            m_row->cancelUpdate();
            m_ctx.messages->inform(e.text());
            return;
        }
        // The row is released once the value is stored.
        m_row.reset();
    }
    close();
}

} // namespace mercalo::settings
