/*
 * Builds the stock window: a read-only grid over StockGridModel on top and, under it, a strip of
 * absolutely placed boxes, buttons and a navigation bar sized in twips through px(). A barcode
 * search moves the grid's current row to the matching article and hands focus to the quantity box.
 * Booking passes the current row's values and the typed quantity to bookStock, then refreshes the
 * grid on the same article and returns focus to the search box. Search, navigation and refresh set
 * a wait cursor with hourglass(), and reposition(), run once the current row settles, updates the
 * record caption and restores the pointer.
 */
#include "stock/ui/FrmMagazzino1.h"

#include "stock/StockGridModel.h"
#include "store/Regional.h"
#include "uikit/Twips.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

namespace mercalo::stock {

using uikit::px;

namespace {

const QString kHelpLine = QStringLiteral("Aqui tu puedes cargar los articulos en tu almacen.");
// Prefix of the message shown for a model dataError, followed by the engine's text.
const QString kDataError = QStringLiteral("Data error event hit err:");

// Sizes in twips.
constexpr int kWidth = 10800;
constexpr int kHeight = 7200;
// The strip's fixed height; the grid takes the rest of the window above it, less kGridGap.
constexpr int kStripHeight = 1620;
constexpr int kGridGap = 30;   // between the grid and the strip

// Values for moveBy(); they arrive there as int, and its switch handles only these four.
enum Move { First, Previous, Next, Last };

} // namespace

// The model exists before the grid so the view can attach to it, and refresh() runs only after
// every widget exists, because setCurrentRow() and reposition() use the selection model and the
// caption label.
FrmMagazzino1::FrmMagazzino1(Context &ctx, QWidget *parent)
    : uikit::ChildWindow(ctx, QStringLiteral("frmmagazzino1"), parent)
{
    setWindowTitle(QStringLiteral("Cargo de almacen"));
    setHelpLine(kHelpLine);
    setShrinksOnClose(true);
    resize(px(kWidth), px(kHeight));

    m_model = new StockGridModel(ctx.db(), this);
    // Told after the view's work is done: an error may come while the grid paints.
    connect(m_model, &StockGridModel::dataError, this,
            [this](const QString &text) { m_ctx.messages->inform(kDataError + text); }, Qt::QueuedConnection);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grdDataGrid"));
    m_grid->setModel(m_model);
    // Whole-row single selection keeps one current article, which book(), details() and the
    // caption all read through currentRow().
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Articles change through the booking and the article window, never in the grid.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    // Rows get a fixed height of one font line plus 6 pixels.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The last column stretches to fill the view when the nine widths leave room.
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Column widths in twips: names and producers wide, numbers narrow; each at least as wide
    // as its header.
    const int widths[] = {2100, 2100, 1575, 840, 900, 1020, 750, 1140, 900};
    // The widths follow the model's column order, Articulo first and Prevision last.
    for (int c = 0; c < int(std::size(widths)); ++c) m_grid->setColumnWidth(c, px(widths[c]));
    // The barcode column holds a whole EAN-13 code.
    const int cellMargins = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1) + 2;
    // Only ever widens column 2; the twips width is kept when it already fits thirteen digits.
    m_grid->setColumnWidth(2, qMax(m_grid->columnWidth(2),
                                   m_grid->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + cellMargins));
    // Any change of the current row, by mouse, keys or code, updates the record caption.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { reposition(); });

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("buttonStrip"));

    auto label = [this](const QString &name, const QString &caption, QRect r) {
        auto *l = new QLabel(caption, m_strip);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    auto edit = [this](const QString &name, QRect r) {
        auto *e = new QLineEdit(m_strip);
        e->setObjectName(name);
        e->setGeometry(r);
        // Each box sends its events through eventFilter(), which selects the whole text on a
        // click.
        e->installEventFilter(this);
        return e;
    };
    auto button = [this](const QString &name, const QString &caption, const QString &tip, QRect r) {
        auto *b = new QPushButton(caption, m_strip);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setGeometry(r);
        // Auto-default is off, so no strip button becomes the default button when it takes focus.
        b->setAutoDefault(false);
        return b;
    };
    using uikit::pxRect;
    label(QStringLiteral("Label2(1)"), QStringLiteral("BUSCA POR CODIGO de BARRA"), pxRect(120, 90, 3300, 285));
    m_text2 = edit(QStringLiteral("Text2"), pxRect(120, 390, 3000, 360));
    m_command2 = button(QStringLiteral("Command2"), QStringLiteral("&Busca"), QStringLiteral("Busca Articulo"),
                        pxRect(3180, 360, 1200, 420));
    label(QStringLiteral("Label2(0)"), QStringLiteral("CANTIDAD"), pxRect(4560, 90, 1500, 285));
    m_text1 = edit(QStringLiteral("Text1"), pxRect(4560, 390, 1500, 360));
    m_command1 = button(QStringLiteral("Command1"), QStringLiteral("C&arga Descarga"), QStringLiteral("( - para Descargo)"),
                        pxRect(6120, 360, 1800, 420));
    m_command3 = button(QStringLiteral("Command3"), QStringLiteral("&Detalles"), QStringLiteral("Detalle de articulo"),
                        pxRect(8100, 360, 1320, 420));
    m_close = button(QStringLiteral("cmdClose"), QStringLiteral("&Salida"), QStringLiteral("Salida"),
                     pxRect(9480, 360, 1200, 420));
    m_command4 = button(QStringLiteral("Command4"), QStringLiteral("Imprenta &Integra."), QStringLiteral("Imprenta Integracion"),
                        pxRect(8100, 810, 2580, 360));

    // The data control: moves through the grid's rows and shows where it stands.
    m_data = new QWidget(m_strip);
    m_data->setObjectName(QStringLiteral("datPrimaryRS"));
    // The bar sits at the strip's bottom edge, 375 twips up from kStripHeight and 360 high.
    m_data->setGeometry(pxRect(0, kStripHeight - 375, kWidth, 360));
    auto navButton = [this](const QString &name, const QString &text, int left) {
        auto *b = new QToolButton(m_data);
        b->setObjectName(name);
        b->setText(text);
        b->setGeometry(pxRect(left, 0, 420, 360));
        return b;
    };
    QToolButton *first = navButton(QStringLiteral("first"), QStringLiteral("|<"), 0);
    QToolButton *previous = navButton(QStringLiteral("previous"), QStringLiteral("<"), 420);
    m_dataCaption = new QLabel(m_data);
    m_dataCaption->setObjectName(QStringLiteral("caption"));
    m_dataCaption->setAlignment(Qt::AlignCenter);
    m_dataCaption->setFrameShape(QFrame::Panel);
    m_dataCaption->setFrameShadow(QFrame::Sunken);
    // Next and last start at 0; layoutControls() moves them after the caption once the width is
    // known.
    QToolButton *next = navButton(QStringLiteral("next"), QStringLiteral(">"), 0);
    QToolButton *last = navButton(QStringLiteral("last"), QStringLiteral(">|"), 0);
    connect(first, &QToolButton::clicked, this, [this] { moveBy(First); });
    connect(previous, &QToolButton::clicked, this, [this] { moveBy(Previous); });
    connect(next, &QToolButton::clicked, this, [this] { moveBy(Next); });
    connect(last, &QToolButton::clicked, this, [this] { moveBy(Last); });

    // Search and booking each have two triggers, Enter in the box and the button, wired to the
    // same slot.
    connect(m_text2, &QLineEdit::returnPressed, this, &FrmMagazzino1::search);
    connect(m_command2, &QPushButton::clicked, this, &FrmMagazzino1::search);
    connect(m_text1, &QLineEdit::returnPressed, this, [this] { book(); });
    connect(m_command1, &QPushButton::clicked, this, [this] { book(); });
    connect(m_command3, &QPushButton::clicked, this, &FrmMagazzino1::details);
    connect(m_command4, &QPushButton::clicked, this, &FrmMagazzino1::printReorderList);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // A search box turns what is typed to upper case.
    connect(m_text2, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            // The cursor is saved because setText() moves it to the end; restoring it lets typing
            // in mid-text continue in place.
            const int cursor = m_text2->cursorPosition();
            m_text2->setText(upper);
            m_text2->setCursorPosition(cursor);
        }
    });

    // Tab runs from the search box through the quantity box and the buttons, ending at the grid.
    setTabOrder(m_text2, m_command2);
    setTabOrder(m_command2, m_text1);
    setTabOrder(m_text1, m_command1);
    setTabOrder(m_command1, m_command3);
    setTabOrder(m_command3, m_close);
    setTabOrder(m_close, m_command4);
    setTabOrder(m_command4, m_grid);
    // Focus given to the window lands in the search box.
    setFocusProxy(m_text2);

    // Load: the grid on the first article, like a data control that has just opened.
    m_model->refresh();
    // An empty table leaves no current row, and the caption stays blank.
    if (m_model->rowCount() > 0) setCurrentRow(0);
    reposition();
    // Places the strip and grid for the current size; later sizes go through resizeEvent().
    layoutControls();
}

