/*
 * The article window lays out its controls by absolute geometry, binds its field edits and the
 * offer box to the columns of magazzino through a DataControl, and keeps a snapshot of fornitori
 * to show and set the supplier of each row. Its rules run from the event filter: Enter moves along
 * a fixed chain, searches or saves, and focus moving to another control of the window runs leave,
 * which cuts texts, turns P.ts prices into euro and derives net prices through the selected rate.
 * The rate list holds aliquote with each rate's code as item data; field 12 stores that code and
 * selectRate keeps the two in step. Barcode search, stock loading, label printing and deletion act
 * on the row the DataControl shows, and unloadWork writes pending typing and clears the hand-over
 * filter.
 */
#include "masterdata/ui/FrmArticoli.h"

#include "masterdata/Listino.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "uikit/DataControl.h"
#include "uikit/TextBoxes.h"
#include "uikit/Twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace mercalo::masterdata {

using uikit::DataControl;
using uikit::pxRect;

namespace {

// kMask2 reformats the four price fields on show and on leave; kMaskEuro formats the euro value
// derived from a P.ts price.
const QString kMask2 = QStringLiteral("###,###,###,##0.00");
const QString kMaskEuro = QStringLiteral("##,###,###,##0.00");

// The numeric fields: a text that does not read as a number is reported at each change.
bool isNumericField(int index)
{
    switch (index) {
    // Field 12, the rate code, is numeric too but is handled apart in fieldChanged, where it moves
    // the rate list.
    case 3: case 4: case 9: case 10: case 11: case 13: case 15: case 16: case 19: return true;
    default: return false;
    }
}

QString twoLines(const QString &a, const QString &b) { return a + QLatin1Char('\n') + b; }

// A like pattern that finds the names beginning with `text`: the typed characters are taken
// literally (a '#' or '*' in a supplier name is no wildcard), then "*".
QString prefixPattern(const QString &text)
{
    // Example: "A*B" gives "A[*]B*", so the star typed by the user matches only a star and the
    // trailing one matches any rest.
    QString p;
    for (const QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            p += QLatin1Char('[') + QString(c) + QLatin1Char(']');
        else
            p += c;
    }
    return p + QLatin1Char('*');
}

// Reformats a price text with a mask when it reads as a number; anything else stays as typed.
void reformat(QLineEdit *edit, const QString &mask)
{
    // A text that does not read as a number stays as typed, so the wrong entry remains in view.
    if (const auto v = Regional::valueReading(edit->text()))
        edit->setText(Regional::formatMask(*v, mask));
}

} // namespace

