/*
 * Edits the euro changeover date, the rate and two switches, and runs the re-computation that a
 * new rate starts. The constructor builds the widgets, places the window small and low, and starts
 * a 40 ms timer whose ticks walk the coin and note pictures across a blue band. Each activation
 * refills the boxes from the context and then animates the frame up, left and larger, pumping
 * events between steps. OK checks both boxes, stores the statement and the rates through
 * beginEuroPass, and then runs finishEuroPass with a progress bar. Three flags shared by these
 * paths (busy, animating, closing) keep the pumped events from resetting boxes, closing the window
 * or animating a window that is going away.
 */
#include "settings/ui/FrmEuro.h"

#include "settings/Euro.h"
#include "uikit/TextBoxes.h"
#include "settings/ui/EuroPicture.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "uikit/Twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace mercalo::settings {

using uikit::px;
using uikit::pxRect;
using uikit::twips;

namespace {
// Each picture is a 420-twip square; the band is 60 twips taller to leave a 30-twip margin above
// and below.
constexpr int pictureSize = 420;     // twips
constexpr int bandTop = 120;
// The x where the coin turns into the note: 4320 twips in 50-twip steps is 87 ticks, about 3.5 s
// at 40 ms per tick.
constexpr int rightmost = 4320;
} // namespace

FrmEuro::FrmEuro(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frm_euro"), parent)
{
    setWindowTitle(QStringLiteral("Pesetas y Euro"));
    setHelpLine(QStringLiteral("Aqui tu puedes introducir fecha y valor para Euro."));
    setShrinksOnClose(true);
    // Only a starting value; activated() takes the rate again each time the window becomes active.
    m_oldRate = ctx.Cambio_euro;

    m_band = new QWidget(this);
    m_band->setObjectName(QStringLiteral("Picture3"));
    m_band->setGeometry(pxRect(0, bandTop, 4740, pictureSize + 60));
    m_band->setAutoFillBackground(true);
    QPalette bandPal = m_band->palette();
    bandPal.setColor(QPalette::Window, QColor(0, 51, 153));
    m_band->setPalette(bandPal);
    m_pic1 = new EuroPicture(EuroPicture::Coin, m_band);
    m_pic1->setObjectName(QStringLiteral("Picture1"));
    m_pic2 = new EuroPicture(EuroPicture::Note, m_band);
    m_pic2->setObjectName(QStringLiteral("Picture2"));
    // Only one picture shows at a time; tick() swaps them at each end of the walk.
    m_pic2->hide();
    placePictures();

    auto label = [this](const QString &text, const QString &name, const QRect &r) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    label(QStringLiteral("Fecha Moneda Unica:"), QStringLiteral("Label1"), pxRect(240, 915, 2040, 255));
    m_date = new QLineEdit(this);
    m_date->setObjectName(QStringLiteral("Text1"));
    m_date->setGeometry(pxRect(2400, 870, 1560, 330));
    label(QStringLiteral("Valor Euro:"), QStringLiteral("Label2"), pxRect(240, 1425, 2040, 255));
    m_rate = new QLineEdit(this);
    m_rate->setObjectName(QStringLiteral("Text2"));
    m_rate->setToolTip(QStringLiteral("Impostar valor Euro"));
    m_rate->setGeometry(pxRect(2400, 1380, 1560, 330));
    // Both boxes pass their keys and focus changes through eventFilter below.
    for (QLineEdit *box : {m_date, m_rate}) {
        box->installEventFilter(this);
        uikit::selectAllOnClick(box);
    }

    m_usaEuro = new QCheckBox(QStringLiteral("Usa Euro desde ahora"), this);
    m_usaEuro->setObjectName(QStringLiteral("Check1"));
    m_usaEuro->setGeometry(pxRect(240, 1980, 4200, 315));
    m_ticket = new QCheckBox(QStringLiteral("Usa Euro en ticket"), this);
    m_ticket->setObjectName(QStringLiteral("Check2"));
    m_ticket->setGeometry(pxRect(240, 2400, 4200, 315));

    m_waiting = label(QStringLiteral("Esperar, operacion en curso......"), QStringLiteral("Label3"), pxRect(240, 2880, 4200, 255));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setGeometry(pxRect(240, 3180, 4200, 300));
    m_progress->setTextVisible(false);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(pxRect(480, 3840, 1560, 480));
    m_anula = new QPushButton(QStringLiteral("&Anula"), this);
    m_anula->setObjectName(QStringLiteral("Command2"));
    m_anula->setGeometry(pxRect(2520, 3840, 1560, 480));

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(40);

    // clicked fires only on a user click, not on setChecked, so activated() calls applyEnabling
    // itself after setting the box.
    connect(m_usaEuro, &QCheckBox::clicked, this, [this] { applyEnabling(); });
    // textEdited fires only for typing, so the setText inside dateEdited does not call it again.
    connect(m_date, &QLineEdit::textEdited, this, [this](const QString &t) { dateEdited(t); });
    connect(m_ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(m_anula, &QPushButton::clicked, this, [this] { anula(); });
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });

    setTabOrder(m_date, m_rate);
    setTabOrder(m_rate, m_usaEuro);
    setTabOrder(m_usaEuro, m_ticket);
    setTabOrder(m_ticket, m_ok);
    setTabOrder(m_ok, m_anula);

    // Load: nothing of the work shows yet; a small window low in the middle of the screen.
    m_progress->hide();
    m_waiting->hide();
    placeForLoad();
    // The pictures walk from construction on, even while the work runs, because the pass pumps
    // events.
    m_timer->start();
}