FrmMagazzino1::~FrmMagazzino1()
{
    // Restores the pointer if the window goes away while the wait cursor is set, so the override
    // stack stays balanced.
    normalPointer();
}

void FrmMagazzino1::activated()
{
    uikit::ChildWindow::activated();
    // Activating the window always returns focus to the barcode box.
    m_text2->setFocus();
}

int FrmMagazzino1::currentRow() const
{
    const QModelIndex i = m_grid->selectionModel()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void FrmMagazzino1::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        // An out-of-range row, -1 included, clears both the selection and the current index, so
        // currentRow() then gives -1.
        m_grid->selectionModel()->clear();
        return;
    }
    // Keeps the current column when moving between rows; with no current index, column() is -1 and
    // column 0 is used.
    const int column = qMax(0, m_grid->selectionModel()->currentIndex().column());
    const QModelIndex i = m_model->index(row, column);
    m_grid->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Scrolling to the row makes the view ask for its data, which loads its page.
    m_grid->scrollTo(i);
}

void FrmMagazzino1::refreshGrid()
{
    hourglass();
    // The key is read before the refresh, while the current row still points at the old rows;
    // rowidAt(-1) gives -1, and then no row is restored.
    const qint64 rowid = m_model->rowidAt(currentRow());
    if (m_model->refresh() && rowid >= 0) {
        // If the article was deleted or the refresh failed, no row is set again.
        if (const auto row = m_model->rowOf(rowid)) setCurrentRow(*row);
    }
    reposition();
}

