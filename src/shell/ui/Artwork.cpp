/*
 * Draws the shell's pictures with QPainter into QImages of the size the caller asks for: palette
 * icons by index, help pictures by number, the main and splash backgrounds, and the frames of the
 * welcome animation. The helpers in the anonymous namespace each draw one motif into a given
 * rectangle and scale every length and pen width by that rectangle, so the same routine serves a
 * 40-pixel icon and a 90-pixel background tile. The public functions only place and combine these
 * motifs. load() prefers a file under the shop folder's icone/ and falls back to the drawn image
 * the caller passes in, and the two file-name functions give the names it looks for there.
 */
#include "shell/ui/Artwork.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace mercalo::shell::artwork {

namespace {

// Shared colours: ink outlines nearly every shape, and red marks the stock safety line, the
// scanner beam and the program's name.
const QColor ink(0x20, 0x30, 0x48);
const QColor teal(0x00, 0x80, 0x80);
const QColor warm(0xE0, 0x7A, 0x1F);
const QColor paper(0xFA, 0xF6, 0xEC);
const QColor red(0xC0, 0x00, 0x00);

// Starts fully transparent, so an icon or help picture shows only its shapes on whatever
// background it is placed.
QImage canvas(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A cash register seen from the front, in a box of width w with its base at y.
void drawRegister(QPainter &p, QRectF box, qreal receipt)
{
    // Every measure is a fraction of the box: the body fills the lower 55 % and the screen spans
    // 12 % to 40 % of the height, so the drawing fits any box.
    const qreal w = box.width(), h = box.height();
    const QRectF body(box.left(), box.top() + h * 0.45, w, h * 0.55);
    const QRectF screen(box.left() + w * 0.12, box.top() + h * 0.12, w * 0.5, h * 0.28);
    // receipt coming out of the top
    const qreal rh = h * 0.40 * receipt;
    QRectF slip(box.left() + w * 0.68, box.top() + h * 0.45 - rh, w * 0.22, rh);
    // The pen never drops below one pixel: a 40-pixel-wide box would give 0.67.
    p.setPen(QPen(ink, qMax<qreal>(1, w / 60)));
    p.setBrush(Qt::white);
    p.drawRect(slip);
    // A ruled line every 6 % of the height, stopping 2 % above the slip's bottom; a short slip
    // gets none: h=100 and receipt 0.2 give rh=8, the first line at top+6 and the limit at top+6.
    for (qreal y = slip.top() + h * 0.06; y < slip.bottom() - h * 0.02; y += h * 0.06)
        p.drawLine(QPointF(slip.left() + w * 0.04, y), QPointF(slip.right() - w * 0.04, y));
    // stand of the screen
    p.setBrush(QColor(0x55, 0x66, 0x77));
    // The stand is drawn before the screen, so the screen's rounded rectangle covers its top end.
    p.drawRect(QRectF(box.left() + w * 0.32, screen.bottom(), w * 0.1, body.top() - screen.bottom()));
    p.setBrush(QColor(0x2E, 0x3E, 0x50));
    p.drawRoundedRect(screen, w * 0.03, w * 0.03);
    p.setPen(QColor(0x7C, 0xF0, 0xB0));
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    // At least 6 pixels, so the amount stays drawable on a tiny screen.
    f.setPixelSize(qMax(6, int(screen.height() * 0.45)));
    f.setBold(true);
    p.setFont(f);
    p.drawText(screen, Qt::AlignCenter, QStringLiteral("0,00"));
    // body with keys
    p.setPen(QPen(ink, qMax<qreal>(1, w / 60)));
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(0xEC, 0xEE, 0xF2));
    g.setColorAt(1, QColor(0xB8, 0xC0, 0xCC));
    p.setBrush(g);
    p.drawRoundedRect(body, w * 0.05, w * 0.05);
    p.setBrush(warm);
    // Two rows of five keys, each 11 % of the width and set 1.6 key widths apart: the last column
    // runs from 0.784w to 0.894w, inside the body.
    const qreal k = w * 0.11;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c)
            p.drawRoundedRect(QRectF(body.left() + w * 0.08 + c * k * 1.6, body.top() + h * 0.08 + r * k * 1.3, k, k * 0.8),
                              k * 0.2, k * 0.2);
    p.setBrush(QColor(0x55, 0x66, 0x77));
    p.drawRect(QRectF(body.left() + w * 0.1, body.bottom() - h * 0.14, w * 0.8, h * 0.07));
}