// 800 x 100 twips, low in the middle of the screen (inside the main window: of its client area).
void FrmEuro::placeForLoad()
{
    // Inside a multi-document area the sub-window, not this widget, is what must move and resize.
    QWidget *f = frame();
    const QSize screen = screenSize();
    // Clears any minimum size so the small 800 x 100 twip load size is accepted.
    f->setMinimumSize(0, 0);
    f->resize(px(800), px(100));
    f->move(placeIn(screen, f->size()));
}

QPoint FrmEuro::placeIn(const QSize &area, const QSize &) const
{
    // x is half the area's width less 400 twips, which centres an 800-twip window; y is 500 twips
    // above the bottom. An area of 12000 x 9000 twips gives 5600, 8500 twips.
    return QPoint(px(twips(area.width()) / 2 - 400), px(twips(area.height()) - 500));
}

QWidget *FrmEuro::frame()
{
    QWidget *p = parentWidget();
    return p && p->inherits("QMdiSubWindow") ? p : this;
}

// The area the window lives in: the main window's client area, or the screen.
QSize FrmEuro::screenSize()
{
    // The frame's parent is the area the frame moves in; without one the free screen area counts,
    // and 1024 x 768 if not even a screen is known.
    if (QWidget *outer = frame()->parentWidget()) return outer->size();
    if (QScreen *s = screen()) return s->availableGeometry().size();
    return QSize(1024, 768);
}

void FrmEuro::activated()
{
    ChildWindow::activated();
    // The work in progress lets events run: an activation then must not reset the boxes.
    if (m_busy || m_animating) return;
    // Kept as the rate before any change, so beginEuroPass on OK gets the old and the new rate.
    m_oldRate = m_ctx.Cambio_euro;

    // A date that parses is shown in the regional form; one that does not is shown as stored.
    const auto d = Regional::parseDate(m_ctx.Data_euro_testo);
    m_date->setText(d ? Regional::formatDate(*d) : m_ctx.Data_euro_testo);
    QString rate = Regional::numberText(m_ctx.Cambio_euro);
    m_rate->setText(Cambia_separatore(rate, 1));
    if (m_date->isEnabled()) {
        m_date->setFocus(Qt::OtherFocusReason);
        m_date->selectAll();
    }
    m_usaEuro->setChecked(m_ctx.Usa_euro);
    m_ticket->setChecked(m_ctx.Euro_in_cassa);
    applyEnabling();

    // Opening animation: up to the middle, left to the middle, then grown to full size.
    // The loops follow the values they set, so a window system that refuses a size still ends them.
    m_animating = true;
    // The first activation places the window again, now on the frame it really has.
    if (!m_placed) {
        // Only now does the window know the frame the main window gave it.
        placeForLoad();
        m_placed = true;
    }
    QWidget *f = frame();
    const QSize screen = screenSize();
    const int sw = twips(screen.width()), sh = twips(screen.height());
    // Steps are 1/50 of the area, so with a 9000-twip high area each upward step is 180 twips; the
    // sideways step is a fifth of its own fiftieth.
    const int stepY = int(std::lround(sh / 50.0)), stepX = int(std::lround(sw / 50.0));
    int top = twips(f->y()), left = twips(f->x());
    int height = twips(f->height()), width = twips(f->width());
    // The frame and this window can be destroyed while events are pumped; these pointers become
    // null then.
    QPointer<QWidget> guard(f);
    // A close meanwhile (its own shrink runs) ends the animation.
    QPointer<FrmEuro> self(this);
    auto yield = [&] {
        QCoreApplication::processEvents();
        return !guard.isNull() && !self.isNull() && !m_closing;
    };
    // Target top is half the height less 1762 twips. The step test ends the loop at once when the
    // area is too small to give a step; otherwise the loop would never finish.
    while (top > sh / 2 - 1762 && stepY > 0) {
        top -= stepY;
        f->move(f->x(), px(top));
        if (!yield()) return;
    }
    // Needs a horizontal step of at least 5 twips, since a fifth of a smaller one is zero.
    while (left > sw / 2 - 2385 && stepX / 5 > 0) {
        left -= stepX / 5;
        f->move(px(left), f->y());
        if (!yield()) return;
    }
    // Grows by 200 twips per step until at least 5175 high and 4740 wide, so it can overshoot:
    // from 100 high it takes 26 steps and ends at 5300.
    while (height < 5175 || width < 4740) {
        if (height < 5175) height += 200;
        if (width < 4740) width += 200;
        f->resize(px(width), px(height));
        if (!yield()) return;
    }
    // Reached only if no close came during the animation.
    m_animating = false;
}