void FrmMagazzino1::search()
{
    const QString text = m_text2->text();
    if (!text.isEmpty()) {
        hourglass();
        // A barcode no article has leaves the grid on no article, so a quantity typed next
        // books nothing instead of landing on the article found before.
        const auto row = m_model->findCodbar(text);
        setCurrentRow(row ? *row : -1);
        reposition();
        // Focus moves to the quantity box even when no article matched.
        m_text1->setFocus();
    }
    // The box is cleared whether or not the text was found, so each scan starts empty.
    m_text2->clear();
}

BookingResult FrmMagazzino1::book()
{
    // bookStock gets the current row's values, which are empty when there is no current row, and
    // the raw quantity text; the grid is refreshed either way, so changed quantities show.
    const BookingResult result = bookStock(m_ctx, m_model->rowValues(currentRow()), m_text1->text());
    refreshGrid();
    m_text1->clear();
    m_text2->setFocus();
    return result;
}

void FrmMagazzino1::details()
{
    // cod_art uses the lower-case names from rowValues(); with no current row the value is invalid
    // and the article window is not opened.
    const QVariant code = m_model->rowValues(currentRow()).value(QStringLiteral("cod_art"));
    if (!code.isValid() || code.isNull() || code.toString().trimmed().isEmpty())
        return;
    // The code is converted to a number and back to text through Regional before it is joined to
    // the statement text.
    m_ctx.Sql_articoli = QStringLiteral("select * from magazzino where cod_art=") + Regional::numberText(Regional::toNumber(code));
    m_ctx.windows->open(QStringLiteral("frmarticoli"));
}

