#include "labels/BarcodeDrawing.h"

#include "labels/Code39.h"
#include "store/Regional.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

namespace mercalo::labels {

BarcodePicture::BarcodePicture(int outerWidth, int outerHeight, int border)
    : m_outerWidth(qMax(0, outerWidth)), m_outerHeight(qMax(0, outerHeight)), m_border(qMax(0, border))
{
    font.setFamily(QStringLiteral("MS Sans Serif"));
    font.setBold(true);
    font.setPointSizeF(8.25);
    resizeCanvas();
}

void BarcodePicture::setOuterWidth(int width)
{
    m_outerWidth = qMax(0, width);
    resizeCanvas();
    notify();
}

void BarcodePicture::setOuterHeight(int height)
{
    m_outerHeight = qMax(0, height);
    resizeCanvas();
    notify();
}

void BarcodePicture::clear()
{
    m_canvas.fill(Qt::white);
    notify();
}

void BarcodePicture::resizeCanvas()
{
    const QSize size(innerWidth(), innerHeight());
    if (m_canvas.size() == size)
        return;
    QImage next(size, QImage::Format_RGB32);
    next.fill(Qt::white);
    if (!m_canvas.isNull() && !next.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, m_canvas);
    }
    m_canvas = next;
}

int moduleFor(int innerHeight)
{
    const int m = int(Regional::roundHalfEven(innerHeight / 40.0));
    return m <= 0 ? 1 : m;
}

void preparePicture(BarcodePicture &picture)
{
    if (picture.innerHeight() > 0)
        picture.setOuterHeight(qRound(picture.outerHeight() * 56.0 / picture.innerHeight()));
    picture.font.setPointSizeF(8);
    picture.notify();
}

namespace {

// Sets the width of the inner area in pixels. The container's unit is the pixel too, so the
// outer width is exactly the inner one plus the border on both sides.
void setInnerWidth(BarcodePicture &picture, double innerPixels)
{
    picture.setOuterWidth(int(std::lround(innerPixels)) + 2 * picture.border());
}

} // namespace

void Disegna_barcode(const QString &text, BarcodePicture &picture)
{
    // 1. Capitals, one character for one ("ß" stays itself rather than becoming "SS"); a clean
    // drawing and no picture.
    QString t = text;
    for (QChar &c : t) c = c.toUpper();
    picture.clear();
    picture.setPicture(QImage());

    // 2. The module.
    const int m = moduleFor(picture.innerHeight());

    // 3. Bars from the top of the inner area down to 1.5 text heights above its bottom.
    const double h = QFontMetricsF(picture.font, &picture.canvas()).height();
    const int y1 = 0;
    const double y2 = y1 + picture.innerHeight() - 1.5 * h;

    // 4. Start character, the text, stop character.
    const QString chars = QLatin1Char('*') + t + QLatin1Char('*');

    // 5. Room enough for the drawing before it starts.
    setInnerWidth(picture, 1.1 * chars.size() * 15 * m);

    // 6. A narrow gap, then the nine elements of each character that has a pattern.
    int x = 0;
    const bool canPaint = !picture.canvas().isNull();   // a box with no inner area
    {
        QPainter p;
        if (canPaint)
            p.begin(&picture.canvas());
        const int barHeight = qMax(0, int(std::floor(y2)) - y1 + 1);
        auto element = [&](int width, bool bar) {
            if (canPaint)
                p.fillRect(QRect(x, y1, width, barHeight), bar ? Qt::black : Qt::white);
            x += width;
        };
        for (qsizetype i = 0; i < chars.size(); ++i) {
            // "*" is the start/stop character: inside the text it would end the code for a
            // scanner, so only the two ends draw it. Characters outside the set draw nothing.
            const QChar c = chars[i];
            const bool end = i == 0 || i == chars.size() - 1;
            const char *pattern = c == QLatin1Char('*') && !end ? nullptr : code39Pattern(c);
            if (!pattern)
                continue;
            element(m, false);
            for (int i = 0; i < 9; ++i)
                element(pattern[i] == 'w' ? 2 * m : m, i % 2 == 0);
        }
        // 7. One more narrow space after the stop character.
        element(m, false);
    }

    // 8. The box fits the drawing.
    setInnerWidth(picture, x + m);

    // 9. The text under the bars, its top a quarter text height below them.
    if (!picture.canvas().isNull()) {
        QPainter p(&picture.canvas());
        p.setFont(picture.font);
        p.setPen(Qt::black);
        const QFontMetricsF fm(picture.font, &picture.canvas());
        p.drawText(QPointF(3, y2 + 0.25 * h + fm.ascent()), t);
    }

    // 10. The drawing becomes the picture and goes to the clipboard.
    picture.setPicture(picture.canvas().copy());
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QClipboard *clipboard = QGuiApplication::clipboard()) {
            clipboard->clear();
            clipboard->setImage(picture.picture());
        }
    }
}

} // namespace mercalo::labels
