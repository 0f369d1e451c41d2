/*
 * Collects search details for articles, suppliers or customers in three framed groups of numbered
 * boxes. It turns them into a search statement through the Ricerche functions and hands that
 * statement to the matching register window through a shared context string before closing itself.
 * Boxes that take numbers are checked as they change, when Enter is pressed and when the focus
 * leaves them. Two flags, m_refocusing and m_done, keep these checks from firing while the window
 * moves the focus itself or is closing.
 */
#include "masterdata/ui/FrmRicerche.h"

#include "masterdata/Ricerche.h"
#include "uikit/TextBoxes.h"
#include "uikit/Twips.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mercalo::masterdata {

namespace {

// The Enter ring through the three frames.
const QList<int> enterRing{0, 1, 2, 3, 6, 9, 4, 5, 7, 8};

} // namespace

FrmRicerche::FrmRicerche(Context &ctx, QWidget *parent)
    : ChildWindow(ctx, QStringLiteral("frmricerche"), parent)
{
    setWindowTitle(QStringLiteral("Buscas"));
    setHelpLine(QStringLiteral("Aqui tu puedes buscar un articulo o un cliente o un proveedor."));
    setShrinksOnClose(true);
    move(0, 0);
    resize(uikit::pxSize(10500, 4200));

    auto *row = new QHBoxLayout(this);
    // Builds one framed group: each (number, caption) pair becomes a labelled box stored in
    // m_boxes under its number, and the returned button is connected by the caller.
    auto frame = [this, row](const QString &name, const QString &title,
                             const QList<QPair<int, QString>> &boxes, const QString &button,
                             const QString &buttonText) {
        auto *group = new QGroupBox(title, this);
        group->setObjectName(name);
        auto *grid = new QGridLayout(group);
        int r = 0;
        for (const auto &[n, caption] : boxes) {
            auto *edit = new QLineEdit(group);
            edit->setObjectName(QStringLiteral("Text%1").arg(n));
            auto *label = new QLabel(caption, group);
            label->setBuddy(edit);
            grid->addWidget(label, r, 0);
            grid->addWidget(edit, r, 1);
            ++r;
            m_boxes.insert(n, edit);
            uikit::selectAllOnClick(edit);
            edit->installEventFilter(this);
            if (isNumberBox(n)) {
                // In a number box, accepted text is turned to upper case; the setText call emits
                // textChanged again, but the second pass finds the text unchanged and stops.
                connect(edit, &QLineEdit::textChanged, this, [this, edit, n](const QString &text) {
                    if (numberBoxAccepted(text)) {
                        const QString upper = text.toUpper();
                        if (upper != text) {
                            edit->setText(upper);
                            edit->setCursorPosition(int(upper.size()));
                        }
                    } else {
                        // Rejected text is reported at once, and the box is refocused with its
                        // text selected.
                        notANumber(n);
                    }
                });
            } else {
                uikit::upperCaseAsTyped(edit);
            }
        }
        auto *b = new QPushButton(buttonText, group);
        b->setObjectName(button);
        grid->addWidget(b, r, 0, 1, 2);
        // The stretch row under the button keeps the boxes at the top of the frame.
        grid->setRowStretch(r + 1, 1);
        row->addWidget(group);
        return b;
    };
    auto *articles = frame(QStringLiteral("Frame1"), QStringLiteral("Articulos"),
                           {{0, QStringLiteral("Codigo de Barra:")}, {1, QStringLiteral("Nombre Articulo:")},
                            {2, QStringLiteral("Productor:")}, {3, QStringLiteral("Precio:")},
                            {6, QStringLiteral("Color:")}, {9, QStringLiteral("Talla:")}},
                           QStringLiteral("Command1"), QStringLiteral("&Busca"));
    auto *suppliers = frame(QStringLiteral("Frame2"), QStringLiteral("Proveedores "),
                            {{4, QStringLiteral("Codigo:")}, {5, QStringLiteral("Nombre:")}},
                            QStringLiteral("Command2"), QStringLiteral("B&usca"));
    auto *customers = frame(QStringLiteral("Frame3"), QStringLiteral("Clientes"),
                            {{7, QStringLiteral("Codigo:")}, {8, QStringLiteral("Nombre:")}},
                            QStringLiteral("Command3"), QStringLiteral("Bu&sca"));
    connect(articles, &QPushButton::clicked, this, &FrmRicerche::searchArticles);
    connect(suppliers, &QPushButton::clicked, this, &FrmRicerche::searchSuppliers);
    connect(customers, &QPushButton::clicked, this, &FrmRicerche::searchCustomers);
}

