/*
 * Looks up which suppliers an article has. The typed name goes to supplierHistory, and the answer
 * fills the current-supplier box and a list whose items carry each supplier's code. Detalles
 * passes the selected code as a filter to the supplier window. Enter in the name box runs the same
 * search as the Busca button, through the event filter.
 */
#include "masterdata/ui/FrmForArt.h"

#include "masterdata/FornitoriArticoli.h"
#include "uikit/TextBoxes.h"
#include "uikit/Twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace mercalo::masterdata {

FrmForArt::FrmForArt(Context &ctx, QWidget *parent)
    : ChildWindow(ctx, QStringLiteral("frm_for_art"), parent)
{
    setWindowTitle(QStringLiteral("Proveedores y Articulos"));
    setHelpLine(QStringLiteral("Aqui tu puedes buscar los articulos y los proveedores."), true);
    setShrinksOnClose(true);
    move(0, 0);
    resize(uikit::pxSize(6600, 5400));

    auto *grid = new QGridLayout(this);
    auto label = [this, grid](const QString &text, int row, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        grid->addWidget(l, row, 0, Qt::AlignLeft | Qt::AlignTop);
    };
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    uikit::selectAllOnClick(m_name);
    // Text1 has this window as its event filter so that Enter starts search().
    m_name->installEventFilter(this);
    auto *find = new QPushButton(QStringLiteral("&Busca"), this);
    find->setObjectName(QStringLiteral("Command1"));
    find->setToolTip(QStringLiteral("Busca proveedor del producto"));
    label(QStringLiteral("Nombre Articulo:"), 0, m_name);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(find, 0, 2);

    m_current = new QLineEdit(this);
    m_current->setObjectName(QStringLiteral("Text2"));
    m_current->setReadOnly(true);
    label(QStringLiteral("Proveedor actual:"), 1, m_current);
    grid->addWidget(m_current, 1, 1, 1, 2);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    label(QStringLiteral("Lista Proveedores :"), 2, m_list);
    grid->addWidget(m_list, 2, 1, 1, 2);

    auto *buttons = new QHBoxLayout;
    auto *detailsButton = new QPushButton(QStringLiteral("&Detalles"), this);
    detailsButton->setObjectName(QStringLiteral("Command3"));
    detailsButton->setToolTip(QStringLiteral("Avre su Proveedor seleccionado"));
    auto *closeButton = new QPushButton(QStringLiteral("&Salida"), this);
    closeButton->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(detailsButton);
    buttons->addWidget(closeButton);
    grid->addLayout(buttons, 3, 0, 1, 3);

    connect(find, &QPushButton::clicked, this, &FrmForArt::search);
    connect(detailsButton, &QPushButton::clicked, this, &FrmForArt::details);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void FrmForArt::search()
{
    if (m_name->text().isEmpty()) {
        m_ctx.messages->inform(QStringLiteral("Introducir articulo"));
        m_name->setFocus();
        return;
    }
    // Both result widgets are cleared before the query, so a failed or empty lookup leaves them
    // blank instead of showing the previous article's suppliers.
    m_current->clear();
    m_list->clear();
    SupplierHistory h;
    try {
        h = supplierHistory(m_ctx.db(), m_name->text());
    } catch (const DbError &) {
        return;  // nothing is reported here; the window shows what it has
    }
    if (!h.found) return;
    // The typed text is replaced by the article name the lookup returns.
    m_name->setText(h.articleName);
    m_current->setText(h.currentSupplier);
    for (const LinkedSupplier &s : h.suppliers) {
        auto *item = new QListWidgetItem(s.name, m_list);
        // The supplier code is kept under Qt::UserRole, where details() reads it back.
        item->setData(Qt::UserRole, s.codFor);
    }
}

void FrmForArt::details()
{
    QListWidgetItem *item = m_list->currentItem();
    // A current item that is not selected counts as no choice.
    if (!item || !item->isSelected()) {
        m_ctx.messages->inform(QStringLiteral("Seleccionar proveedor"));
        return;
    }
    // The filter built from the stored code is written to the shared context before the supplier
    // window is opened.
    m_ctx.Sql_fornitori = supplierFilter(item->data(Qt::UserRole).toInt());
    m_ctx.windows->open(QStringLiteral("frmfornitori"));
    // The name box gets the focus with its text selected, ready for the next search.
    m_name->setFocus();
    m_name->selectAll();
}

bool FrmForArt::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && uikit::isEnterKey(event)) {
        search();
        // Returning true consumes the Enter key, so the line edit does not also handle it.
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

bool FrmForArt::unloadWork()
{
    // Restores the cursor and never refuses the close.
    unsetCursor();
    return true;
}

} // namespace mercalo::masterdata
