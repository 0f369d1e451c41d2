/*
 * Lets the user search existing invoices or delivery notes by customer name and year, list the
 * results in a read-only grid, and print the selected one. The radio buttons call chooseKind,
 * which clears the boxes, hides the grid and resets the columns. "&Busca" (or Enter) calls search,
 * which asks searchRequest for a record source or a refusal, refreshes the DataControl and then
 * copies its recordset into the grid through fillGrid. The grid and the recordset cursor follow
 * each other both ways, and m_filling mutes that link while fillGrid walks the cursor itself.
 * print needs a shown, non-empty grid.
 */
#include "documents/ui/FrStampaFat.h"

#include "store/Regional.h"
#include "uikit/DataControl.h"
#include "uikit/TextBoxes.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace mercalo::documents {

namespace {

// field is the recordset column read for a grid column, and caption is its header text.
struct GridColumn { const char *field; const char *caption; };

// Columns 0-4 of each kind; an empty field is a hidden column.
const std::array<GridColumn, 5> &columnsOf(ReprintKind kind)
{
    // Invoices fill all five columns, including the ticket and delivery-note numbers tied to the
    // invoice; delivery notes leave columns 3 and 4 with empty fields, so they are hidden.
    static const std::array<GridColumn, 5> invoices = {{{"cod_fat", "N° Factura"}, {"nome_c", "Nombre Cliente"},
                                                         {"data_fat", "Fecha Factura"}, {"cod_sco2", "N. Ticket"},
                                                         {"cod_ddt", "N. D.d.t."}}};
    static const std::array<GridColumn, 5> notes = {{{"cod_ddt", "N° D.d.t."}, {"nome_c", "Nombre Cliente"},
                                                      {"data_ddt", "Fecha D.d.t."}, {"", ""}, {"", ""}}};
    // Any kind other than DeliveryNotes gets the invoice columns.
    return kind == ReprintKind::DeliveryNotes ? notes : invoices;
}

} // namespace