bool FrmRicerche::unloadWork()
{
    m_done = true;   // the focus leaving a closing window checks nothing
    return true;
}

void FrmRicerche::activated()
{
    ChildWindow::activated();
    // Box 0, the barcode box, gets the first focus each time the window becomes active.
    m_boxes.value(0)->setFocus();
}

void FrmRicerche::notANumber(int n)
{
    QLineEdit *edit = m_boxes.value(n);
    m_ctx.messages->inform(QStringLiteral("Introducir numeros"));
    // m_refocusing is set while the focus is moved, so that the focus leaving another number box
    // does not raise a second message through eventFilter.
    m_refocusing = true;
    edit->setFocus();
    edit->selectAll();
    m_refocusing = false;
}

bool FrmRicerche::numbersAccepted(std::initializer_list<int> boxes)
{
    // Checks stop at the first rejected box, which is reported and focused.
    for (int n : boxes) {
        if (!numberBoxAccepted(m_boxes.value(n)->text())) {
            notANumber(n);
            return false;
        }
    }
    return true;
}

void FrmRicerche::handOver(QString &global, const QString &statement, const QString &window)
{
    global = statement;
    m_ctx.windows->open(window);
    // m_done is set before close(), so the focus-out checks stay quiet while the window goes away.
    m_done = true;
    close();
}

void FrmRicerche::searchArticles()
{
    // The price box is always checked; the code boxes of the other two searches are checked only
    // when they are not empty.
    if (!numbersAccepted({3})) return;
    ArticleSearch a;
    a.codbar = m_boxes.value(0)->text();
    a.nome = m_boxes.value(1)->text();
    a.produttore = m_boxes.value(2)->text();
    a.prezzo = m_boxes.value(3)->text();
    a.colore = m_boxes.value(6)->text();
    a.taglia = m_boxes.value(9)->text();
    const SearchStatement s = articleStatement(a);
    if (s.problem == SearchStatement::NoDetail) {
        m_ctx.messages->inform(QStringLiteral("introducir almenos un detallo."));
        return;
    }
    // A statement that is neither usable nor NoDetail is dropped without a message, and the window
    // stays open.
    if (s.ok()) handOver(m_ctx.Sql_articoli, s.statement, QStringLiteral("frmarticoli"));
}

void FrmRicerche::searchSuppliers()
{
    const QString code = m_boxes.value(4)->text(), name = m_boxes.value(5)->text();
    if (!code.isEmpty() && !numbersAccepted({4})) return;
    const SearchStatement s = supplierStatement(code, name);
    if (s.problem == SearchStatement::NoDetail) {
        m_ctx.messages->inform(QStringLiteral("introducir almenos un detallo."));
        return;
    }
    if (s.ok()) handOver(m_ctx.Sql_fornitori, s.statement, QStringLiteral("frmfornitori"));
}

void FrmRicerche::searchCustomers()
{
    const QString code = m_boxes.value(7)->text(), name = m_boxes.value(8)->text();
    if (!code.isEmpty() && !numbersAccepted({7})) return;
    const SearchStatement s = customerStatement(code, name);
    if (s.problem == SearchStatement::NoDetail) {
        m_ctx.messages->inform(QStringLiteral("introducir almenos un detallo."));
        return;
    }
    if (s.ok()) handOver(m_ctx.Sql_clienti, s.statement, QStringLiteral("frmclienti"));
}

bool FrmRicerche::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    const int n = edit ? m_boxes.key(edit, -1) : -1;
    // Objects that are not search boxes go straight to the base filter.
    if (n < 0) return ChildWindow::eventFilter(watched, event);
    if (uikit::isEnterKey(event)) {
        if (isNumberBox(n) && !numberBoxAccepted(edit->text())) {
            notANumber(n);
        } else {
            // Example: Enter in box 9 (index 5) moves to enterRing[6], which is box 4; Enter in
            // box 8, the last entry, wraps to box 0. A rejected number box keeps the focus
            // instead.
            const int at = int(enterRing.indexOf(n));
            m_boxes.value(enterRing.at((at + 1) % enterRing.size()))->setFocus();
        }
        // Enter is always consumed here.
        return true;
    }
    // When leavesWithinWindow matches the event for a number box with rejected text, the text is
    // reported; the event still reaches the base filter.
    if (isNumberBox(n) && !m_refocusing && !m_done && uikit::leavesWithinWindow(event, this)
        && !numberBoxAccepted(edit->text()))
        notANumber(n);
    return ChildWindow::eventFilter(watched, event);
}

} // namespace mercalo::masterdata
