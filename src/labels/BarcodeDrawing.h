#pragma once
// The label window's picture box as the drawing sees it, and Disegna_barcode, which draws a
// Code 39 barcode into it. Pure QtGui: the window shows the picture, the tests look at it.
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>

namespace mercalo::labels {

// A picture box: an outer size (in pixels, the container's unit), a border of fixed width on
// every side, the inner area with its kept drawing (auto-redraw), the picture it holds and
// the font it writes with. White background, black drawing.
class BarcodePicture {
public:
    explicit BarcodePicture(int outerWidth = 200, int outerHeight = 60, int border = 2);

    int outerWidth() const { return m_outerWidth; }
    int outerHeight() const { return m_outerHeight; }
    int border() const { return m_border; }
    int innerWidth() const { return qMax(0, m_outerWidth - 2 * m_border); }
    int innerHeight() const { return qMax(0, m_outerHeight - 2 * m_border); }

    // Resizing keeps the drawing (what no longer fits is cut, new room is white).
    void setOuterWidth(int width);
    void setOuterHeight(int height);

    QFont font;

    // The kept drawing, always the size of the inner area.
    QImage &canvas() { return m_canvas; }
    const QImage &canvas() const { return m_canvas; }
    void clear();                               // the drawing becomes all white

    // The picture the box holds (null when dropped).
    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &image) { m_picture = image; notify(); }

    // Called after every change of size, drawing or picture, so a window can follow.
    std::function<void()> changed;
    void notify() { if (changed) changed(); }

private:
    void resizeCanvas();
    int m_outerWidth;
    int m_outerHeight;
    int m_border;
    QImage m_canvas;
    QImage m_picture;
};

// The module (width of a narrow element) for an inner height: height / 40 to the nearest
// whole number, a half to the even neighbour; at least 1.
int moduleFor(int innerHeight);

// Prepares the picture box for barcodes: its height is scaled by 56 / inner height, which
// brings the inner height close to 56 pixels, and the font size becomes 8.
void preparePicture(BarcodePicture &picture);

// Draws the Code 39 barcode of the text (in capitals, between start and stop characters,
// characters outside the set leaving no trace) with the text under the bars, sizes the
// picture box to the drawing, keeps the drawing as its picture and puts it on the clipboard
// as a bitmap when there is one.
void Disegna_barcode(const QString &text, BarcodePicture &picture);

} // namespace mercalo::labels