FrStampaFat::FrStampaFat(Context &ctx, QWidget *parent)
    : uikit::ChildWindow(ctx, QStringLiteral("fr_stampa_fat"), parent)
{
    setWindowTitle(QStringLiteral("Rebuscar y Imprenta  (Facturas / D.d.t.)"));
    setHelpLine(QStringLiteral("Aqui tu puedes buscar y imprentar una factura y un D.d.t. existiente."), true);
    setFrameKind(Frame::Fixed);
    setFixedSize(640, 440);
    move(0, 0);

    m_option1 = new QRadioButton(QStringLiteral("Facturas"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->setGeometry(8, 8, m_option1->sizeHint().width(), 24);
    m_option1->setChecked(true);
    m_option2 = new QRadioButton(QStringLiteral("D.d.t."), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_option2->setGeometry(140, 8, m_option2->sizeHint().width(), 24);
    connect(m_option1, &QRadioButton::clicked, this, [this] { chooseKind(ReprintKind::Invoices); });
    connect(m_option2, &QRadioButton::clicked, this, [this] { chooseKind(ReprintKind::DeliveryNotes); });

    auto *l0 = new QLabel(QStringLiteral("Nombre Cliente:"), this);
    l0->setGeometry(8, 44, 110, 18);
    auto *l1 = new QLabel(QStringLiteral("Ano:"), this);
    l1->setGeometry(340, 44, 40, 18);
    // Box 0 takes the customer name and box 1 the year; both go through this window's eventFilter
    // for Enter and click handling.
    for (int i = 0; i < 2; ++i) {
        m_text1[i] = new QLineEdit(this);
        m_text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        m_text1[i]->installEventFilter(this);
    }
    m_text1[0]->setGeometry(120, 40, 210, 22);
    uikit::upperCaseAsTyped(m_text1[0]);   // a search box
    m_text1[1]->setGeometry(380, 40, 60, 22);

    m_command1 = new QPushButton(QStringLiteral("&Busca"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setGeometry(460, 38, 80, 26);
    m_command2 = new QPushButton(QStringLiteral("&Imprenta"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setGeometry(460, 400, 80, 28);
    m_command3 = new QPushButton(QStringLiteral("&Anula"), this);
    m_command3->setObjectName(QStringLiteral("Command3"));
    m_command3->setGeometry(550, 400, 80, 28);
    connect(m_command1, &QPushButton::clicked, this, [this] { search(); });
    connect(m_command2, &QPushButton::clicked, this, [this] { print(); });
    connect(m_command3, &QPushButton::clicked, this, [this] { close(); });

    m_data1 = new uikit::DataControl(ctx, QStringLiteral("Data1"), this);
    m_data1->setGeometry(8, 402, 300, 24);

    m_grid = new QTableWidget(0, 5, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setGeometry(8, 76, 624, 316);
    // The listed documents are legal records: the grid shows them, it does not edit them.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    // A row picked in the grid moves the recordset to the same position, if that row is within
    // recordCount.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        Recordset *rs = m_data1->recordset();
        if (!m_filling && rs && row >= 0 && row < rs->recordCount())
            rs->setAbsolutePosition(row);
    });
    // When the DataControl moves its cursor, the grid selects the matching row; a negative
    // position selects nothing.
    connect(m_data1, &uikit::DataControl::reposition, this, [this] {
        Recordset *rs = m_data1->recordset();
        if (!m_filling && rs && rs->absolutePosition() >= 0)
            m_grid->selectRow(rs->absolutePosition());
    });

    // Load: invoices, with "Data Factura" until the kind is chosen; no grid until a search.
    setColumns(true);
    m_grid->hide();
}

FrStampaFat::~FrStampaFat() = default;

// On opening, the date caption is "Data Factura" whatever the kind; after a kind is chosen, the
// kind's own caption is shown.
void FrStampaFat::setColumns(bool justOpened)
{
    const auto &cols = columnsOf(m_kind);
    QStringList captions;
    for (int i = 0; i < 5; ++i)
        captions << QString::fromUtf8(cols[i].caption);
    if (justOpened)
        captions[2] = QStringLiteral("Data Factura");
    m_grid->setHorizontalHeaderLabels(captions);
    for (int i = 0; i < 5; ++i)
        m_grid->setColumnHidden(i, QString::fromUtf8(cols[i].field).isEmpty());
    m_grid->setColumnWidth(1, 260);
}

// Checking the button here makes a direct call look the same as a click. Hiding the grid makes
// print refuse until a new search is run for the new kind.
void FrStampaFat::chooseKind(ReprintKind kind)
{
    (kind == ReprintKind::Invoices ? m_option1 : m_option2)->setChecked(true);
    m_kind = kind;
    m_grid->hide();
    m_text1[0]->clear();
    m_text1[1]->clear();
    setColumns(false);
    m_text1[0]->setFocus(Qt::OtherFocusReason);
}

void FrStampaFat::search()
{
    // A request with an empty source is a refusal; focusBox names the box to fix, and qMax sends
    // any negative value to box 0.
    const SearchRequest r = searchRequest(m_kind, m_text1[0]->text(), m_text1[1]->text());
    if (!r.source.isEmpty()) {
        m_data1->setRecordSource(r.source);
    } else {
        m_ctx.messages->inform(r.refusal);
        QLineEdit *box = m_text1[qMax(0, r.focusBox)];
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
    // The browser runs its record source (the previous one after a refusal).
    try {
        if (!m_data1->recordSource().isEmpty())
            m_data1->refresh();
    } catch (const DbError &) {
    }
    m_grid->show();
    fillGrid();
}

// With m_filling set, moving the cursor row by row does not move the grid selection. For example,
// 3 records give 3 rows, and the cursor goes back to record 0. An empty record source gives 0 rows
// even when a recordset exists.
void FrStampaFat::fillGrid()
{
    m_filling = true;
    m_grid->clearContents();
    Recordset *rs = m_data1->recordset();
    const auto &cols = columnsOf(m_kind);
    const int rows = rs && !m_data1->recordSource().isEmpty() ? rs->recordCount() : 0;
    m_grid->setRowCount(rows);
    try {
        for (int r = 0; r < rows; ++r) {
            rs->setAbsolutePosition(r);
            for (int c = 0; c < 5; ++c) {
                const QString field = QString::fromUtf8(cols[c].field);
                if (field.isEmpty())
                    continue;
                m_grid->setItem(r, c, new QTableWidgetItem(uikit::DataControl::displayText(rs->field(field))));
            }
        }
        if (rows > 0)
            rs->setAbsolutePosition(0);
    } catch (const DbError &) {
    }
    // The flag is cleared before selectRow(0), so that selection also reaches the recordset
    // cursor.
    m_filling = false;
    if (rows > 0)
        m_grid->selectRow(0);
}

void FrStampaFat::print()
{
    // A hidden grid means no search has run since opening or since the last kind change.
    if (m_grid->isHidden()) {
        m_ctx.messages->inform(QStringLiteral("introducir almenos un detallo."));
        return;
    }
    Recordset *rs = m_data1->recordset();
    // A search that found nothing leaves no document to print, and nothing is said.
    if (!rs || m_grid->rowCount() == 0)
        return;
    try {
        // reprintJob gets the recordset, whose current record follows the selected row. An empty
        // result prints nothing.
        if (const auto job = reprintJob(m_ctx, m_kind, *rs))
            m_ctx.printing->run(*job);
    } catch (...) {
        // Report engine errors are ignored, as for every print.
    }
}

// Enter in the name box moves focus to the year box, and Enter in the year box runs the search;
// both keys are consumed. A mouse release selects the whole text unless the user has already
// selected part of it. All other events go on to ChildWindow.
bool FrStampaFat::eventFilter(QObject *watched, QEvent *e)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (box == m_text1[0])
                m_text1[1]->setFocus(Qt::OtherFocusReason);
            else
                search();
            return true;
        }
    } else if (box && e->type() == QEvent::MouseButtonRelease) {
        if (!box->hasSelectedText())
            box->selectAll();
    }
    return uikit::ChildWindow::eventFilter(watched, e);
}

} // namespace mercalo::documents