void FrmMagazzino1::printReorderList()
{
    PrintJob job;
    job.destination = 1;
    // The report file is found through the context's path, and no selection formula is set.
    job.reportFile = m_ctx.path(QStringLiteral("integra.rpt"));
    job.selectionFormula = QString();
    m_ctx.printing->run(job);
}

void FrmMagazzino1::moveBy(int how)
{
    const int count = m_model->rowCount();
    // With no rows there is nothing to move to, and the wait cursor is not set.
    if (count == 0) return;
    hourglass();
    const int row = currentRow();
    int target = row;
    switch (how) {
    case First: target = 0; break;
    // With no current row, Previous and Next both go to the first row; at the ends they stay put.
    // Example: row 0 with Previous gives 0, and row count - 1 with Next gives count - 1.
    case Previous: target = row < 0 ? 0 : qMax(0, row - 1); break;
    case Next: target = row < 0 ? 0 : qMin(count - 1, row + 1); break;
    case Last: target = count - 1; break;
    }
    setCurrentRow(target);
    reposition();
}

void FrmMagazzino1::reposition()
{
    const int row = currentRow();
    // Rows count from 1 in the caption, so row 0 shows Record: 1; with no current row the caption
    // is empty.
    m_dataCaption->setText(row < 0 ? QString() : QStringLiteral("Record: %1").arg(row + 1));
    // Each action that set the wait cursor ends here, so the pointer comes back.
    normalPointer();
}

void FrmMagazzino1::hourglass()
{
    // The flag keeps at most one override on Qt's cursor stack, however many hourglass() calls
    // come before normalPointer().
    if (m_hourglass) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_hourglass = true;
}

void FrmMagazzino1::normalPointer()
{
    if (!m_hourglass) return;
    QApplication::restoreOverrideCursor();
    m_hourglass = false;
}

void FrmMagazzino1::layoutControls()
{
    const int stripHeight = px(kStripHeight);
    // The strip stays at the bottom edge at a fixed height; the grid gets the rest, never a
    // negative height on small windows.
    m_strip->setGeometry(0, height() - stripHeight, width(), stripHeight);
    m_grid->setGeometry(0, 0, width(), qMax(0, height() - stripHeight - px(kGridGap)));
    // The data control spans the strip; its caption takes what the four buttons leave.
    m_data->setGeometry(0, m_data->y(), width(), m_data->height());
    const int b = px(420);
    // Example: if px(420) is 28, an 800-pixel window leaves 800 - 112 = 688 pixels for the
    // caption.
    const int captionWidth = qMax(0, width() - 4 * b);
    // The buttons are found by object name, so those names must stay as set in the constructor.
    m_data->findChild<QToolButton *>(QStringLiteral("next"))->move(2 * b + captionWidth, 0);
    m_data->findChild<QToolButton *>(QStringLiteral("last"))->move(3 * b + captionWidth, 0);
    m_dataCaption->setGeometry(2 * b, 0, captionWidth, m_data->height());
}

void FrmMagazzino1::resizeEvent(QResizeEvent *event)
{
    uikit::ChildWindow::resizeEvent(event);
    // Every resize redoes the absolute placement, since the strip's children use no layout
    // manager.
    layoutControls();
}

bool FrmMagazzino1::unloadWork()
{
    // Closing restores the pointer and never refuses.
    normalPointer();
    return true;
}

bool FrmMagazzino1::eventFilter(QObject *watched, QEvent *event)
{
    // A click in a text box selects its whole text.
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_text1 || watched == m_text2)) {
        auto *e = static_cast<QLineEdit *>(watched);
        // Selecting waits for the next event-loop turn, after the line edit's own mouse handling
        // has placed the cursor, which would otherwise undo the selection.
        QTimer::singleShot(0, e, [e] { e->selectAll(); });
    }
    // The event is never consumed here; it passes on to the base class filter.
    return uikit::ChildWindow::eventFilter(watched, event);
}

} // namespace mercalo::stock