void FrmEuro::applyEnabling()
{
    // Ticking "Usa Euro desde ahora" locks the date and the ticket switch.
    const bool free = !m_usaEuro->isChecked();
    m_date->setEnabled(free);
    m_ticket->setEnabled(free);
}

void FrmEuro::dateEdited(const QString &text)
{
    // Types the slashes: "12" becomes "12/", "12/05" becomes "12/05/". A full ten-character date
    // moves on to the rate.
    if (text.size() == 2 || text.size() == 5) {
        m_date->setText(text + QLatin1Char('/'));
        m_date->setCursorPosition(int(m_date->text().size()));
    } else if (text.size() == 10) {
        m_rate->setFocus(Qt::TabFocusReason);
    }
}

bool FrmEuro::leavingWithinWindow(QEvent *event) const
{
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    // Focus lost to another window or to a popup is not a leave; only focus moving to a widget
    // inside this window is.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    const QWidget *next = QApplication::focusWidget();
    return next && isAncestorOf(next);
}

bool FrmEuro::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_date) {
            if (enter) {
                m_rate->setFocus(Qt::TabFocusReason);
                // Consumed, so Enter in the date only moves to the rate.
                return true;
            }
            if (key->key() == Qt::Key_Backspace) {
                // After an automatic slash the Backspace takes the whole two-digit group.
                const int n = int(m_date->text().size());
                // Cut to one character before the group, not consumed here, so the key itself then
                // removes the last digit: "12/05/" becomes "12/0", then "12/".
                if (n == 3 || n == 6) {
                    m_date->setText(m_date->text().left(n == 3 ? 1 : 4));
                    m_date->setCursorPosition(int(m_date->text().size()));
                }
            }
        } else if (watched == m_rate && enter) {
            // Enter in the rate goes back to the date only while the date is enabled; it is
            // consumed either way.
            if (m_date->isEnabled()) m_date->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && (watched == m_date || watched == m_rate)) {
        // Selecting all on entry lets the first keystroke replace the old value.
        static_cast<QLineEdit *>(watched)->selectAll();
    } else if (event->type() == QEvent::FocusOut && !m_busy && leavingWithinWindow(event)) {
        if (watched == m_date) {
            // An empty date may be left for now, and OK refuses it later.
            if (!m_date->text().isEmpty() && !Data_valida(m_date->text())) {
                m_ctx.messages->inform(QStringLiteral("Fecha no valida!"));
                // Deferred to the next event-loop turn, so the focus given back is not lost to the
                // focus change still under way. With m_date as context, the call is dropped if the
                // box is gone.
                QTimer::singleShot(0, m_date, [d = m_date] {
                    d->setFocus(Qt::OtherFocusReason);
                    d->selectAll();
                });
            }
        } else if (watched == m_rate) {
            // A readable rate is shown with thousands groups and two decimals; unreadable text is
            // left for OK to refuse.
            if (const auto v = Regional::valueReading(m_rate->text()))
                m_rate->setText(Regional::formatMask(*v, QStringLiteral("###,###,###,##0.00")));
        }
    }
    return ChildWindow::eventFilter(watched, event);
}