FrmArticoli::FrmArticoli(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frmarticoli"), parent)
{
    setWindowTitle(QStringLiteral("Listin General Articulos"));
    setHelpLine(QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
    setShrinksOnClose(true);
    buildForm();
    move(0, 0);

    // The record source: the hand-over filter when another window left one.
    m_data->setRecordSource(m_ctx.Sql_articoli.isEmpty() ? QStringLiteral("magazzino") : m_ctx.Sql_articoli);
    // Both the rate list and the supplier snapshot are filled before refresh, so they are ready
    // whenever the first row is shown.
    fillRates();
    openSuppliers();
    try {
        m_data->refresh();
    } catch (const DbError &e) {
        databaseError(e.text());
    }
}

FrmArticoli::~FrmArticoli() = default;

void FrmArticoli::buildForm()
{
    resize(uikit::pxSize(10200, 6420));
    setMinimumSize(0, 0);

    auto label = [this](const QString &text, const QString &name, int l, int t, int w, int h = 300) {
        auto *lb = new QLabel(text, this);
        lb->setObjectName(name);
        lb->setGeometry(pxRect(l, t, w, h));
        return lb;
    };
    auto edit = [this](const QString &name, int l, int t, int w) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(pxRect(l, t, w, 315));
        e->installEventFilter(this);
        return e;
    };
    // Each bound field is registered in both directions: m_fields by index for the rules,
    // m_indexOf by edit for the event filter.
    auto txt = [&](int index, int l, int t, int w) {
        QLineEdit *e = edit(QStringLiteral("txtFields(%1)").arg(index), l, t, w);
        m_fields.insert(index, e);
        m_indexOf.insert(e, index);
        return e;
    };
    auto fieldLabel = [&](int index, const QString &text, int l, int t, int w) {
        QLabel *lb = label(text, QStringLiteral("lblLabels(%1)").arg(index), l, t + 15, w);
        lb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_fieldLabels.insert(index, lb);
        return lb;
    };

    // Left column: what the article is, its prices and its rate.
    const int lx = 120, lw = 2640, fx = 2880, fw = 3600, step = 420;
    int y = 240;
    fieldLabel(1, QStringLiteral("Nombre articulo:"), lx, y, lw);
    txt(1, fx, y, fw)->setMaxLength(50);
    y += step;
    fieldLabel(5, QStringLiteral("Productor:"), lx, y, lw);
    txt(5, fx, y, fw)->setMaxLength(50);
    y += step;
    label(QStringLiteral("Proveedor:"), QStringLiteral("lblProveedor"), lx, y + 15, lw)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_text3 = edit(QStringLiteral("Text3"), fx, y, fw);
    y += step;
    fieldLabel(7, QStringLiteral("Codigo de barra:"), lx, y, lw);
    txt(7, fx, y, fw);
    y += step;

    // Each price has a P.ts box and a euro box side by side; applyEuroLayout hides the P.ts ones
    // and slides the euro ones to their place.
    const int ptsX = 2880, ptsW = 480, priceX = 3360, priceW = 1200, euroX = 4680, euroW = 540, euroFx = 5280;
    label(QStringLiteral("Precio de compra sin iva"), QStringLiteral("lblPrecioCompra"), lx, y + 15, lw)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ptsPurchase = label(QStringLiteral("P.ts:"), QStringLiteral("lblPts(3)"), ptsX, y + 15, ptsW);
    txt(3, priceX, y, priceW);
    m_euroPurchase = label(QStringLiteral("Euro:"), QStringLiteral("lblEuro(13)"), euroX, y + 15, euroW);
    txt(13, euroFx, y, priceW);
    y += step;
    label(QStringLiteral("Precio de venta con iva"), QStringLiteral("lblPrecioVenta"), lx, y + 15, lw)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ptsSale = label(QStringLiteral("P.ts:"), QStringLiteral("lblPts(15)"), ptsX, y + 15, ptsW);
    txt(15, priceX, y, priceW);
    m_euroSale = label(QStringLiteral("Euro:"), QStringLiteral("lblEuro(16)"), euroX, y + 15, euroW);
    txt(16, euroFx, y, priceW);
    y += step;
    label(QStringLiteral("Aliquota I.v.a.:"), QStringLiteral("lblAliquota"), lx, y + 15, lw)
        ->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->setGeometry(pxRect(fx, y, 1320, 315));
    // The rate list is filtered too, so leaving it runs leave, which derives the net prices and
    // saves.
    m_combo1->installEventFilter(this);
    y += step;
    fieldLabel(4, QStringLiteral("Venta con Descuento %:"), lx, y, lw);
    txt(4, fx, y, 1200);
    m_check1 = new QCheckBox(QStringLiteral("Ofrecimiento 3 X 2"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(pxRect(4320, y, 2160, 315));

    // Right column: the warehouse side.
    const int rlx = 6540, rlw = 1740, rfx = 8400, rfw = 1680;
    y = 240;
    const std::pair<int, const char *> right[] = {
        {11, "Seccion Almacen:"}, {10, "Cantidad:"}, {9, "C.dad Seguridad:"}, {8, "unidad de medida:"},
        {17, "Color:"}, {18, "Talla:"}, {19, "Prevision:"}};
    for (const auto &[index, text] : right) {
        fieldLabel(index, QString::fromLatin1(text), rlx, y, rlw);
        QLineEdit *e = txt(index, rfx, y, rfw);
        // Only the unit and the forecast get a length limit here; colour and size are cut to 50 in
        // leave instead.
        if (index == 8 || index == 19) e->setMaxLength(50);
        y += step;
    }

    // Hidden bound fields: codes and derived values.
    for (int index : {0, 14, 6, 2, 12, 20}) {
        QLineEdit *e = txt(index, 0, 0, 600);
        e->hide();
        if (index == 0) {
            e->setReadOnly(true);
            fieldLabel(0, QStringLiteral("Codice articolo:"), 0, 0, 600)->hide();
        }
    }

    // The search and load boxes.
    auto box = [this](const QString &name, int l) {
        auto *f = new QFrame(this);
        f->setObjectName(name);
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Sunken);
        f->setGeometry(pxRect(l, 3720, 4920, 1260));
        f->lower();
        return f;
    };
    box(QStringLiteral("Frame1"), 120);
    box(QStringLiteral("Frame2"), 5160);
    label(twoLines(QStringLiteral("Introduccion y Busca"), QStringLiteral("por codigo de barra")),
          QStringLiteral("lblBusca"), 240, 3780, 3240, 480);
    m_text2 = edit(QStringLiteral("Text2"), 240, 4380, 3240);
    m_command4 = new QPushButton(QStringLiteral("B&usca"), this);
    m_command4->setObjectName(QStringLiteral("Command4"));
    m_command4->setGeometry(pxRect(3600, 4335, 1320, 405));
    label(QStringLiteral("Cantidad cargo almacen"), QStringLiteral("lblCarga"), 5280, 3780, 3240, 480);
    m_text1 = edit(QStringLiteral("Text1"), 5280, 4380, 3240);
    m_command1 = new QPushButton(QStringLiteral("C&arga"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    m_command1->setToolTip(QStringLiteral("( - para Descargo)"));
    m_command1->setGeometry(pxRect(8640, 4335, 1320, 405));

    // The record browser and the buttons.
    m_data = new DataControl(m_ctx, QStringLiteral("datPrimaryRS"), this);
    m_data->setGeometry(pxRect(120, 5160, 9960, 360));
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        static const QHash<int, QString> columns = {
            {0, QStringLiteral("cod_art")}, {1, QStringLiteral("nome")}, {2, QStringLiteral("prezzo_vendita_e")},
            {3, QStringLiteral("prezzo_acquisto")}, {4, QStringLiteral("sconto")}, {5, QStringLiteral("descrizione")},
            {6, QStringLiteral("prezzo_vendita")}, {7, QStringLiteral("codbar")}, {8, QStringLiteral("un_misura")},
            {9, QStringLiteral("sottoscorta")}, {10, QStringLiteral("giacenza")}, {11, QStringLiteral("reparto")},
            {12, QStringLiteral("aliquota")}, {13, QStringLiteral("prezzo_acquisto_e")}, {14, QStringLiteral("cod_for")},
            {15, QStringLiteral("prezzo_vendita_iva")}, {16, QStringLiteral("prezzo_vendita_iva_e")},
            {17, QStringLiteral("colore")}, {18, QStringLiteral("taglia")}, {19, QStringLiteral("previsto")},
            {20, QStringLiteral("integrazione")}};
        // Every index of m_fields has an entry in the map, so each field edit is bound to a
        // column.
        m_data->bind(it.value(), columns.value(it.key()));
    }
    m_data->bind(m_check1, QStringLiteral("offerta"));
    m_data->setNumberedColumn(QStringLiteral("cod_art"));

    auto button = [this](const QString &text, const QString &name, int l) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(pxRect(l, 5700, 1800, 480));
        return b;
    };
    m_cmdAdd = button(QStringLiteral("&Nuevo"), QStringLiteral("cmdAdd"), 120);
    m_cmdDelete = button(QStringLiteral("&Elimitacion"), QStringLiteral("cmdDelete"), 2040);
    m_command2 = button(QStringLiteral("&Etiqueta"), QStringLiteral("Command2"), 3960);
    m_command2->setToolTip(QStringLiteral("estampa etiqueta articulo codigo de barra"));
    m_cmdUpdate = button(QStringLiteral("&Al dia"), QStringLiteral("cmdUpdate"), 5880);
    m_cmdUpdate->hide();   // never shown: Enter in the forecast and leaving the rate list save
    m_cmdClose = button(QStringLiteral("&Salida"), QStringLiteral("cmdClose"), 8280);

    // Wiring.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        const int index = it.key();
        // Every field edit reports its changes under its own index, checked by fieldChanged.
        connect(it.value(), &QLineEdit::textChanged, this, [this, index] { fieldChanged(index); });
    }
    // Text3 reports as -3, an index that is neither numeric nor 12, so it is only upper-cased.
    connect(m_text3, &QLineEdit::textChanged, this, [this] { fieldChanged(-3); });
    connect(m_check1, &QCheckBox::toggled, this, [this] { offerToggled(); });
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { newArticle(); });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { deleteArticle(); });
    connect(m_cmdUpdate, &QPushButton::clicked, this, [this] { save(); });
    connect(m_command2, &QPushButton::clicked, this, [this] { printLabel(); });
    connect(m_command4, &QPushButton::clicked, this, [this] { searchBarcode(); });
    connect(m_command1, &QPushButton::clicked, this, [this] { loadStock(); });
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { unsetCursor(); close(); });
    connect(m_data, &DataControl::validate, this, [this](int action) { validate(action); });
    connect(m_data, &DataControl::reposition, this, [this] { reposition(); });
    connect(m_data, &DataControl::error, this, [this](const QString &text) { databaseError(text); });
    // The code is hidden: the user is not told; the supplier links follow the article.
    connect(m_data, &DataControl::codeMoved, this, [this](qint64 shown, qint64 stored) {
        try {
            // Supplier codes linked while the row was new were linked to the shown code; they are
            // moved to the stored code and forgotten, on success or failure.
            moveSupplierLinks(m_ctx.db(), m_suppliersOfNewRow, shown, stored);
        } catch (const DbError &e) {
            databaseError(e.text());
        }
        m_suppliersOfNewRow.clear();
    });

    // Tab order follows the Enter order.
    QList<QWidget *> order = {m_fields[1], m_fields[5], m_text3, m_fields[7], m_fields[3], m_fields[13],
                              m_fields[15], m_fields[16], m_combo1, m_fields[4], m_check1, m_fields[11],
                              m_fields[10], m_fields[9], m_fields[8], m_fields[17], m_fields[18], m_fields[19],
                              m_text2, m_command4, m_text1, m_command1, m_cmdAdd, m_cmdDelete, m_command2, m_cmdClose};
    // Each control is chained to the next one, from the article name down to the close button.
    for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void FrmArticoli::fillRates()
{
    m_combo1->clear();
    try {
        // A snapshot: later changes to aliquote appear only when fillRates runs again.
        auto rates = m_ctx.db().openRecordset(QStringLiteral("select * from aliquote order by cod_aliquota"), dbOpenSnapshot);
        for (; !rates->eof(); rates->moveNext()) {
            const QVariant code = rates->field(QStringLiteral("cod_aliquota"));
            // The rows of code 0 are no rate of an article (they are never listed).
            if (Regional::toNumber(code) <= 0) continue;
            m_combo1->addItem(Regional::regionalNumber(Regional::toNumber(rates->field(QStringLiteral("iva")))),
                              qint64(Regional::toNumber(code)));
        }
    } catch (const DbError &e) {
        databaseError(e.text());
    }
    // The first rate is selected by default; an empty table leaves no selection, which
    // selectedRate reports as no value.
    if (m_combo1->count() > 0) m_combo1->setCurrentIndex(0);
}

