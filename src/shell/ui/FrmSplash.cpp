/*
 * Shows a full-screen, frameless splash: a background image, centred labels and an animation area.
 * The animation is loaded from the shop folder's icone directory on the first show. A single-shot
 * timer or any key press calls end. end runs only once: it hides the window, emits finished and
 * schedules deletion. placeControls runs again on resize and on show, because the window's final
 * size is only known then.
 */
#include "shell/ui/FrmSplash.h"

#include "shell/ui/Artwork.h"
#include "uikit/Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QScreen>

namespace mercalo::shell {

using namespace uikit;

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text, qreal points, const QString &color)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    QFont f(QStringLiteral("Times New Roman"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(points);
    f.setBold(true);
    f.setItalic(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    // The label is sized to its text so placeControls can centre it by width.
    l->adjustSize();
    return l;
}

} // namespace

FrmSplash::FrmSplash(Context &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x80, 0x80));
    setPalette(pal);

    // The window takes the whole screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(screen);
    m_background = artwork::load(ctx.shopFolder, artwork::splashBackgroundFile, artwork::splashBackground(screen.size()));

    const QString red = QStringLiteral("#C00000");
    m_title = label(this, QStringLiteral("Label1"), QStringLiteral("M E R C A L O"), 38.25, red);
    m_welcome = label(this, QStringLiteral("Label2"), QStringLiteral("BIENVENIDOS EN......."), 15.75, red);
    m_welcome->move(px(240), px(240));
    m_credit = label(this, QStringLiteral("Label3"),
                     QStringLiteral("Programa de gestion de tienda para las cajas RK-40 y RK-80"), 12, QStringLiteral("#FFFFFF"));
    m_address = label(this, QStringLiteral("Label4"),
                      QStringLiteral("Mercalo - almacen, facturas y cajas registradoras\n"
                                     "Asistencia y actualizaciones: su servicio tecnico de confianza"),
                      11, QStringLiteral("#F0F0F0"));
    m_address->setAlignment(Qt::AlignCenter);
    m_address->adjustSize();

    m_animation = new QLabel(this);
    m_animation->setObjectName(QStringLiteral("Animation1"));
    m_animation->resize(pxSize(6735, 4215));
    m_animation->setAlignment(Qt::AlignCenter);
    m_animation->setStyleSheet(QStringLiteral("background: #FAF6EC; border: 2px solid #004848;"));

    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setSingleShot(true);
    // Single-shot, so the timeout calls end at most once.
    m_timer.setInterval(showMs);
    connect(&m_timer, &QTimer::timeout, this, &FrmSplash::end);
    placeControls();
}

void FrmSplash::placeControls()
{
    const int w = width(), h = height();
    // The animation is centred across, with its centre 300 twips below the window's middle.
    m_animation->move((w - m_animation->width()) / 2, h / 2 - m_animation->height() / 2 + px(300));
    // The title sits 1200 twips above the animation, but never higher than 900 twips from the top.
    m_title->move((w - m_title->width()) / 2, qMax(px(900), m_animation->y() - m_title->height() - px(1200)));
    m_credit->move((w - m_credit->width()) / 2, m_title->y() + m_title->height() + px(120));
    // The address goes 300 twips below the animation, but is pulled up if needed to stay 300 twips
    // above the bottom edge.
    m_address->move((w - m_address->width()) / 2, qMin(h - m_address->height() - px(300),
                                                       m_animation->y() + m_animation->height() + px(300)));
}

void FrmSplash::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeControls();
}

void FrmSplash::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(rect(), m_background);
}

void FrmSplash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeControls();
    activateWindow();
    setFocus();
    // The movie is created only once and never after end. A second show does not reload it.
    if (!m_movie && !m_ended) {
        // A missing or unplayable animation leaves the area empty; the splash ends all the same.
        const QString file = QDir(m_ctx.shopFolder).filePath(QStringLiteral("icone/") + artwork::welcomeFile);
        if (QFileInfo::exists(file)) {
            m_movie = new QMovie(file, QByteArray(), this);
            if (m_movie->isValid()) {
                // Scaled 4 px smaller than the area so it stays inside the 2-px border on each
                // side.
                m_movie->setScaledSize(m_animation->size() - QSize(4, 4));
                m_animation->setMovie(m_movie);
                m_movie->start();
            }
        }
    }
    // The timer starts on the first show. A later show does not restart it while it runs, and
    // never starts it after end.
    if (!m_ended && !m_timer.isActive()) m_timer.start();
}

void FrmSplash::keyPressEvent(QKeyEvent *event)
{
    // Every key is accepted here, so none reaches a parent; any key ends the splash.
    event->accept();
    end();
}

void FrmSplash::end()
{
    // The timer and a key press can both reach end; this guard makes the second call do nothing.
    if (m_ended) return;
    m_ended = true;
    m_timer.stop();
    if (m_movie) m_movie->stop();
    hide();
    emit finished();
    // The object is deleted after control returns to the event loop, so receivers of finished must
    // not keep the pointer.
    deleteLater();
}

} // namespace mercalo::shell
