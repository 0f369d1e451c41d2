/*
 * Edits the shop's name, tax code, address, town and telephone in a fixed-size window that loads
 * the stored details at construction. Enter moves through the five boxes in a ring. In the
 * multi-line name box, Ctrl+Enter adds a line instead. OK builds one update statement from all
 * five boxes, runs it, and closes only if it succeeds, so a database error keeps the typing on
 * screen.
 */
#include "settings/ui/FrmRagione.h"

#include "settings/Company.h"
#include "uikit/TextBoxes.h"
#include "uikit/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace mercalo::settings {

using uikit::pxRect;

FrmRagione::FrmRagione(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frmragione"), parent)
{
    setWindowTitle(QStringLiteral("Razon Social"));
    setHelpLine(QStringLiteral("Aqui tu puedes introducir tu nombre y direccion para las imprentas."));
    setShrinksOnClose(true);
    // The fixed frame and fixed size keep the layout, which is set in absolute twip positions.
    setFrameKind(Frame::Fixed);
    setFixedSize(uikit::pxSize(3945, 4515));
    move(0, 0);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xC0));   // &H00C0FFFF&
    setPalette(pal);

    auto label = [this](const QString &text, const QString &name, int top) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(pxRect(120, top, 3600, 255));
    };
    auto line = [this](const QString &name, int top) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(pxRect(120, top, 3600, 315));
        e->installEventFilter(this);
        uikit::selectAllOnClick(e);
        return e;
    };

    label(QStringLiteral("Nombre"), QStringLiteral("Label1"), 60);
    m_nome = new QPlainTextEdit(this);
    m_nome->setObjectName(QStringLiteral("Text1"));
    m_nome->setToolTip(QStringLiteral("CTRL+Enter"));
    m_nome->setGeometry(pxRect(120, 330, 3600, 735));
    // Tab leaves the name box instead of typing a tab character into it.
    m_nome->setTabChangesFocus(true);
    // The filter gets Enter before the box, so plain Enter moves on instead of adding a line.
    m_nome->installEventFilter(this);
    uikit::selectAllOnClick(m_nome);

    label(QStringLiteral("P. I.V.A. / Cod. Fiscal"), QStringLiteral("Label2"), 1140);
    m_codFisc = line(QStringLiteral("Text2"), 1410);
    label(QStringLiteral("Direccion:"), QStringLiteral("Label3"), 1800);
    m_indirizzo = line(QStringLiteral("Text3"), 2070);
    label(QStringLiteral("Ciudad:"), QStringLiteral("Label4"), 2460);
    m_citta = line(QStringLiteral("Text4"), 2730);
    label(QStringLiteral("Telefono / FAX"), QStringLiteral("Label5"), 3120);
    m_telfax = line(QStringLiteral("Text5"), 3390);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(pxRect(480, 3900, 1320, 420));
    m_anula = new QPushButton(QStringLiteral("&Anula"), this);
    m_anula->setObjectName(QStringLiteral("Command2"));
    m_anula->setGeometry(pxRect(2100, 3900, 1320, 420));
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_anula, &QPushButton::clicked, this, [this] { anula(); });

    setTabOrder(m_nome, m_codFisc);
    setTabOrder(m_codFisc, m_indirizzo);
    setTabOrder(m_indirizzo, m_citta);
    setTabOrder(m_citta, m_telfax);
    setTabOrder(m_telfax, m_ok);
    setTabOrder(m_ok, m_anula);

    // Filled once at construction; nothing reloads the boxes later.
    load();
}

void FrmRagione::load()
{
    try {
        const auto d = readCompany(m_ctx.db());
        // With no stored details the boxes stay empty.
        if (!d) return;
        // The box shows a stored line break (whatever its form) as a new line.
        QString nome = d->nome;
        nome.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_nome->setPlainText(nome);
        m_codFisc->setText(d->cod_fisc);
        m_indirizzo->setText(d->indirizzo);
        m_citta->setText(d->citta);
        m_telfax->setText(d->telfax);
    } catch (const DbError &) {
        // An unreadable row leaves the fields empty.
    }
}

QWidget *FrmRagione::nextAfter(QWidget *box) const
{
    // The ring is name, tax code, address, town, telephone, and back to the name; any other widget
    // also leads to the name.
    if (box == m_nome) return m_codFisc;
    if (box == m_codFisc) return m_indirizzo;
    if (box == m_indirizzo) return m_citta;
    if (box == m_citta) return m_telfax;
    return m_nome;
}

bool FrmRagione::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Ctrl+Enter counts only in the name box; in the one-line boxes it moves on like
            // Enter.
            if (watched == m_nome && (key->modifiers() & Qt::ControlModifier)) {
                m_nome->insertPlainText(QStringLiteral("\n"));   // Ctrl+Enter: a new line of the name
                return true;
            }
            QWidget *next = nextAfter(static_cast<QWidget *>(watched));
            next->setFocus(Qt::TabFocusReason);
            // Consumed, so the box never handles the Enter itself.
            return true;
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void FrmRagione::ok()
{
    CompanyDetails d;
    // The name keeps its new lines as the box gives them, "\n".
    d.nome = m_nome->toPlainText();
    d.cod_fisc = m_codFisc->text();
    d.indirizzo = m_indirizzo->text();
    d.citta = m_citta->text();
    d.telfax = m_telfax->text();
    try {
        m_ctx.db().execute(companyUpdateStatement(d));
    } catch (const DbError &e) {
        // Closing as if stored would lose the typing without a word: say so and stay.
        m_ctx.messages->inform(e.text());
        return;
    }
    close();
}

void FrmRagione::anula()
{
    close();
}

} // namespace mercalo::settings
