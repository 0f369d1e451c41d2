/*
 * Entry window for a new sales document. Four radio options pick the document kind, and chooseKind
 * enables the header, transport and line boxes that kind needs and proposes the next number. An
 * event filter on every text box and on the combo sends Enter, Backspace, focus moves and clicks
 * to handlers. These handlers move the focus in a fixed order, insert date and hour separators,
 * and look up customers and articles in the ArticleSnapshot loaded at construction. On "&Ok",
 * form() gathers the boxes into a DocumentForm for DocumentPosting; a success closes the window
 * and a refusal moves the focus to the field it names.
 */
#include "documents/ui/FatMan.h"

#include "documents/DocumentLine.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "uikit/TextBoxes.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace mercalo::documents {

namespace {

const QString kHelp = QStringLiteral("Aqui tu puedes introducir y imprentar una nueva factura o DDT.");
const QString kNumbers = QStringLiteral("introducir numeros");
const QString kBadDate = QStringLiteral("Fecha no valida!");

// Holds the window caption and the texts of Label4 and Label6 for one document kind. The typed
// kinds leave label6 empty, because chooseKind disables Text9 for them.
struct KindLook {
    const char *caption;
    const char *label4;
    const char *label6;
};

KindLook look(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::TicketInvoice: return {"Factura da ticket", "N° Factura:", "N° Ticket:"};
    case DocumentKind::DdtInvoice: return {"Factura con D.d.t.", "N° Factura:", "N° D.d.t.:"};
    case DocumentKind::DeliveryNote: return {"D.d.t.", "N° DDT:", ""};
    case DocumentKind::DirectInvoice: return {"Factura sin D.d.t.", "N° Factura:", ""};
    }
    // Reached only for a value outside the four enumerators, which then gets blank texts.
    return {"", "", ""};
}

// Maps a kind to its index in m_option, following the Option1..Option4 numbering in the
// DocumentKind comments. Index 4 (ticket invoice) is also the fallback.
int optionIndex(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::TicketInvoice: return 4;
    case DocumentKind::DdtInvoice: return 3;
    case DocumentKind::DeliveryNote: return 2;
    case DocumentKind::DirectInvoice: return 1;
    }
    return 4;
}

bool isEnter(const QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }

} // namespace

