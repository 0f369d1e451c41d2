/*
 * Implements the VAT rate window, with the list of existing rates, a box to add a rate and a box
 * to change the selected one. The constructor lays out the widgets in twips through pxRect, wires
 * the signals, then fills the list with readRates. Each item shows a rate with "%" and keeps its
 * cod_aliquota in Qt::UserRole. Adding and changing write to aliquote and then renew the context's
 * VAT snapshot; a change also re-prices that code's articles through Ricalcola_prezzi. Database
 * errors are swallowed without a message.
 */
#include "masterdata/ui/FrmAliquote.h"

#include "masterdata/Listino.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "uikit/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace mercalo::masterdata {

using uikit::pxRect;

FrmAliquote::FrmAliquote(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frmaliquote"), parent)
{
    setWindowTitle(QStringLiteral("Impuesto"));
    setHelpLine(QStringLiteral("Aqui tu puedes introducir las aliquotas I.V.A.."), true);
    setShrinksOnClose(true);
    resize(uikit::pxSize(6120, 4080));
    move(0, 0);

    // Every label is 315 twips high; a caller can replace the geometry afterwards, as the question
    // label does.
    auto label = [this](const QString &text, const QString &name, int l, int t, int w, bool heading = false) {
        auto *lb = new QLabel(text, this);
        lb->setObjectName(name);
        lb->setGeometry(pxRect(l, t, w, 315));
        if (heading) {
            QFont f = lb->font();
            f.setBold(true);
            lb->setFont(f);
        }
        return lb;
    };
    auto edit = [this](const QString &name, int l, int t) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(pxRect(l, t, 780, 315));
        return e;
    };
    auto button = [this](const QString &text, const QString &name, const QString &tip, const QRect &r) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setGeometry(r);
        return b;
    };

    label(QStringLiteral("Aliquotas existentes"), QStringLiteral("Label1"), 120, 120, 2160);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    m_list1->setToolTip(QStringLiteral("Selezionar aliquota de modificar"));
    m_list1->setGeometry(pxRect(120, 480, 2160, 3420));

    label(QStringLiteral("Adjunta"), QStringLiteral("Label2"), 2520, 120, 3360, true);
    label(QStringLiteral("Nueva Aliquota"), QStringLiteral("Label3"), 2520, 495, 1740);
    m_text1 = edit(QStringLiteral("Text1"), 4320, 480);
    label(QStringLiteral("%"), QStringLiteral("Label4"), 5160, 495, 240);
    m_command1 = button(QStringLiteral("->"), QStringLiteral("Command1"), QStringLiteral("Introducir nueva aliquota"),
                        pxRect(5400, 450, 600, 375));

    label(QStringLiteral("Seleccionar"), QStringLiteral("Label5"), 2520, 1140, 3360, true);
    label(QStringLiteral("Aliquota modificar"), QStringLiteral("Label6"), 2520, 1515, 1740);
    m_text3 = edit(QStringLiteral("Text3"), 4320, 1500);
    m_text3->setReadOnly(true);
    label(QStringLiteral("%"), QStringLiteral("Label7"), 5160, 1515, 240);
    // Rates are never deleted: the button exists and stays hidden.
    m_command2 = button(QStringLiteral("<-"), QStringLiteral("Command2"), QStringLiteral("eliminar aliquota"),
                        pxRect(5400, 1470, 600, 375));
    m_command2->hide();
    // Two lines: the question is wider than the room left of its box.
    QLabel *question = label(QStringLiteral("Modificar con Aliquota?"), QStringLiteral("Label8"), 2520, 1935, 1740);
    question->setWordWrap(true);
    // This replaces the geometry label() gave: 105 twips higher (1830 instead of 1935) and 540
    // tall, so the wrapped text fits beside Text2.
    question->setGeometry(pxRect(2520, 1830, 1740, 540));
    m_text2 = edit(QStringLiteral("Text2"), 4320, 1920);
    label(QStringLiteral("%"), QStringLiteral("Label9"), 5160, 1935, 240);
    m_command3 = button(QStringLiteral("&Ok"), QStringLiteral("Command3"), QStringLiteral("Modifica aliquota seleccionada"),
                        pxRect(4320, 2400, 1200, 420));

    m_command4 = button(QStringLiteral("&Salida"), QStringLiteral("Command4"), QString(), pxRect(3720, 3420, 1800, 480));

    // Both signals are needed because clicking the item that is already current changes no row,
    // yet must refill Text3.
    connect(m_list1, &QListWidget::currentRowChanged, this, [this] { rateSelected(); });
    connect(m_list1, &QListWidget::itemClicked, this, [this] { rateSelected(); });
    connect(m_command1, &QPushButton::clicked, this, [this] { addRate(); });
    connect(m_command3, &QPushButton::clicked, this, [this] { changeRate(); });
    // The cursor is reset before closing so a busy cursor does not outlive the window.
    connect(m_command4, &QPushButton::clicked, this, [this] { unsetCursor(); close(); });

    // The list is filled only after every widget exists, since rateSelected may fire as items
    // arrive.
    readRates();
}