void FrmArticoli::openSuppliers()
{
    try {
        m_suppliers = m_ctx.db().openRecordset(QStringLiteral("select * from fornitori"), dbOpenSnapshot);
    } catch (const DbError &e) {
        // A failed open leaves m_suppliers null, which reposition and supplierLeft check before
        // any search.
        m_suppliers.reset();
        databaseError(e.text());
    }
}

void FrmArticoli::setBusy(bool busy)
{
    if (busy) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

void FrmArticoli::databaseError(const QString &text)
{
    m_ctx.messages->inform(QStringLiteral("Errore di Database: ") + text + QLatin1Char('\n')
                           + QStringLiteral("Chiudere la maschera e riprovare."));
    setBusy(false);
}

std::optional<double> FrmArticoli::selectedRate() const
{
    if (m_combo1->currentIndex() < 0) return std::nullopt;
    // The rate value is read from the item text, the iva value, not from the code kept as item
    // data.
    return Regional::valueReading(m_combo1->currentText());
}

void FrmArticoli::selectRate(double code)
{
    // Under the rule that rate codes run 1, 2, 3 ... the item of a code sits at position
    // code - 1; looking it up by its code gives the same and stays right with gaps. A code
    // that no item has (0, empty, beyond the list) leaves no selection.
    const qint64 c = qint64(Regional::roundHalfEven(code));
    // Example: a stored code of 2 rounds to 2 and selects the item whose data is 2; a code of 0
    // clears the selection.
    m_combo1->setCurrentIndex(c > 0 ? m_combo1->findData(c) : -1);
}

void FrmArticoli::offerToggled()
{
    QLineEdit *discount = m_fields[4];
    // Checking the offer empties the discount and locks it; unchecking unlocks it but does not
    // bring the old text back.
    if (m_check1->isChecked()) {
        discount->clear();
        discount->setEnabled(false);
    } else {
        discount->setEnabled(true);
    }
}

void FrmArticoli::fieldChanged(int index)
{
    QLineEdit *e = index == -3 ? m_text3 : m_fields.value(index);
    if (!e) return;
    const QString text = e->text();
    if (isNumericField(index)) {
        // The text is kept and only selected, so the user overwrites it; an empty field counts as
        // fine.
        if (!text.isEmpty() && !Regional::isNumeric(text)) {
            m_ctx.messages->inform(QStringLiteral("Introducir numeros"));
            e->selectAll();
        }
        return;
    }
    if (index == 12) {
        selectRate(Regional::leadingReading(text));
        return;
    }
    const QString upper = text.toUpper();
    if (upper != text) {
        // Signals are blocked so the upper-cased text does not call fieldChanged again.
        const QSignalBlocker block(e);
        e->setText(upper);
    }
    e->setCursorPosition(Non_negativo(int(upper.size())));
}

void FrmArticoli::applyEuroLayout()
{
    // Runs on each activation; hiding and moving again gives the same layout, so repeated calls
    // are harmless.
    if (!m_ctx.Usa_euro) return;
    m_fields[3]->hide();
    m_fields[15]->hide();
    m_ptsPurchase->hide();
    m_ptsSale->hide();
    m_fields[13]->move(m_fields[3]->x(), m_fields[13]->y());
    m_fields[16]->move(m_fields[15]->x(), m_fields[16]->y());
    m_euroPurchase->move(m_ptsPurchase->x(), m_euroPurchase->y());
    m_euroSale->move(m_ptsSale->x(), m_euroSale->y());
}

void FrmArticoli::activated()
{
    ChildWindow::activated();
    applyEuroLayout();
    reposition();
    Recordset *rs = m_data->recordset();
    // With rows to show, the focus goes to the barcode search; an empty table gets the message
    // and, without a hand-over filter, a first new article.
    if (rs && rs->recordCount() > 0) {
        m_text2->setFocus();
        return;
    }
    m_ctx.messages->inform(QStringLiteral("Ningun record encontrado!"));
    // A first article already being typed is kept when the user comes back to the window.
    if (m_ctx.Sql_articoli.isEmpty() && !m_data->isAdding()) newArticle();
    m_fields[1]->setFocus();
}

void FrmArticoli::reposition()
{
    setBusy(false);
    Recordset *rs = m_data->recordset();
    // Supplier lookup runs only for a stored row shown; a row being added keeps what the user
    // typed into Text3.
    if (rs && m_data->hasCurrent() && !m_data->isAdding() && m_suppliers) {
        try {
            const double codFor = Regional::toNumber(Null_a_default(rs->field(QStringLiteral("cod_for")), 1));
            m_suppliers->findFirst(QStringLiteral("cod_for=") + Regional::numberText(codFor));
            // A supplier code that fornitori does not hold is shown as no supplier, and field 14
            // is set to 0.
            if (m_suppliers->noMatch()) {
                m_text3->clear();
                m_fields[14]->setText(QStringLiteral("0"));
            } else {
                m_text3->setText(Null_a_default(m_suppliers->field(QStringLiteral("nome")), 0).toString());
            }
        } catch (const DbError &e) {
            databaseError(e.text());
        }
    }
    // What the change events of the code and the offer do when a row is shown.
    selectRate(Regional::leadingReading(m_fields[12]->text()));
    offerToggled();
    // Only a price text that reads as a number is reformatted; the rest stay as stored.
    for (int index : {3, 13, 15, 16}) reformat(m_fields[index], kMask2);
}

void FrmArticoli::validate(int action)
{
    switch (action) {
    case DataControl::MoveFirst: case DataControl::MovePrevious:
    case DataControl::MoveNext: case DataControl::MoveLast:
        // A move re-enables Delete and stock loading, which newArticle turned off for the unstored
        // row.
        m_cmdDelete->setEnabled(true);
        m_text1->setEnabled(true);
        m_command1->setEnabled(true);
        break;
    case DataControl::Bookmark:
        try {
            // The bookmark action links the shown supplier code to the shown article code through
            // Aggiorna_fornitori.
            Aggiorna_fornitori(m_ctx.db(), m_fields[14]->text(), m_fields[0]->text());
        } catch (const DbError &e) {
            databaseError(e.text());
        }
        break;
    default:
        break;
    }
    // Every action sets the wait cursor; reposition, an error or deleteArticle clears it.
    setBusy(true);
}

void FrmArticoli::save()
{
    QLineEdit *net = m_fields[6];
    // The bound fields are put in their stored form before saveBound: field 6 as a plain
    // two-decimal number, empty quantity and forecast as 0, no supplier name as code 0.
    net->setText(Regional::formatMask(Regional::leadingReading(net->text()), QStringLiteral("##########0.00")));
    for (int index : {10, 19})
        if (m_fields[index]->text().isEmpty()) m_fields[index]->setText(QStringLiteral("0"));
    if (m_text3->text().isEmpty()) m_fields[14]->setText(QStringLiteral("0"));
    // Without a selected rate (a code the list does not hold) the stored code stays.
    if (m_combo1->currentIndex() >= 0)
        m_fields[12]->setText(Regional::numberText(m_combo1->currentData().toDouble()));

    Recordset *rs = m_data->recordset();
    if (!rs) return;
    try {
        // Read before saveBound, so a save that wrote shows lastModified and one that wrote
        // nothing stays on the current bookmark.
        const bool writes = m_data->isDirty();
        m_data->saveBound();
        QVariant target;
        if (writes) target = rs->lastModified();
        else if (m_data->hasCurrent()) target = rs->bookmark();
        if (target.isValid()) m_data->moveTo(target);
    } catch (const DbError &e) {
        databaseError(e.text());
    }
}

void FrmArticoli::newArticle()
{
    Recordset *rs = m_data->recordset();
    if (!rs) return;
    // While the new row is unstored, Delete and stock loading are off, as loadStock needs a stored
    // row; a later move's validate turns them on again.
    if (!m_data->addNew()) return;   // the typing on show could not be stored: it stays
    m_suppliersOfNewRow.clear();
    m_cmdDelete->setEnabled(false);
    m_text1->setEnabled(false);
    m_command1->setEnabled(false);
    if (m_combo1->count() > 0) m_combo1->setCurrentIndex(0);
    m_fields[0]->setText(Regional::numberText(Prossimo_codice(m_ctx.db(), QStringLiteral("magazzino"), QStringLiteral("cod_art"))));
    // The rate code follows the first item of the list, the same one selected just above; an empty
    // list leaves it empty.
    m_fields[12]->setText(m_combo1->count() > 0 ? QString::number(m_combo1->itemData(0).toLongLong()) : QString());
    m_fields[10]->setText(QStringLiteral("0"));
    m_fields[9]->setText(QString::number(m_ctx.Sottoscorta_default));
    // The supplier of the row shown before is not the new article's.
    m_text3->clear();
    offerToggled();
    m_fields[1]->setFocus();
    m_fields[14]->setText(QStringLiteral("0"));
}

void FrmArticoli::deleteArticle()
{
    Recordset *rs = m_data->recordset();
    if (!rs || m_data->isAdding()) return;
    QString name;
    try {
        name = Null_a_default(rs->field(QStringLiteral("nome")), 0).toString();
    } catch (const DbError &) {
    }
    if (!Conferma_eliminazione(*m_ctx.messages, name)) return;
    const QString quantity = m_fields[10]->text();
    // Only a quantity other than empty or the text "0" asks the second question.
    if (!quantity.isEmpty() && quantity != QLatin1String("0")) {
        if (!m_ctx.messages->ask(twoLines(QStringLiteral("Esta presente una cantidad en el almacen."),
                                          QStringLiteral("Eliminar?"))))
            return;
    }
    // Each step goes on whatever the one before did.
    try { rs->deleteRecord(); } catch (const DbError &) {}
    try { rs->moveNext(); } catch (const DbError &) {}
    // The move to the last row is skipped when the table is now empty.
    try { if (rs->eof() && rs->recordCount() > 0) rs->moveLast(); } catch (const DbError &) {}
    try { rs->refreshRow(); m_data->loadBound(); } catch (const DbError &) {}
    reposition();
    setBusy(false);
}

void FrmArticoli::searchBarcode()
{
    const QString code = m_text2->text();
    if (code.isEmpty()) return;
    Recordset *rs = m_data->recordset();
    if (!rs) return;
    bool found = false;
    try {
        // Like every action of the browser, edited fields are written back first.
        m_data->saveBound();
        // The barcode is searched in the whole record source, quoted as text; a found row is read
        // again and shown with its supplier and rate.
        rs->findFirst(QStringLiteral("codbar=") + dialect::quoted(code));
        found = !rs->noMatch();
        if (found) {
            rs->refreshRow();
            m_data->loadBound();
            reposition();
        }
    } catch (const DbError &e) {
        databaseError(e.text());
        return;
    }
    if (!found) {
        // Declining the new article clears the search and keeps the focus there; accepting opens a
        // new row already holding the barcode.
        if (!m_ctx.messages->ask(twoLines(QStringLiteral("Articulo no existiente."), QStringLiteral("Introducirlo ahora?")),
                                 QStringLiteral("Listino Articoli"))) {
            m_text2->clear();
            m_text2->setFocus();
            return;
        }
        newArticle();
        m_fields[7]->setText(code);
    }
    m_text2->clear();
    m_fields[1]->setFocus();
}

void FrmArticoli::loadStock()
{
    Recordset *rs = m_data->recordset();
    if (!rs || !m_data->hasCurrent() || m_data->isAdding()) return;
    // Example: "5" adds five units; "-5" takes five away, as the button's tooltip says.
    const double quantity = Regional::leadingReading(m_text1->text());
    try {
        double safety = 0;
        {
            auto conf = m_ctx.db().openRecordset(QStringLiteral("select * from generale where cod_gen=1"), dbOpenSnapshot);
            // The safety stock for a row that has to be created comes from the generale row of
            // code 1; without that row it is 0.
            if (!conf->eof()) safety = safetyStockDefault(conf->field(QStringLiteral("sottoscrta")));
        }
        const double code = Regional::toNumber(Null_a_default(rs->field(QStringLiteral("cod_art")), 1));
        // Only the article's own row is read: the same row the whole table's search finds.
        auto own = m_ctx.db().openRecordset(QStringLiteral("select * from magazzino where cod_art=")
                                                + Regional::numberText(code), dbOpenDynaset);
        own->findFirst(QStringLiteral("cod_art=") + Regional::numberText(code));
        // When the article's row is not found a new one is created from the shown row's columns
        // with the loaded quantity; otherwise addToStock adds the quantity to the stored one.
        if (own->noMatch()) {
            own->addNew();
            for (const char *column : {"cod_art", "nome", "descrizione", "prezzo_vendita", "prezzo_acquisto", "aliquota"})
                own->setField(QString::fromLatin1(column), rs->field(QString::fromLatin1(column)));
            own->setField(QStringLiteral("giacenza"), quantity);
            own->setField(QStringLiteral("sottoscorta"), safety);
            own->update();
        } else {
            addToStock(m_ctx.db(), code, quantity);
        }
        own->close();
    } catch (const DbError &e) {
        databaseError(e.text());
        return;
    }
    // One row back and forth shows the new quantity; on the first row forth and back, so that
    // the same row is shown again.
    if (rs->absolutePosition() == 0) {
        m_data->moveNext();
        m_data->movePrevious();
    } else {
        m_data->movePrevious();
        m_data->moveNext();
    }
    m_text1->clear();
}

void FrmArticoli::printLabel()
{
    const QString code = m_fields[7]->text();
    // Barcodes of fewer than four characters are refused, the same limit leave enforces on field
    // 7.
    if (code.size() < 4) {
        m_ctx.messages->inform(twoLines(QStringLiteral("Introducir codigo de barra"), QStringLiteral("para imprentar etiqueta!")));
        return;
    }
    // The trimmed barcode is handed over through the context before fr_barcode is opened.
    m_ctx.Barcode_etichetta = code.trimmed();
    if (m_ctx.windows) m_ctx.windows->open(QStringLiteral("fr_barcode"));
}

void FrmArticoli::supplierLeft()
{
    // Example: a 60-character name is cut to its first 50 before any search or insert.
    if (m_text3->text().size() > 50) m_text3->setText(m_text3->text().left(50));
    const QString text = m_text3->text();
    // An empty box means no supplier (a search for "" would take the first one).
    if (text.trimmed().isEmpty()) {
        m_fields[14]->setText(QStringLiteral("0"));
        return;
    }
    try {
        bool found = false;
        if (m_suppliers) {
            // The search takes the first supplier whose name begins with the typed text, e.g. "Ro"
            // finds the first name starting with "Ro".
            m_suppliers->findFirst(QStringLiteral("nome like ") + dialect::quoted(prefixPattern(text)));
            found = !m_suppliers->noMatch();
        }
        if (found) {
            m_fields[14]->setText(Regional::numberText(Regional::toNumber(m_suppliers->field(QStringLiteral("cod_for")))));
        } else if (text.size() < 2) {
            m_fields[14]->setText(QStringLiteral("0"));
            return;
        } else {
            // The code is taken with the insert, so that two PCs adding a supplier get two codes.
            const qint64 code = insertNumbered(m_ctx.db(), QStringLiteral("fornitori"), QStringLiteral("cod_for"), 0, [&](qint64 c) {
                m_ctx.db().execute(QStringLiteral("insert into fornitori (cod_for, nome) values(") + Regional::numberText(double(c))
                                   + QStringLiteral(", ") + dialect::quoted(text.trimmed()) + QStringLiteral(")"));
            });
            m_fields[14]->setText(Regional::numberText(double(code)));
            // The snapshot is opened again so the supplier just added is found on the next search.
            openSuppliers();
        }
        Aggiorna_fornitori(m_ctx.db(), m_fields[14]->text(), m_fields[0]->text());
        // Supplier codes linked while the article is still new are remembered, so codeMoved can
        // move them to the stored article code.
        if (const auto f = Regional::valueReading(m_fields[14]->text()); f && m_data->isAdding())
            m_suppliersOfNewRow << qint64(*f);
    } catch (const DbError &e) {
        databaseError(e.text());
    }
}

void FrmArticoli::leave(QWidget *control)
{
    const auto V = [](QLineEdit *e) { return valueOrZero(e->text()); };
    const auto cut = [](QLineEdit *e, int n) { if (e->text().size() > n) e->setText(e->text().left(n)); };

    if (control == m_text3) { supplierLeft(); return; }
    if (control == m_combo1) {
        if (const auto r = selectedRate()) {
            // Leaving the rate list derives both net values from the VAT-inclusive prices with the
            // selected rate, then saves the row.
            if (const auto v = V(m_fields[16]))
                m_fields[2]->setText(Regional::formatMask(Scorporo_iva(*v, *r), QStringLiteral("##############0.00")));
            if (const auto v = V(m_fields[15])) {
                // The P.ts price is first rounded to two decimals by formatting and reading it
                // back, and that rounded value is the one passed on.
                const auto cents = Regional::valueReading(Regional::formatMask(*v, QStringLiteral("############0.00")));
                m_fields[6]->setText(Regional::formatMask(Scorporo_iva(cents.value_or(0), *r), QStringLiteral("################0.00")));
            }
        }
        save();
        return;
    }
    const int index = m_indexOf.value(qobject_cast<QLineEdit *>(control), -1);
    switch (index) {
    case 1: cut(m_fields[1], 20); break;
    case 5: case 17: case 18: cut(m_fields[index], 50); break;
    case 7:
        cut(m_fields[7], 20);
        // Leaving a barcode of three characters or fewer brings the focus back; an empty barcode
        // counts as too short as well.
        if (m_fields[7]->text().size() <= 3) {
            m_ctx.messages->inform(twoLines(QStringLiteral("Introducir codigo de barra"), QStringLiteral("de almenos 4 numeros!")));
            m_fields[7]->setFocus();
            // Once more after the window is active again: closing a message box gives the
            // focus back to the control that was taking it.
            QTimer::singleShot(0, m_fields[7], [e = m_fields[7]] { e->setFocus(); });
        }
        break;
    case 19: {
        const auto planned = V(m_fields[19]);
        const auto stock = V(m_fields[10]);
        // Example: a forecast of 30 with 12 in stock gives 18 in field 20; either one not reading
        // as a number leaves field 20 alone.
        if (planned && stock) m_fields[20]->setText(Regional::numberText(*planned - *stock));
        break;
    }
    case 3:
        // A rate of change of 0 skips the conversion, so no division by zero takes place.
        if (m_ctx.Cambio_euro != 0)
            m_fields[13]->setText(Regional::formatMask(wholeReading(m_fields[3]->text()) / m_ctx.Cambio_euro, kMaskEuro));
        break;
    case 13: reformat(m_fields[13], kMask2); break;
    case 15:
        if (m_ctx.Cambio_euro != 0)
            m_fields[16]->setText(Regional::formatMask(wholeReading(m_fields[15]->text()) / m_ctx.Cambio_euro, kMaskEuro));
        // The net value is derived only when the price reads as a number and a rate is selected.
        if (const auto v = V(m_fields[15]); v && selectedRate())
            m_fields[6]->setText(Regional::formatMask(Scorporo_iva(*v, *selectedRate()), QStringLiteral("#############0.00")));
        break;
    case 16:
        if (const auto v = V(m_fields[16]); v && selectedRate())
            m_fields[2]->setText(Regional::formatMask(Scorporo_iva(*v, *selectedRate()), QStringLiteral("#############0.00")));
        reformat(m_fields[16], kMask2);
        break;
    default: break;
    }
}

void FrmArticoli::enterPressed(QWidget *control)
{
    auto go = [](QWidget *w) { w->setFocus(); };
    if (control == m_text2) { searchBarcode(); return; }
    if (control == m_text3) { go(m_fields[7]); return; }
    if (control == m_combo1) { go(m_fields[11]); return; }
    const int index = m_indexOf.value(qobject_cast<QLineEdit *>(control), -1);
    switch (index) {
    case 1: go(m_fields[5]); break;
    case 5: go(m_text3); break;
    // With the euro layout the P.ts fields are hidden, so Enter goes straight to the euro box.
    case 7: go(m_fields[3]->isHidden() ? m_fields[13] : m_fields[3]); break;
    case 3: go(m_fields[13]); break;
    case 13: go(m_fields[15]->isHidden() ? m_fields[16] : m_fields[15]); break;
    case 15: go(m_fields[16]); break;
    case 16: go(m_combo1); break;
    case 11: go(m_fields[10]); break;
    case 10: go(m_fields[9]); break;
    case 9: go(m_fields[8]); break;
    case 8: go(m_fields[19]); break;
    // Enter in the forecast saves the row and starts the chain again at the article name.
    case 19: save(); go(m_fields[1]); break;
    case 4: case 18: go(m_fields[1]); break;
    case 17: go(m_fields[18]); break;
    default: break;
    }
}

bool FrmArticoli::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *k = static_cast<QKeyEvent *>(event);
        // Text1 is excluded, so Enter there goes on to the window's own handling instead of the
        // chain.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && w != m_text1) {
            enterPressed(w);
            return true;
        }
        break;
    }
    case QEvent::FocusOut: {
        // Leaving means the focus went to another control of the window: not a message box,
        // another window (a click into it included) or the list's own drop-down.
        if (!m_closing && isVisible() && uikit::leavesWithinWindow(event, this))
            leave(w);
        break;
    }
    case QEvent::FocusIn:
        if (auto *e = qobject_cast<QLineEdit *>(w); e && (e == m_text3 || m_indexOf.contains(e)))
            QTimer::singleShot(0, e, [e] { e->selectAll(); });
        break;
    case QEvent::MouseButtonRelease:
        // Any filtered line edit, the search and load boxes included, selects all on a click.
        if (auto *e = qobject_cast<QLineEdit *>(w)) e->selectAll();
        break;
    default:
        break;
    }
    return ChildWindow::eventFilter(watched, event);
}

bool FrmArticoli::unloadWork()
{
    m_closing = true;
    // What was typed into a shown row is written, as on any action of the browser; a new row
    // is appended only when it got a name or a barcode.
    if (m_data->recordset() && (!m_data->isAdding() || !m_fields[1]->text().isEmpty() || !m_fields[7]->text().isEmpty())) {
        try {
            m_data->saveBound();
        } catch (const DbError &e) {
            databaseError(e.text());
        }
    }
    // Clearing the filter makes the next window open on the whole magazzino table; the supplier
    // snapshot is released with it.
    m_ctx.Sql_articoli.clear();
    m_suppliers.reset();
    setBusy(false);
    return true;
}

} // namespace mercalo::masterdata