void drawBarcode(QPainter &p, QRectF r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    static const int widths[] = {2, 1, 1, 3, 1, 2, 2, 1, 3, 1, 1, 2, 1, 3, 2, 1, 1, 2};
    qreal total = 0;
    // Each bar is followed by a gap of one unit, so the total in units is the sum of the widths
    // plus the number of bars, and the bars and gaps together fill the rectangle's width exactly.
    for (int w : widths) total += w + 1;
    const qreal unit = r.width() / total;
    qreal x = r.left();
    for (int w : widths) {
        p.drawRect(QRectF(x, r.top(), w * unit, r.height()));
        x += (w + 1) * unit;
    }
}

void drawBox(QPainter &p, QRectF r, QColor c)
{
    p.setPen(QPen(ink, qMax<qreal>(1, r.width() / 18)));
    p.setBrush(c);
    p.drawRect(r);
    // A short seam from the middle of the top edge down to 35 % of the height.
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.35));
}

void drawPerson(QPainter &p, QRectF r, QColor c)
{
    p.setPen(QPen(ink, qMax<qreal>(1, r.width() / 18)));
    p.setBrush(c);
    // The head is a circle 40 % of the width across. The body is two quadratic curves from the
    // bottom corners up to a shoulder point at 45 % of the height.
    p.drawEllipse(QRectF(r.left() + r.width() * 0.3, r.top(), r.width() * 0.4, r.width() * 0.4));
    QPainterPath body;
    body.moveTo(r.left() + r.width() * 0.1, r.bottom());
    body.quadTo(r.left() + r.width() * 0.1, r.top() + r.height() * 0.45, r.center().x(), r.top() + r.height() * 0.45);
    body.quadTo(r.right() - r.width() * 0.1, r.top() + r.height() * 0.45, r.right() - r.width() * 0.1, r.bottom());
    body.closeSubpath();
    p.drawPath(body);
}

void drawTruck(QPainter &p, QRectF r)
{
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(ink, qMax<qreal>(1, w / 20)));
    p.setBrush(teal);
    p.drawRect(QRectF(r.left(), r.top() + h * 0.15, w * 0.62, h * 0.55));
    p.setBrush(warm);
    QPainterPath cab;
    cab.moveTo(r.left() + w * 0.62, r.top() + h * 0.35);
    cab.lineTo(r.left() + w * 0.85, r.top() + h * 0.35);
    cab.lineTo(r.right(), r.top() + h * 0.52);
    cab.lineTo(r.right(), r.top() + h * 0.7);
    cab.lineTo(r.left() + w * 0.62, r.top() + h * 0.7);
    cab.closeSubpath();
    p.drawPath(cab);
    p.setBrush(ink);
    // The wheels have a radius of 10 % of the width and are centred at 78 % of the height, so they
    // overlap the bottom of the cargo box and the cab.
    p.drawEllipse(QPointF(r.left() + w * 0.2, r.top() + h * 0.78), w * 0.1, w * 0.1);
    p.drawEllipse(QPointF(r.left() + w * 0.78, r.top() + h * 0.78), w * 0.1, w * 0.1);
}

void drawDocument(QPainter &p, QRectF r, bool lines = true)
{
    p.setPen(QPen(ink, qMax<qreal>(1, r.width() / 16)));
    p.setBrush(Qt::white);
    QPainterPath d;
    // The top-right corner is cut off along a diagonal of 30 % of the width. With lines false only
    // the bare sheet is drawn, which drawPrinter uses.
    const qreal fold = r.width() * 0.3;
    d.moveTo(r.topLeft());
    d.lineTo(r.right() - fold, r.top());
    d.lineTo(r.right(), r.top() + fold);
    d.lineTo(r.bottomRight());
    d.lineTo(r.bottomLeft());
    d.closeSubpath();
    p.drawPath(d);
    if (!lines) return;
    p.setPen(QPen(QColor(0x8A, 0x96, 0xA8), qMax<qreal>(1, r.width() / 20)));
    for (int i = 0; i < 4; ++i) {
        const qreal y = r.top() + r.height() * (0.38 + i * 0.15);
        p.drawLine(QPointF(r.left() + r.width() * 0.15, y), QPointF(r.right() - r.width() * 0.15, y));
    }
}