FatMan::FatMan(Context &ctx, QWidget *parent)
    : uikit::ChildWindow(ctx, QStringLiteral("fat_man"), parent)
{
    setWindowTitle(QStringLiteral("Factura da ticket"));
    setHelpLine(kHelp);
    setShrinksOnClose(true);
    setFrameKind(Frame::Fixed);
    setFixedSize(660, 520);
    move(0, 0);

    // Index 0 is unused, so that m_option[i] is OptionI. optionX gives each option the left edge
    // of its caption.
    const std::array<const char *, 5> captions = {"", "Factura sin Ddt", "DDT", "Factura con  Ddt", "Factura da Ticket"};
    const std::array<int, 5> optionX = {0, 470, 370, 180, 8};
    for (int i = 1; i <= 4; ++i) {
        auto *o = new QRadioButton(QString::fromUtf8(captions[i]), this);
        o->setObjectName(QStringLiteral("Option%1").arg(i));
        // As wide as its caption: a radio button answers clicks on its caption only.
        o->setGeometry(optionX[i], 8, o->sizeHint().width(), 24);
        o->setToolTip(i == 2 ? QStringLiteral("Selecionar para estampar DDT") : QStringLiteral("Selecionar para estampar Factura"));
        m_option[i] = o;
    }
    // These are wired to clicked rather than toggled, so the setChecked calls inside chooseKind do
    // not call chooseKind again.
    connect(m_option[4], &QRadioButton::clicked, this, [this] { chooseKind(DocumentKind::TicketInvoice); });
    connect(m_option[3], &QRadioButton::clicked, this, [this] { chooseKind(DocumentKind::DdtInvoice); });
    connect(m_option[2], &QRadioButton::clicked, this, [this] { chooseKind(DocumentKind::DeliveryNote); });
    connect(m_option[1], &QRadioButton::clicked, this, [this] { chooseKind(DocumentKind::DirectInvoice); });

    // Header.
    label(QStringLiteral("Caja:"), 8, 44, 40);
    m_text10 = edit(QStringLiteral("Text10"), 50, 40, 30);
    m_label6 = label(QString(), 92, 44, 80);
    m_label6->setObjectName(QStringLiteral("Label6(0)"));
    m_text9 = edit(QStringLiteral("Text9"), 172, 40, 70);
    m_label4 = label(QString(), 256, 44, 80);
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_text4 = edit(QStringLiteral("Text4"), 336, 40, 70);
    m_text4->setReadOnly(true);   // proposed by the window
    label(QStringLiteral("Fecha:"), 420, 44, 50);
    m_text5 = edit(QStringLiteral("Text5"), 470, 40, 90);
    label(QStringLiteral("Nombre Cliente"), 8, 76, 100);
    m_text6 = edit(QStringLiteral("Text6"), 110, 72, 300);
    label(QStringLiteral("Codigo"), 420, 76, 50);
    m_text7 = edit(QStringLiteral("Text7"), 470, 72, 90);

    // Transport and payment.
    struct Place { int index; const char *caption; int x, y; };
    // Each entry gives one Text8 box its index, caption and place; the array follows the screen
    // layout, not the index order. Index 9, the carrier name, sits alone in its row because
    // transportChosen opens it only for Transportador. Indices 5 and 6 are placed further down,
    // after the combo.
    const Place places[] = {
        {10, "Modo de pago:", 8, 108}, {4, "Lugar de destinacion:", 330, 108},
        {1, "Causal de Transporte:", 8, 134}, {0, "Aspecto Esterior Articulos:", 330, 134},
        {7, "N° Bultos", 8, 160}, {8, "Peso Kg.", 330, 160},
        {2, "Porto", 8, 186}, {3, "Anotacion / Variacion:", 330, 186},
        {9, "Nombre Transportador:", 330, 212},
    };
    for (const Place &p : places) {
        label(QString::fromUtf8(p.caption), p.x, p.y + 4, 170);
        m_text8[p.index] = edit(QStringLiteral("Text8(%1)").arg(p.index), p.x + 170, p.y, 140);
    }
    label(QStringLiteral("Por medio:"), 8, 216, 170);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->addItems({QStringLiteral("Ceder"), QStringLiteral("Cesionario"), QStringLiteral("Transportador")});
    m_combo1->setEditable(false);
    m_combo1->setGeometry(178, 212, 140, 22);
    // The filter turns Enter in the combo into a move to the hour box Text8(5) instead of opening
    // the list.
    m_combo1->installEventFilter(this);
    connect(m_combo1, &QComboBox::activated, this, [this] { transportChosen(); });
    label(QStringLiteral("Hora y fecha del Retiro:"), 8, 242, 170);
    m_text8[5] = edit(QStringLiteral("Text8(5)"), 178, 238, 50);
    m_text8[6] = edit(QStringLiteral("Text8(6)"), 236, 238, 90);

    // Line entry and the line list.
    label(QStringLiteral("C.dad"), 8, 270, 40);
    label(QStringLiteral("Codigo de Barra"), 56, 270, 150);
    label(QStringLiteral("Nombre Articulo:"), 214, 270, 170);
    m_text2 = edit(QStringLiteral("Text2"), 8, 288, 40);
    m_text2->setMaxLength(kQuantityWidth);   // the quantity must stay readable in the line's first four characters
    m_text1 = edit(QStringLiteral("Text1"), 56, 288, 150);
    m_text3 = edit(QStringLiteral("Text3"), 214, 288, 170);
    m_command1 = new QPushButton(QStringLiteral("->"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setToolTip(QStringLiteral("Introducir Producto"));
    m_command1->setGeometry(392, 286, 40, 26);
    m_command2 = new QPushButton(QStringLiteral("<-"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setToolTip(QStringLiteral("Quitar Producto"));
    m_command2->setGeometry(436, 286, 40, 26);
    connect(m_command1, &QPushButton::clicked, this, [this] { addLine(); });
    connect(m_command2, &QPushButton::clicked, this, [this] { removeLine(); });

    // The fixed pitch keeps the columns of each line built by documentLineText aligned under the
    // header label, which uses the same font.
    QFont courier(QStringLiteral("Courier New"));
    courier.setPointSizeF(8.25);
    courier.setStyleHint(QFont::TypeWriter);
    courier.setFixedPitch(true);
    QLabel *header = label(QStringLiteral(" C.dad  Descripcion        Pesetas    Euro "), 8, 322, 400);
    header->setFont(courier);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setFont(courier);
    // Lines stay in the order they were added, and form() reads them back row by row.
    m_list1->setSortingEnabled(false);
    m_list1->setGeometry(8, 340, 400, 170);

    m_command3 = new QPushButton(QStringLiteral("&Ok"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    m_command3->setGeometry(520, 420, 120, 32);
    m_command4 = new QPushButton(QStringLiteral("&Anula"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setGeometry(520, 460, 120, 32);
    connect(m_command3, &QPushButton::clicked, this, [this] { post(); });
    connect(m_command4, &QPushButton::clicked, this, [this] { close(); });

    // Name boxes turn their text to upper case while it is typed.
    uikit::upperCaseAsTyped(m_text6);
    uikit::upperCaseAsTyped(m_text3);
    // The date and hour boxes get their separators from dateChanged and hourChanged as the user
    // types. Any change in the article name, typed or set from code, empties the barcode box.
    connect(m_text10, &QLineEdit::textChanged, this, [this] { registerChanged(); });
    connect(m_text5, &QLineEdit::textChanged, this, [this] { dateChanged(m_text5); });
    connect(m_text8[6], &QLineEdit::textChanged, this, [this] { dateChanged(m_text8[6]); });
    connect(m_text8[5], &QLineEdit::textChanged, this, [this] { hourChanged(); });
    connect(m_text2, &QLineEdit::textChanged, this, [this] { quantityChanged(); });
    connect(m_text3, &QLineEdit::textChanged, this, [this] { m_text1->clear(); });

    // Load: the article snapshot, then the state of the ticket invoice.
    try {
        m_articles = std::make_unique<ArticleSnapshot>(m_ctx.db());
    } catch (const DbError &) {
        m_articles.reset();
    }
    // Starts in the ticket-invoice state with quantity 1, and today's date in both the document
    // date and the pickup date. These setText calls also run the textChanged handlers; the
    // 10-character dates and the 5-character "hh.mm" add no separator, and the boxes they would
    // move the focus to are disabled in this state.
    m_text2->setText(QStringLiteral("1"));
    m_option[4]->setChecked(true);
    chooseKind(DocumentKind::TicketInvoice);
    m_text5->setText(Regional::formatDate(m_ctx.today()));
    m_text8[6]->setText(Regional::formatDate(m_ctx.today()));
    m_text8[5]->setText(m_ctx.clock->now().toString(QStringLiteral("hh.mm")));
}

FatMan::~FatMan() = default;

// Every text box is made here, so each one is watched by eventFilter.
QLineEdit *FatMan::edit(const QString &name, int x, int y, int w)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(name);
    e->setGeometry(x, y, w, 22);
    e->installEventFilter(this);
    return e;
}

QLabel *FatMan::label(const QString &text, int x, int y, int w)
{
    auto *l = new QLabel(text, this);
    l->setGeometry(x, y, w, 18);
    return l;
}

// Sets the Base colour in all three palette groups, so a disabled box shows the button face
// whatever the style does for disabled boxes.
void FatMan::setField(QWidget *field, bool enabled)
{
    field->setEnabled(enabled);
    // Enabled fields show the window background, disabled ones the button face.
    QPalette p = field->palette();
    const QColor c = enabled ? QApplication::palette().color(QPalette::Base) : QApplication::palette().color(QPalette::Button);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Base, c);
    field->setPalette(p);
}

// The checked option decides the kind. When none of Option1 to Option3 is checked, the kind is the
// ticket invoice.
DocumentKind FatMan::kind() const
{
    if (m_option[3]->isChecked()) return DocumentKind::DdtInvoice;
    if (m_option[2]->isChecked()) return DocumentKind::DeliveryNote;
    if (m_option[1]->isChecked()) return DocumentKind::DirectInvoice;
    return DocumentKind::TicketInvoice;
}

void FatMan::chooseKind(DocumentKind k)
{
    // A call from code checks the option here; a user click has already checked it.
    QRadioButton *option = m_option[optionIndex(k)];
    if (!option->isChecked())
        option->setChecked(true);
    const KindLook l = look(k);
    setWindowTitle(QString::fromUtf8(l.caption));
    // The boxes are set up only when the requested option actually is the checked one.
    if (kind() != k)
        return;

    const bool ticket = k == DocumentKind::TicketInvoice;
    const bool fromNote = k == DocumentKind::DdtInvoice;
    const bool typed = !ticket && !fromNote;
    // A delivery note proposes the next cod_ddt of new_ddt, and every invoice kind the next
    // cod_fat of new_fattura, both worked out from today's date. DocumentPosting may still give
    // the document another number.
    const int number = k == DocumentKind::DeliveryNote
        ? Prossimo_dell_anno(m_ctx.db(), m_ctx.today(), QStringLiteral("new_ddt"), QStringLiteral("cod_ddt"), QStringLiteral("data_ddt"))
        : Prossimo_dell_anno(m_ctx.db(), m_ctx.today(), QStringLiteral("new_fattura"), QStringLiteral("cod_fat"), QStringLiteral("data_fat"));
    m_text4->setText(QString::number(number));
    m_label4->setText(QString::fromUtf8(l.label4));
    m_label6->setText(QString::fromUtf8(l.label6));

    // Only the ticket invoice names a register, which starts as A. The other kinds clear and
    // disable the register box.
    if (ticket) {
        setField(m_text10, true);
        m_text10->setText(QStringLiteral("A"));
    } else {
        m_text10->clear();
        setField(m_text10, false);
    }
    // The source number serves the ticket and delivery-note invoices. The customer boxes are
    // disabled only for the invoice from a delivery note.
    setField(m_text9, ticket || fromNote);
    setField(m_text6, !fromNote);
    setField(m_text7, !fromNote);
    // The transport boxes and the combo are open only for typed documents. Text8(9) is left to
    // transportChosen.
    for (int i = 0; i <= 10; ++i)
        setField(m_text8[i], typed && i != 9);
    // Every kind resets the combo to Cesionario, so the following transportChosen clears and
    // disables the carrier box.
    m_combo1->setCurrentIndex(m_combo1->findText(QStringLiteral("Cesionario")));
    setField(m_combo1, typed);
    transportChosen();
    for (QWidget *w : {static_cast<QWidget *>(m_text2), static_cast<QWidget *>(m_text1), static_cast<QWidget *>(m_text3),
                       static_cast<QWidget *>(m_command1), static_cast<QWidget *>(m_command2), static_cast<QWidget *>(m_list1)})
        setField(w, typed);
    // Switching kind throws away the lines already entered.
    m_list1->clear();
    focusTo(ticket ? m_text10 : fromNote ? m_text9 : m_text5);
}

void FatMan::transportChosen()
{
    if (m_combo1->currentText() == QLatin1String("Transportador")) {
        setField(m_text8[9], true);
    } else {
        m_text8[9]->clear();
        setField(m_text8[9], false);
    }
}

// Each activation, including a return from another window such as the customer register, resets
// the register to A and selects it. For an invoice from a delivery note, which has no register
// box, the focus goes to Text9 instead.
void FatMan::activated()
{
    uikit::ChildWindow::activated();
    if (m_text10->isEnabled()) {
        m_text10->setText(QStringLiteral("A"));
        focusTo(m_text10);
        m_text10->selectAll();
    } else if (m_text9->isEnabled()) {
        focusTo(m_text9);
    }
}

bool FatMan::unloadWork()
{
    // m_closing stops the event filter from running field checks while the widgets lose their
    // focus during the close.
    m_closing = true;
    // A customer handed over by the customer window is forgotten with the document.
    m_ctx.Cliente_nuovo = -1;
    m_articles.reset();
    return true;
}

void FatMan::showMessage(const QString &text)
{
    m_ctx.messages->inform(text);
}

void FatMan::selectAll(QLineEdit *box)
{
    box->selectAll();
}

void FatMan::focusTo(QWidget *field)
{
    field->setFocus(Qt::OtherFocusReason);
}

bool FatMan::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_combo1) {
        if (e->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(e))) {
            focusTo(m_text8[5]);
            return true;
        }
        return uikit::ChildWindow::eventFilter(watched, e);
    }
    // Any watched object other than the combo or a text box goes straight to the base filter.
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return uikit::ChildWindow::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto *k = static_cast<QKeyEvent *>(e);
        if (isEnter(k)) {
            enterPressed(box);
            return true;
        }
        if (k->key() == Qt::Key_Backspace)
            backspacePressed(box);   // the key itself then removes the last character
        break;
    }
    case QEvent::FocusOut: {
        // Only a move to another control of this window checks the box, as when the user
        // leaves it; another window, a message box or closing do not.
        // "&Anula" stores nothing, so the way to it checks nothing either.
        QWidget *next = QApplication::focusWidget();
        // m_checking prevents re-entry: the checks move the focus and show message boxes, which
        // raise further focus events.
        if (!m_checking && !m_closing && next && next != box && next != m_command4 && isAncestorOf(next)) {
            m_checking = true;
            lostFocus(box);
            m_checking = false;
        }
        break;
    }
    case QEvent::FocusIn: {
        const auto reason = static_cast<QFocusEvent *>(e)->reason();
        // Focus that comes back with the window or after a popup does not run gotFocus again, so
        // closing a message box does not repeat the article lookup.
        if (!m_checking && !m_closing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            m_checking = true;
            gotFocus(box);
            m_checking = false;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A click in a text box selects its whole text.
        if (!box->hasSelectedText())
            box->selectAll();
        break;
    default:
        break;
    }
    return uikit::ChildWindow::eventFilter(watched, e);
}

// Enter moves along the form and runs the check of the box it leaves. The filter then returns
// true, so the key does nothing else.
void FatMan::enterPressed(QLineEdit *box)
{
    // When the transport boxes are open, moving to Text8(4) lets lostFocus run the customer
    // lookup. Otherwise no move follows, so the lookup runs here.
    if (box == m_text6) {
        if (m_text6->text().isEmpty())
            focusTo(m_text7);
        else if (m_text8[4]->isEnabled())
            focusTo(m_text8[4]);   // the lookup runs as the focus leaves
        else
            customerByName();
    } else if (box == m_text7) {
        if (m_text8[4]->isEnabled())
            focusTo(m_text8[4]);
        else
            customerByCode();
    } else if (box == m_text10) {
        focusTo(m_text9);
    } else if (box == m_text9) {
        // An empty source number just keeps the focus. A value that is not a number shows the
        // message and selects the text.
        const QString t = m_text9->text();
        if (!t.isEmpty() && Regional::isNumeric(t)) {
            focusTo(m_text5);
        } else if (!t.isEmpty()) {
            showMessage(kNumbers);
            selectAll(m_text9);
        }
    } else if (box == m_text5) {
        const QString t = m_text5->text();
        // A valid date moves on to the customer name only when that box is enabled. For the
        // invoice from a delivery note, a valid date keeps the focus where it is.
        if (m_text6->isEnabled() && Data_valida(t)) {
            focusTo(m_text6);
        } else if (!t.isEmpty() && !Data_valida(t)) {
            showMessage(kBadDate);
            selectAll(m_text5);
        }
    } else if (box == m_text2) {
        const QString t = m_text2->text();
        if (!t.isEmpty() && quantityValue(t)) {
            focusTo(m_text1);
        } else if (!t.isEmpty()) {
            showMessage(kNumbers);
            selectAll(m_text2);
        }
    } else if (box == m_text1) {
        // Enter on a barcode adds the line at once. On an empty barcode box it moves to the name
        // box, so the article can be found by name.
        if (!m_text1->text().isEmpty())
            addLine();
        else
            focusTo(m_text3);
    } else if (box == m_text3) {
        articleByName();
    } else {
        // Enter order through the transport boxes: 4, 1, 0, 7, 8, 2, 10, 3 and then the combo; for
        // example, Enter in Text8(8) moves to Text8(2). From the combo the filter goes to
        // Text8(5), then Text8(6), then the carrier box if it is open, and then the quantity.
        static const int order[] = {4, 1, 0, 7, 8, 2, 10, 3};
        for (int i = 0; i < 8; ++i) {
            if (box != m_text8[order[i]])
                continue;
            if (i < 7)
                focusTo(m_text8[order[i + 1]]);
            else
                focusTo(m_combo1);
            return;
        }
        if (box == m_text8[5])
            focusTo(m_text8[6]);
        else if (box == m_text8[6])
            focusTo(m_text8[9]->isEnabled() ? static_cast<QWidget *>(m_text8[9]) : m_text2);
        else if (box == m_text8[9])
            focusTo(m_text2);
    }
}

// Runs before the key acts. For example, "12/03/" is cut to "12/0" and the key then removes the
// "0", leaving "12/". The cursor goes to the end and the selection is dropped, so the key removes
// the last character and not a selection made by a click.
void FatMan::backspacePressed(QLineEdit *box)
{
    const int n = int(box->text().size());
    if (box == m_text5 || box == m_text8[6]) {
        // Right after an automatic "/", the slash goes with the two digits before it.
        if (n == 3)
            box->setText(box->text().left(1));
        else if (n == 6)
            box->setText(box->text().left(4));
    } else if (box == m_text8[5]) {
        if (n == 3)
            box->setText(box->text().left(1));
    } else if (std::find(m_text8.begin(), m_text8.end(), box) == m_text8.end()) {
        return;
    }
    box->setCursorPosition(int(box->text().size()));
    box->deselect();
}

// The 2nd and 5th typed characters get a '/' appended: "05" becomes "05/", and "05/03" becomes
// "05/03/". The setText call runs this handler again with length 3 or 6, which adds nothing. A
// full 10-character pickup date moves on to the carrier box when it is open.
void FatMan::dateChanged(QLineEdit *box)
{
    const int n = int(box->text().size());
    if (n == 2 || n == 5) {
        box->setText(box->text() + QLatin1Char('/'));
        box->setCursorPosition(int(box->text().size()));
    } else if (n == 10 && box == m_text8[6] && m_text8[9]->isEnabled()) {
        focusTo(m_text8[9]);
    }
}

// Two digits get a '.' appended, so "15" becomes "15.". A complete "15.30" moves on to the pickup
// date when that box is enabled.
void FatMan::hourChanged()
{
    QLineEdit *box = m_text8[5];
    const int n = int(box->text().size());
    if (n == 2) {
        box->setText(box->text() + QLatin1Char('.'));
        box->setCursorPosition(int(box->text().size()));
    } else if (n == 5 && m_text8[6]->isEnabled()) {
        focusTo(m_text8[6]);
    }
}

// Upper-cases the register letter in place. The blocker stops this setText from calling the
// handler again, and the cursor keeps its place. Only A or B, spaces trimmed, is accepted, and a
// valid letter moves on to Text9.
void FatMan::registerChanged()
{
    const QString upper = m_text10->text().toUpper();
    if (upper != m_text10->text()) {
        const int pos = m_text10->cursorPosition();
        const QSignalBlocker block(m_text10);
        m_text10->setText(upper);
        m_text10->setCursorPosition(pos);
    }
    const QString t = upper.trimmed();
    if (upper.isEmpty())
        return;
    if (t != QLatin1String("A") && t != QLatin1String("B")) {
        showMessage(QStringLiteral("Caja no valida!"));
        selectAll(m_text10);
    } else if (m_text9->isEnabled()) {
        focusTo(m_text9);
    }
}

// The check runs at each keystroke, so a quantity such as "1x" is flagged as soon as it is typed.
void FatMan::quantityChanged()
{
    if (!quantityValue(m_text2->text()).has_value()) {
        showMessage(kNumbers);
        selectAll(m_text2);
    }
}

// These checks run when the focus moves to another control of this window. On failure they bring
// the focus back to the box. An empty name sends the user to the code box instead of searching.
void FatMan::lostFocus(QLineEdit *box)
{
    if (box == m_text6) {
        if (m_text6->text().isEmpty())
            focusTo(m_text7);
        else
            customerByName();
    } else if (box == m_text7) {
        customerByCode();
    } else if (box == m_text9) {
        const QString t = m_text9->text();
        if (!t.isEmpty() && !Regional::isNumeric(t)) {
            showMessage(kNumbers);
            selectAll(m_text9);
            focusTo(m_text9);
        }
    } else if (box == m_text5 || box == m_text8[6]) {
        const QString t = box->text();
        if (!t.isEmpty() && !Data_valida(t)) {
            showMessage(kBadDate);
            focusTo(box);
            selectAll(box);
        }
    } else if (box == m_text2) {
        if (m_text2->text().isEmpty()) {
            showMessage(QStringLiteral("introducir cantidad"));
            focusTo(m_text2);
            selectAll(m_text2);
        }
    }
}

// Entering the name box while a barcode is present looks the barcode up in the snapshot and writes
// the article's name. A failed lookup only shows the message.
void FatMan::gotFocus(QLineEdit *box)
{
    if (box == m_text10) {
        m_text10->selectAll();
    } else if (box == m_text3 && !m_text1->text().isEmpty() && m_articles) {
        try {
            const Article *article = m_articles->byBarcode(m_text1->text().trimmed());
            if (!article)
                showMessage(QStringLiteral("Codigo no valido"));
            else
                m_text3->setText(Null_a_default(article->field(QStringLiteral("nome")), 0).toString().trimmed());
        } catch (const DbError &) {
            showMessage(QStringLiteral("Codigo no valido"));
        }
    }
}

// The first customer whose name starts with the typed text wins: "ROS" matches ROSSI. The stored
// name and code then replace the box contents.
void FatMan::customerByName()
{
    bool found = false;
    try {
        auto rs = m_ctx.db().openRecordset(QStringLiteral("select nome,cod_cli from clienti"), dbOpenSnapshot);
        // The typed text is a prefix, as typed.
        rs->findFirst(QStringLiteral("nome like ") + dialect::quoted(m_text6->text() + QLatin1Char('*')));
        if (!rs->noMatch()) {
            found = true;
            m_text6->setText(Null_a_default(rs->field(QStringLiteral("nome")), 0).toString());
            m_text7->setText(Regional::plainDecimal(Regional::toNumber(rs->field(QStringLiteral("cod_cli")))));
        }
    } catch (const DbError &) {
        found = false;
    }
    // No match, or a database error, sets Cliente_nuovo to 0 (unloadWork sets it back to -1) and
    // opens the customer register.
    if (!found) {
        // Nobody by that name: the customer register opens and hands its customer back.
        m_ctx.Cliente_nuovo = 0;
        if (m_ctx.windows)
            m_ctx.windows->open(QStringLiteral("frmclienti"));
    }
}

// An empty code is refused and the focus goes to the name box. An unknown code, or a database
// error, keeps the focus in the code box with the text selected.
void FatMan::customerByCode()
{
    if (m_text7->text().isEmpty()) {
        showMessage(QStringLiteral("introducir Nombre o Codigo cliente!"));
        focusTo(m_text6);
        return;
    }
    bool found = false;
    try {
        auto rs = m_ctx.db().openRecordset(QStringLiteral("select nome,cod_cli from clienti"), dbOpenSnapshot);
        rs->findFirst(QStringLiteral("cod_cli=") + Regional::numberText(Regional::leadingReading(m_text7->text())));
        if (!rs->noMatch()) {
            found = true;
            m_text6->setText(Null_a_default(rs->field(QStringLiteral("nome")), 0).toString());
        }
    } catch (const DbError &) {
        found = false;
    }
    if (!found) {
        showMessage(QStringLiteral("Codigo cliente no valido!"));
        focusTo(m_text7);
        selectAll(m_text7);
    }
}

// Finds the article by name, copies its barcode into Text1, and lets addLine add the line; addLine
// looks the article up again by that barcode.
void FatMan::articleByName()
{
    const QString name = m_text3->text().trimmed();
    if (m_text3->text().isEmpty()) {
        showMessage(QStringLiteral("introducir nombre Articulo"));
        return;
    }
    const Article *article = nullptr;
    if (m_articles) {
        try {
            // No wildcard is added: the user may type "*".
            article = m_articles->byName(name);
        } catch (const DbError &) {
            article = nullptr;
        }
    }
    if (!article) {
        showMessage(QStringLiteral("Articulo no existiente"));
        selectAll(m_text3);
        return;
    }
    m_text1->setText(Null_a_default(article->field(QStringLiteral("codbar")), 0).toString().trimmed());
    addLine();
}

// Checks, in order, that a barcode is given, that the barcode is known and that the quantity is a
// number. Each refusal sends the focus to the box to fix.
void FatMan::addLine()
{
    if (m_text1->text().isEmpty()) {
        showMessage(QStringLiteral("Introducir codigo de barra o nombre articulo"));
        focusTo(m_text1);
        return;
    }
    const Article *article = nullptr;
    if (m_articles) {
        try {
            article = m_articles->byBarcode(m_text1->text().trimmed());
        } catch (const DbError &) {
            article = nullptr;
        }
    }
    if (!article) {
        showMessage(QStringLiteral("codigo de barra non valido"));
        m_text3->clear();
        focusTo(m_text1);
        selectAll(m_text1);
        return;
    }
    // A line whose quantity is not a number could not be stored.
    if (!quantityValue(m_text2->text()).has_value()) {
        showMessage(kNumbers);
        focusTo(m_text2);
        selectAll(m_text2);
        return;
    }
    // The line text joins the quantity text, the name and the two sale prices. The article's
    // cod_art goes into UserRole, which form() passes on as the line's articleCode.
    auto field = [article](const char *c) { return article->field(QString::fromLatin1(c)); };
    const QString text = documentLineText(m_text2->text(), Null_a_default(field("nome"), 0).toString(),
                                          Regional::toNumber(field("prezzo_vendita_iva")),
                                          Regional::toNumber(field("prezzo_vendita_iva_e")));
    auto *item = new QListWidgetItem(text, m_list1);
    item->setData(Qt::UserRole, int(Regional::toNumber(field("cod_art"))));
    // Resets for the next line: the quantity goes back to 1, selected, so typing replaces it. The
    // new line becomes current and selected, so Command2 would remove it at once.
    m_text3->clear();
    m_text1->clear();
    m_text2->setText(QStringLiteral("1"));
    m_list1->setCurrentItem(item);
    item->setSelected(true);
    focusTo(m_text2);
    selectAll(m_text2);
}

// Removes a line only when it is both current and selected. takeItem gives up the list's ownership
// of the item, so it is deleted here.
void FatMan::removeLine()
{
    QListWidgetItem *item = m_list1->currentItem();
    if (!item || !item->isSelected())
        return;
    delete m_list1->takeItem(m_list1->row(item));
}

// transport holds the Text8 texts in index order, so transport.value(9) is the carrier name.
DocumentForm FatMan::form() const
{
    DocumentForm f;
    f.kind = kind();
    f.number = m_text4->text();
    f.date = m_text5->text();
    f.customerName = m_text6->text();
    f.customerCode = m_text7->text();
    f.sourceNumber = m_text9->text();
    f.registerLetter = m_text10->text();
    for (QLineEdit *t : m_text8)
        f.transport << t->text();
    f.transportBy = m_combo1->currentText();
    for (int i = 0; i < m_list1->count(); ++i)
        f.lines.append({m_list1->item(i)->text(), m_list1->item(i)->data(Qt::UserRole).toInt()});
    return f;
}

void FatMan::post()
{
    // A snapshot that failed to load at construction is tried again here; if it fails again, the
    // document is refused before anything is posted.
    if (!m_articles) {
        try {
            m_articles = std::make_unique<ArticleSnapshot>(m_ctx.db());
        } catch (const DbError &e) {
            showMessage(QStringLiteral("Documento no registrado: ") + e.text());
            return;
        }
    }
    DocumentForm f = form();
    DocumentPosting posting(m_ctx, *m_articles);
    // The posting may rewrite f.customerCode and f.transport. The customer code is copied back in
    // every case, and the carrier only on success, just before the window closes.
    const PostingResult r = posting.post(f);
    if (f.customerCode != m_text7->text())
        m_text7->setText(f.customerCode);
    if (r.posted) {
        m_text8[9]->setText(f.transport.value(9));
        close();
        return;
    }
    // A refusal moves the focus to the field DocumentPosting named. For Text8(6) its text is also
    // selected.
    switch (r.focus) {
    case FormField::Text5: focusTo(m_text5); break;
    case FormField::Text6: focusTo(m_text6); break;
    case FormField::Text9: focusTo(m_text9); break;
    case FormField::Text8_6: focusTo(m_text8[6]); selectAll(m_text8[6]); break;
    case FormField::None: break;
    }
}

} // namespace mercalo::documents
