/*
 * Builds the Quick Menu palette from a static table of entries. Each entry gives a caption, a
 * tooltip, a position in twips and the name of the window it opens. The buttons are
 * custom-painted: a gradient background, a picture above, and a wrapped caption whose font shrinks
 * to fit. Enter and leave events keep m_hover up to date for painting. A click asks the context's
 * window manager to open the window named by its entry; these names match the keys of
 * childWindowFactories.
 */
#include "shell/ui/FrPalette.h"

#include "shell/ui/Artwork.h"
#include "uikit/Twips.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace mercalo::shell {

using namespace uikit;

PaletteButton::PaletteButton(const QImage &picture, QWidget *parent) : QAbstractButton(parent), m_picture(picture)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

QFont PaletteButton::captionFont() const
{
    // An eighth of the button high, smaller where a word of the caption would not fit across.
    QFont f = font();
    // The '&' is removed because it only marks the mnemonic and is never drawn. Words are split on
    // spaces, with empty pieces dropped.
    const QStringList words = QString(text()).remove(QLatin1Char('&')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Starts at height/8, but never below 8 px, and shrinks by 1 px until the widest word fits in
    // width − 4. At 7 px the loop stops even if the word still overflows. Example: a 73-px button
    // starts at 9 px; if the widest word is too wide at 9, it tries 8, then 7, and keeps 7.
    for (int size = qMax(8, height() / 8); size >= 7; --size) {
        f.setPixelSize(size);
        const QFontMetrics fm(f);
        int widest = 0;
        for (const QString &w : words) widest = qMax(widest, fm.horizontalAdvance(w));
        if (widest <= width() - 4) break;
    }
    return f;
}

QSize PaletteButton::sizeHint() const
{
    // The same 1095-twip square is used for each button's geometry in the constructor.
    return pxSize(1095, 1095);
}

void PaletteButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PaletteButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PaletteButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool down = isDown();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    // Pressed buttons get a darker gradient. Hover only lightens the top colour; the bottom colour
    // is the same for normal and hover.
    g.setColorAt(0, down ? QColor(0xC8, 0xD4, 0xE0) : (m_hover ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xF4, 0xF6, 0xF8)));
    g.setColorAt(1, down ? QColor(0xAE, 0xBC, 0xCA) : QColor(0xD6, 0xDD, 0xE4));
    p.setPen(QPen(hasFocus() ? QColor(0x00, 0x80, 0x80) : QColor(0x8A, 0x96, 0xA4), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);

    // The picture takes 45% of the shorter side, is centred across and sits 4 px from the top.
    // While pressed it shifts 1 px right and 1 px down.
    const int pic = qMin(width(), height()) * 45 / 100;
    const QRect picRect((width() - pic) / 2 + (down ? 1 : 0), 4 + (down ? 1 : 0), pic, pic);
    p.drawImage(picRect, m_picture);

    p.setFont(captionFont());
    p.setPen(QColor(0x10, 0x20, 0x30));
    // The caption area runs from 2 px below the picture to 2 px above the bottom, with 2-px side
    // margins. TextShowMnemonic underlines the letter after '&'.
    const QRect textRect(2, picRect.bottom() + 2, width() - 4, height() - picRect.bottom() - 4);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
}

const QList<PaletteEntry> &FrPalette::entries()
{
    // Positions are in twips: two columns at left 0 and 1080, rows 1080 apart. The list index, not
    // the on-screen order, selects each button's icon and object name.
    static const QList<PaletteEntry> e = {
        {QStringLiteral("Cargo de &Almacen"), QStringLiteral("Cargo de almacen"), 0, 0, QStringLiteral("frmmagazzino1")},
        {QStringLiteral("&Buscas"), QStringLiteral("Buscas"), 1080, 0, QStringLiteral("frmricerche")},
        {QStringLiteral("&Imprentas"), QStringLiteral("Imprentas"), 0, 2160, QStringLiteral("frmstampe")},
        {QStringLiteral("&Facturas"), QStringLiteral("Facturas"), 1080, 2160, QStringLiteral("fat_man")},
        {QStringLiteral("&Listin General"), QStringLiteral("Listin General de articulos"), 0, 1080, QStringLiteral("frmarticoli")},
        {QStringLiteral("&Clientes"), QStringLiteral("Clientes"), 1080, 3240, QStringLiteral("frmclienti")},
        {QStringLiteral("Proveedores "), QStringLiteral("Proveedores"), 0, 4320, QStringLiteral("frmfornitori")},
        {QStringLiteral("Cantidad Seguridad"), QStringLiteral("Cantidad de seguridad"), 1080, 4320, QStringLiteral("frmsotto")},
        {QStringLiteral("Proveedores Articulos"), QStringLiteral("Proveedores y Articulos"), 1080, 1080, QStringLiteral("frm_for_art")},
        {QStringLiteral("Codigo de barra"), QStringLiteral("Codigo de barra"), 0, 3240, QStringLiteral("fr_barcode")},
    };
    return e;
}

FrPalette::FrPalette(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frpalette"), parent)
{
    setWindowTitle(QStringLiteral("Quick Menu"));
    setFrameKind(Frame::ToolNoClose);
    // The buttons reach 1080 + 1095 across and 4320 + 1095 down.
    setFixedSize(pxSize(2175, 5415));
    const QList<PaletteEntry> &list = entries();
    for (int i = 0; i < list.size(); ++i) {
        const PaletteEntry &e = list[i];
        auto *b = new PaletteButton(
            artwork::load(ctx.shopFolder, artwork::paletteIconFile(i), artwork::paletteIcon(i, 64)), this);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        b->setText(e.caption);
        b->setToolTip(e.toolTip);
        b->setGeometry(pxRect(e.left, e.top, 1095, 1095));
        // The name is copied into the lambda, so each button keeps its own target.
        const QString target = e.opens;
        connect(b, &QAbstractButton::clicked, this, [this, target] {
            // With no window manager in the context, a click does nothing.
            if (m_ctx.windows) m_ctx.windows->open(target);
        });
        m_buttons << b;
    }
}

} // namespace mercalo::shell