void drawMagnifier(QPainter &p, QRectF r)
{
    // The pen is 10 % of the width with round caps, so the handle ends are rounded.
    p.setPen(QPen(ink, r.width() * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xCF, 0xEE, 0xF4));
    p.drawEllipse(QRectF(r.left(), r.top(), r.width() * 0.62, r.height() * 0.62));
    p.drawLine(QPointF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.55), r.bottomRight());
}

void drawPrinter(QPainter &p, QRectF r)
{
    const qreal w = r.width(), h = r.height();
    // The sheet is drawn first, so the printer body covers its lower part and it looks like paper
    // standing out of the top.
    drawDocument(p, QRectF(r.left() + w * 0.22, r.top(), w * 0.56, h * 0.45), false);
    p.setPen(QPen(ink, qMax<qreal>(1, w / 18)));
    p.setBrush(QColor(0x7A, 0x88, 0x99));
    p.drawRoundedRect(QRectF(r.left(), r.top() + h * 0.35, w, h * 0.4), w * 0.08, w * 0.08);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + w * 0.22, r.top() + h * 0.62, w * 0.56, h * 0.36));
    p.setBrush(QColor(0x7C, 0xF0, 0xB0));
    p.drawEllipse(QPointF(r.left() + w * 0.85, r.top() + h * 0.47), w * 0.04, w * 0.04);
}

void drawGauge(QPainter &p, QRectF r)
{
    const qreal w = r.width();
    p.setPen(QPen(ink, qMax<qreal>(1, w / 18)));
    p.setBrush(QColor(0xEC, 0xEE, 0xF2));
    p.drawRect(r);
    // stock level bars, one below the red safety line
    const qreal lineY = r.top() + r.height() * 0.45;
    // Bar heights as fractions of the rectangle. The dashed line at 45 % from the top sits at 55 %
    // from the bottom, so the 0.55 test colours red exactly the bars that end below it (here only
    // the 0.35 one). The line is drawn after the bars so that it stays on top.
    const qreal bars[] = {0.75, 0.35, 0.85};
    for (int i = 0; i < 3; ++i) {
        const qreal bh = r.height() * bars[i];
        p.setBrush(bars[i] < 0.55 ? QColor(red) : teal);
        p.drawRect(QRectF(r.left() + w * (0.12 + i * 0.28), r.bottom() - bh, w * 0.2, bh));
    }
    p.setPen(QPen(red, qMax<qreal>(1, w / 22), Qt::DashLine));
    p.drawLine(QPointF(r.left(), lineY), QPointF(r.right(), lineY));
}

void drawList(QPainter &p, QRectF r)
{
    const qreal w = r.width(), h = r.height();
    p.setPen(QPen(ink, qMax<qreal>(1, w / 18)));
    p.setBrush(Qt::white);
    p.drawRect(r);
    for (int i = 0; i < 4; ++i) {
        const qreal y = r.top() + h * (0.14 + i * 0.22);
        // Even rows get warm and odd rows teal.
        p.setBrush(i % 2 ? teal : warm);
        p.drawRect(QRectF(r.left() + w * 0.1, y, w * 0.14, h * 0.12));
        p.drawLine(QPointF(r.left() + w * 0.34, y + h * 0.06), QPointF(r.right() - w * 0.1, y + h * 0.06));
    }
}

} // namespace

