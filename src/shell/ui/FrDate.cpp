/*
 * Builds the borderless blue date strip and its label with today's long date. It also works out
 * where the strip sits: top 0, left taken from the screen's height.
 */
#include "shell/ui/FrDate.h"

#include "store/Regional.h"
#include "uikit/Twips.h"

#include <QLabel>
#include <QPalette>
#include <QScreen>

namespace mercalo::shell {

using namespace uikit;

FrDate::FrDate(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frdate"), parent)
{
    setFrameKind(Frame::None);
    resize(pxSize(4965, 570));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x00, 0xC0));
    setPalette(pal);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont f(QStringLiteral("Times New Roman"));
    f.setStyleHint(QFont::Serif);
    f.setPointSizeF(11.25);
    f.setBold(true);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: #C0C0C0;"));
    // The geometry comes from rect(), so the resize above must come first. The label fills the
    // strip except for a 120-twip left margin.
    m_label->setGeometry(rect().adjusted(px(120), 0, 0, 0));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The text is set only here, so it keeps the date of the moment the strip was built. A
    // trailing space follows the date.
    m_label->setText(Regional::longDate(ctx.today()) + QLatin1Char(' '));
}

QString FrDate::text() const
{
    return m_label->text();
}

QPoint FrDate::placeFor(int screenHeightPx)
{
    // Left in twips is the screen height in twips minus 570 minus 2100, then converted back to
    // pixels.
    return QPoint(px(twips(screenHeightPx) - 570 - 2100), 0);
}

QPoint FrDate::placeIn(const QSize &area, const QSize &) const
{
    const QScreen *s = screen();
    // With no screen attached, the height of the document area stands in for the screen height.
    return placeFor(s ? s->geometry().height() : area.height());
}

} // namespace mercalo::shell
