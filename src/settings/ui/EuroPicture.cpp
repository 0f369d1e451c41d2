/*
 * Paints one of two small euro pictures, chosen once at construction by the kind, into a widget
 * whose background stays transparent. Each paint works inside the widget rectangle shrunk by one
 * pixel per side, so the one-pixel outlines are not clipped at the edge. A coin is a gradient disc
 * with an inset lighter disc that carries the euro sign. A note is a rounded blue strip with
 * twelve dots on a circle and the sign.
 */
#include "settings/ui/EuroPicture.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace mercalo::settings {

EuroPicture::EuroPicture(Kind kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    // Lets the band's blue show around the round coin and above and below the flat note.
    setAttribute(Qt::WA_TranslucentBackground);
}

void EuroPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QFont f = font();
    f.setBold(true);
    if (m_kind == Coin) {
        // A two-metal coin: golden ring, silver core, the euro sign.
        QRadialGradient ring(r.center(), r.width() / 2);
        ring.setColorAt(0.0, QColor(255, 236, 150));
        ring.setColorAt(1.0, QColor(190, 140, 20));
        p.setPen(QPen(QColor(120, 90, 10), 1));
        p.setBrush(ring);
        p.drawEllipse(r);
        // The core is inset by 18% of the size on every side, so a 40-pixel coin gets a core about
        // 25.6 pixels wide.
        const QRectF core = r.adjusted(r.width() * 0.18, r.height() * 0.18, -r.width() * 0.18, -r.height() * 0.18);
        p.setBrush(QColor(215, 215, 225));
        p.drawEllipse(core);
        // The sign is 80% of the core's height but never under 6 pixels, so a very small widget
        // still gets a visible sign.
        f.setPixelSize(qMax(6, int(core.height() * 0.8)));
        p.setFont(f);
        p.setPen(QColor(40, 40, 90));
        p.drawText(core, Qt::AlignCenter, QString(QChar(0x20AC)));
    } else {
        // A note: a blue sheet with a circle of stars and the euro sign.
        const QRectF sheet = r.adjusted(0, r.height() * 0.2, 0, -r.height() * 0.2);
        p.setPen(QPen(QColor(20, 40, 120), 1));
        p.setBrush(QColor(70, 110, 200));
        p.drawRoundedRect(sheet, 2, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 215, 0));
        const QPointF c = sheet.center();
        const qreal rad = sheet.height() * 0.36;
        for (int i = 0; i < 12; ++i) {
            // Twelve dots, pi/6 (30 degrees) apart, on a radius of 36% of the strip's height.
            const qreal a = i * 3.14159265358979 / 6;
            p.drawEllipse(QPointF(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a)), 0.8, 0.8);
        }
        // The sign is 60% of the strip's height, at least 6 pixels.
        f.setPixelSize(qMax(6, int(sheet.height() * 0.6)));
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(sheet, Qt::AlignCenter, QString(QChar(0x20AC)));
    }
}

} // namespace mercalo::settings