void FrmAliquote::readRates()
{
    try {
        auto rs = m_ctx.db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        const QString criterion = QStringLiteral("cod_aliquota>0");
        // Only rows with cod_aliquota above 0 are listed.
        for (rs->findFirst(criterion); !rs->noMatch(); rs->findNext(criterion)) {
            // The text is the formatted rate plus "%"; rateSelected chops that last character to
            // get the number back.
            auto *item = new QListWidgetItem(Regional::numberText(Regional::toNumber(rs->field(QStringLiteral("iva"))))
                                             + QLatin1Char('%'));
            // This code is what changeRate later reads back to address the row.
            item->setData(Qt::UserRole, rs->field(QStringLiteral("cod_aliquota")).toLongLong());
            m_list1->addItem(item);
        }
    } catch (const DbError &) {
        // Nothing but the two messages of the window is reported.
    }
}

void FrmAliquote::rateSelected()
{
    // With no current item, Text3 keeps its previous text.
    if (QListWidgetItem *item = m_list1->currentItem())
        m_text3->setText(item->text().chopped(1));
}

void FrmAliquote::addRate()
{
    const auto value = Regional::valueReading(m_text1->text());
    // Non-numbers and negatives are rejected, while 0 is accepted.
    if (!value || *value < 0) {
        m_ctx.messages->inform(QStringLiteral("Valor Errado!"));
        m_text1->setFocus();
        m_text1->selectAll();
        return;
    }
    if (!m_ctx.messages->ask(QStringLiteral("introducir nueva aliquota de ") + m_text1->text() + QStringLiteral("% ?")))
        return;
    qint64 code = 0;
    try {
        // The code is taken with the insert, so that two PCs adding a rate get two codes.
        code = insertNumbered(m_ctx.db(), QStringLiteral("aliquote"), QStringLiteral("cod_aliquota"), 0, [&](qint64 c) {
            m_ctx.db().execute(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (") + Regional::numberText(double(c))
                               + QStringLiteral(", ") + Regional::numberText(*value) + QStringLiteral(")"));
        });
    } catch (const DbError &) {
        return;   // the rate was not stored: it is not listed either
    }
    // The snapshot is renewed only after the insert succeeded.
    renewRatesInForce();
    // The item shows the text as typed, not the numberText form, until the list is read again.
    auto *item = new QListWidgetItem(m_text1->text() + QLatin1Char('%'));
    item->setData(Qt::UserRole, code);
    m_list1->addItem(item);
}

void FrmAliquote::renewRatesInForce()
{
    // The register link and the stock loads read the rates from the snapshot: a new or changed
    // rate applies from the next sale line, not from the next start.
    try {
        m_ctx.renewVatSnapshot();
    } catch (const DbError &) {
        // The rates could not be read again: the previous snapshot stays in force.
    }
}

void FrmAliquote::changeRate()
{
    const auto value = Regional::valueReading(m_text2->text());
    if (!value || *value < 0) {
        m_ctx.messages->inform(QStringLiteral("Valor Errado!"));
        m_text2->setFocus();
        m_text2->selectAll();
        return;
    }
    QListWidgetItem *item = m_list1->currentItem();
    // An item can stay current while deselected, so both conditions are required.
    if (!item || !item->isSelected()) {
        m_ctx.messages->inform(QStringLiteral("Seleccionar aliquota modificar!"));
        return;
    }
    if (!m_ctx.messages->ask(QStringLiteral("Aplaza aliquota da ") + item->text() + QStringLiteral(" a ") + m_text2->text()
                             + QStringLiteral("% ?")))
        return;
    // The code is read as a double because numberText and Ricalcola_prezzi take doubles.
    const double code = item->data(Qt::UserRole).toDouble();
    try {
        // Order matters: if this update throws, the list keeps its old text and nothing is
        // re-priced. If the re-pricing throws, the rate and the list are already changed. Example
        // of the re-pricing, rate 20 to 21: a price with VAT of 121 gives a net price of 121 / 121
        // * 100 = 100.
        m_ctx.db().execute(QStringLiteral("update aliquote set iva=") + Regional::numberText(*value)
                           + QStringLiteral(" where cod_aliquota=") + Regional::numberText(code));
        item->setText(m_text2->text() + QLatin1Char('%'));
        renewRatesInForce();
        Ricalcola_prezzi(m_ctx.db(), code, *value);
    } catch (const DbError &) {
        // Nothing but the two messages of the window is reported.
    }
}

} // namespace mercalo::masterdata