QImage paletteIcon(int index, int size)
{
    QImage img = canvas(QSize(size, size));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A margin of 8 % on each side: size 40 gives m=3.2 and a drawing square of 33.6.
    const qreal m = size * 0.08;
    const QRectF r(m, m, size - 2 * m, size - 2 * m);
    // Indices outside 0..9 (paletteIcons is 10) leave the transparent canvas.
    switch (index) {
    // Two boxes side by side on the bottom and a lighter one centred above them.
    case 0: // stock loading
        drawBox(p, QRectF(r.left(), r.top() + r.height() * 0.45, r.width() * 0.48, r.height() * 0.5), QColor(0xD9, 0xA4, 0x65));
        drawBox(p, QRectF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.45, r.width() * 0.48, r.height() * 0.5), QColor(0xD9, 0xA4, 0x65));
        drawBox(p, QRectF(r.left() + r.width() * 0.25, r.top(), r.width() * 0.48, r.height() * 0.45), QColor(0xE8, 0xBE, 0x84));
        break;
    case 1: drawMagnifier(p, r); break;
    case 2: drawPrinter(p, r); break;
    case 3: {
        // A document with a single bold red character in its upper left, 32 % of the height tall.
        drawDocument(p, QRectF(r.left() + r.width() * 0.12, r.top(), r.width() * 0.76, r.height()));
        p.setPen(red);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(int(r.height() * 0.32));
        p.setFont(f);
        p.drawText(QRectF(r.left(), r.top() + r.height() * 0.05, r.width() * 0.7, r.height() * 0.35), Qt::AlignCenter,
                   QString(QChar(0x20AC)));
        break;
    }
    case 4: drawList(p, r); break;
    case 5: drawPerson(p, r, teal); break;
    case 6: drawTruck(p, r); break;
    case 7: drawGauge(p, r); break;
    case 8:
        drawTruck(p, QRectF(r.left(), r.top(), r.width() * 0.7, r.height() * 0.6));
        drawBox(p, QRectF(r.left() + r.width() * 0.5, r.top() + r.height() * 0.5, r.width() * 0.48, r.height() * 0.48),
                QColor(0xD9, 0xA4, 0x65));
        break;
    case 9:
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(r);
        drawBarcode(p, r.adjusted(r.width() * 0.08, r.height() * 0.12, -r.width() * 0.08, -r.height() * 0.12));
        break;
    default: break;
    }
    return img;
}

QImage helpPicture(int number, QSize size)
{
    QImage img = canvas(size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing square is 90 % of the smaller side, centred: the default 64×56 gives s=50.4 with
    // offsets of 6.8 and 2.8.
    const qreal s = qMin(size.width(), size.height()) * 0.9;
    const QRectF r((size.width() - s) / 2, (size.height() - s) / 2, s, s);
    switch (number) {
    // Pictures 1 to 3 show the same register with the slip at 20 %, 60 % and full length. Numbers
    // outside 1..5 leave the transparent canvas.
    case 1: drawRegister(p, r, 0.2); break;
    case 2: drawRegister(p, r, 0.6); break;
    case 3: drawRegister(p, r, 1.0); break;
    case 4: {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(r.adjusted(0, s * 0.2, 0, -s * 0.2));
        drawBarcode(p, r.adjusted(s * 0.08, s * 0.26, -s * 0.08, -s * 0.26));
        break;
    }
    case 5: {
        p.setPen(QPen(ink, s / 20));
        p.setBrush(QColor(0xFF, 0xD4, 0x5A));
        p.drawEllipse(r.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1));
        p.setPen(QPen(ink, s / 14, Qt::SolidLine, Qt::RoundCap));
        p.drawPoint(QPointF(r.left() + s * 0.38, r.top() + s * 0.4));
        p.drawPoint(QPointF(r.left() + s * 0.62, r.top() + s * 0.4));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ink, s / 20, Qt::SolidLine, Qt::RoundCap));
        // Qt measures angles in sixteenths of a degree. A start at -20° and a span of -140° run
        // clockwise through the bottom of the circle, drawing the lower arc as a smile.
        p.drawArc(QRectF(r.left() + s * 0.3, r.top() + s * 0.35, s * 0.4, s * 0.35), -20 * 16, -140 * 16);
        break;
    }
    default: break;
    }
    return img;
}

QImage mainBackground(QSize size)
{
    // Opaque format, because the gradient covers every pixel.
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x9A, 0xB4, 0xC4));
    g.setColorAt(1, QColor(0x5F, 0x7E, 0x92));
    p.fillRect(img.rect(), g);
    // a faint tiled pattern of small registers and barcodes
    p.setOpacity(0.08);
    const int step = 160;
    for (int y = 0; y < size.height(); y += step)
        for (int x = ((y / step) % 2) * step / 2; x < size.width(); x += step) {
            if ((x / step + y / step) % 2)
                drawRegister(p, QRectF(x + 30, y + 30, 90, 90), 0.5);
            else
                drawBarcode(p, QRectF(x + 40, y + 55, 80, 40));
        }
    p.setOpacity(0.22);
    QFont f(QStringLiteral("DejaVu Serif"));
    // The name is one seventh of the image height tall: 960 gives 137 pixels.
    f.setPixelSize(size.height() / 7);
    f.setBold(true);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, size.height() * 0.55, size.width() * 0.96, size.height() * 0.4), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("Mercalo"));
    return img;
}

