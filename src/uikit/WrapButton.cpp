/*
 * Draws a push button whose caption wraps by word inside the style's contents area, and measures
 * how narrow the button may get before a word has to be broken. captionRect is shared by painting
 * and measuring, so both work on the same inner room. paintEvent lets the style draw the bevel and
 * focus frame with the text cleared, then draws the caption itself with word wrap.
 */
#include "uikit/WrapButton.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace mercalo::uikit {

WrapButton::WrapButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
}

QRect WrapButton::captionRect() const
{
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Half the style's button margin is taken off each side of the contents rectangle, so wrapped
    // lines keep clear of the bevel.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &opt, this) / 2;
    return style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this).adjusted(margin, 0, -margin, 0);
}

int WrapButton::widthForWords() const
{
    const QFontMetrics fm(font());
    int widest = 0;
    // Ampersands are dropped so mnemonic markers add no width, and runs of whitespace split the
    // words, with empty pieces skipped.
    const QStringList words = QString(text()).remove(QLatin1Char('&')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const QString &w : words) widest = qMax(widest, fm.horizontalAdvance(w));
    // The widest word plus whatever the bevel and margins take outside the caption. For example,
    // widest word 60 px, button 100 px, caption room 80 px gives 80.
    return widest + (width() - captionRect().width());
}

void WrapButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // The text is cleared so the style does not also draw its own one-line caption under the
    // wrapped one.
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);   // bevel and focus, no caption
    int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
    // When the style does not underline shortcuts, the mnemonic letter is still consumed but not
    // underlined.
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this)) flags |= Qt::TextHideMnemonic;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(captionRect(), flags, text());
}

} // namespace mercalo::uikit