void FrmEuro::refuse(const QString &text, QLineEdit *box)
{
    m_ctx.messages->inform(text);
    // The date box may be disabled by the "Usa Euro" switch; focus goes only to an enabled box.
    if (box->isEnabled()) {
        box->setFocus(Qt::OtherFocusReason);
        box->selectAll();
    }
}

void FrmEuro::ok()
{
    // A second OK reached through the events pumped by the pass does nothing.
    if (m_busy) return;
    // Both values go into the statement: without them nothing is stored.
    const QString dateText = m_date->text().trimmed();
    if (dateText.isEmpty() || !Data_valida(dateText)) {
        refuse(QStringLiteral("Fecha no valida!"), m_date);
        return;
    }
    const auto typedRate = readRate(m_rate->text());
    if (!typedRate) {
        refuse(QStringLiteral("Valor Euro no valido!"), m_rate);
        return;
    }

    m_waiting->show();
    const EuroSwitches switches = chooseSwitches(m_usaEuro->isChecked(), m_ticket->isChecked());
    // The rate and the beginning of the pass are stored together: a stop from here on is
    // finished by the next start.
    try {
        // The old rate from the last activation and the new stored rate go with the statement.
        beginEuroPass(m_ctx.db(), euroUpdateStatement(dateText, *typedRate, switches), m_oldRate, storedRate(*typedRate));
    } catch (const DbError &e) {
        m_waiting->hide();
        m_ctx.messages->inform(e.text());
        return;
    }
    // The context takes the new values only after the pass has begun without error.
    m_ctx.Usa_euro = switches.usaEuro;
    m_ctx.Euro_in_cassa = switches.regEuro;
    // Stored in the same regional form that the next activation shows.
    m_ctx.Data_euro_testo = Regional::formatDate(*Regional::parseDate(dateText));
    m_ctx.Cambio_euro = storedRate(*typedRate);

    // The pass lets events run (register ticks included): the window stays, unclosable, until done.
    m_busy = true;
    // Both buttons are off for the whole pass; anula() and unloadWork() also refuse while busy.
    m_ok->setEnabled(false);
    m_anula->setEnabled(false);
    m_progress->setMinimum(0);
    m_progress->setValue(0);
    m_progress->show();
    QPointer<FrmEuro> self(this);
    YieldPolicy policy;
    // Without a value set by setRowsPerPause, the policy keeps its own batch size.
    if (m_rowsPerPause > 0) policy.rows = m_rowsPerPause;
    finishEuroPass(
        m_ctx.db(), [this](int total) { m_progress->setMaximum(qMax(total, 1)); },
        [this](int done) {
            m_progress->setValue(done);
            // Pumps events so the bar repaints and the pictures and other timers keep running
            // during the pass.
            QCoreApplication::processEvents();
        },
        policy);
    // If the window was destroyed during the pumped events, none of its members may be touched.
    if (!self) return;
    m_busy = false;
    m_waiting->hide();
    m_ctx.messages->inform(QStringLiteral("Operacion terminada con exito!"));
    close();
}

void FrmEuro::anula()
{
    if (!m_busy) close();
}

// A close during the pass is refused. Otherwise m_closing stops a running opening animation at its
// next step, and the picture timer stops.
bool FrmEuro::unloadWork()
{
    if (m_busy) return false;
    m_closing = true;
    m_timer->stop();
    return true;
}

void FrmEuro::tick()
{
    // The coin moves right 50 twips per tick. At the right end the note takes its place there, and
    // it moves left back to 0, where the coin shows again at 0.
    if (m_firstMoving) {
        m_pic1Left += 50;
        if (m_pic1Left >= rightmost) {
            m_pic2Left = rightmost;
            m_pic2->show();
            m_pic1->hide();
            m_pic1Left = 0;
            m_firstMoving = false;
        }
    } else {
        m_pic2Left -= 50;
        if (m_pic2Left <= 0) {
            m_pic1->show();
            m_pic2->hide();
            m_pic2Left = rightmost;
            m_firstMoving = true;
        }
    }
    // Both pictures are placed again each tick, the hidden one included.
    placePictures();
}

void FrmEuro::placePictures()
{
    // 30 twips down inside the band, the margin its height leaves.
    m_pic1->setGeometry(pxRect(m_pic1Left, 30, pictureSize, pictureSize));
    m_pic2->setGeometry(pxRect(m_pic2Left, 30, pictureSize, pictureSize));
}

} // namespace mercalo::settings