QImage splashBackground(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre is a little above the middle, at 42 % of the height, with a radius of 70 % of the
    // width.
    QRadialGradient g(QPointF(size.width() / 2.0, size.height() * 0.42), size.width() * 0.7);
    g.setColorAt(0, QColor(0x1A, 0xA0, 0xA0));
    g.setColorAt(1, teal.darker(140));
    p.fillRect(img.rect(), g);
    p.setOpacity(0.07);
    p.setPen(QPen(Qt::white, 2));
    // Diagonals every 48 pixels, each rising at 45° from the bottom edge. Starting at minus the
    // height lets the lines that begin left of the image still cross its lower left part.
    for (int x = -size.height(); x < size.width(); x += 48)
        p.drawLine(x, size.height(), x + size.height(), 0);
    return img;
}

QImage welcomeFrame(int frame, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(paper);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The animation phase in [0,1): frame 30 of 24 wraps to 6, so t=0.25.
    const qreal t = qreal(frame % welcomeFrames) / welcomeFrames;
    const qreal w = size.width(), h = size.height();
    // counter
    p.fillRect(QRectF(0, h * 0.78, w, h * 0.22), QColor(0xC8, 0x9B, 0x6A));
    p.fillRect(QRectF(0, h * 0.78, w, h * 0.03), QColor(0x9E, 0x73, 0x47));
    // the register prints a growing receipt
    const qreal receipt = 0.15 + 0.85 * (0.5 - 0.5 * qCos(t * 2 * M_PI));
    // The register's box is a square of 0.6 times the height, which keeps its proportions on any
    // frame width.
    drawRegister(p, QRectF(w * 0.06, h * 0.18, h * 0.6, h * 0.6), receipt);
    // an article slides along the counter to the scanner beam
    const qreal x = w * 0.95 - t * w * 0.5;
    drawBox(p, QRectF(x, h * 0.6, h * 0.18, h * 0.18), QColor(0xD9, 0xA4, 0x65));
    drawBarcode(p, QRectF(x + h * 0.03, h * 0.66, h * 0.12, h * 0.07));
    // The beam is thick and red for t between 0.35 and 0.7, which is frames 9 to 16 of 24.
    const bool beam = t > 0.35 && t < 0.7;
    p.setPen(QPen(beam ? QColor(red) : QColor(0xD8, 0x90, 0x90), beam ? 3 : 1));
    p.drawLine(QPointF(w * 0.6, h * 0.55), QPointF(w * 0.6, h * 0.78));
    // name in the upper right
    QFont f(QStringLiteral("DejaVu Serif"));
    f.setPixelSize(int(h * 0.14));
    f.setBold(true);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(red);
    p.drawText(QRectF(w * 0.45, h * 0.06, w * 0.5, h * 0.2), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Mercalo"));
    p.setPen(ink);
    QFont s(QStringLiteral("DejaVu Sans"));
    s.setPixelSize(int(h * 0.06));
    p.setFont(s);
    p.drawText(QRectF(w * 0.45, h * 0.25, w * 0.5, h * 0.1), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("RK-40  RK-80"));
    return img;
}

QString paletteIconFile(int index)
{
    return QStringLiteral("paleta%1.png").arg(index);
}

QString helpPictureFile(int number)
{
    return QStringLiteral("ayuda%1.png").arg(number);
}

// A relative name is looked up under icone/ in the shop folder. A missing or unreadable file gives
// a null QImage, and then the drawn picture is returned. The caller builds the drawn image even
// when the file exists.
QImage load(const QString &shopFolder, const QString &file, const QImage &drawn)
{
    QImage img(QDir(shopFolder).filePath(QStringLiteral("icone/") + file));
    return img.isNull() ? drawn : img;
}

} // namespace mercalo::shell::artwork
