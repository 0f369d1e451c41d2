/*
 * Keeps named labels on a status bar. ensure() creates each label once and adds it to the bar, and
 * setField() changes a label's text and style only when they differ from what it already shows.
 * Mouse releases on the labels are filtered here and turned into clicked() for clickable fields. A
 * label's tone and clickable flag are packed into one integer property, which setField() writes
 * and eventFilter() reads.
 */
#include "shell/ui/StatusLine.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace mercalo::shell {

namespace {

// The packed key is tone times two plus one if the field is clickable.
const char *toneProperty = "tone";

QString styleFor(StatusLine::Tone tone, bool clickable)
{
    QString style;
    switch (tone) {
    case StatusLine::Tone::Normal: break;
    case StatusLine::Tone::Warning: style = QStringLiteral("color: #8a5a00;"); break;
    case StatusLine::Tone::Alarm: style = QStringLiteral("color: #c00000; font-weight: bold;"); break;
    }
    if (clickable) style += QStringLiteral("text-decoration: underline;");
    // A Normal, non-clickable field gets an empty style sheet, so it uses the bar's default look.
    return style.isEmpty() ? QString() : QStringLiteral("QLabel { %1 }").arg(style);
}

} // namespace

StatusLine::StatusLine(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("statusLine"));
    setSizeGripEnabled(false);
}

QLabel *StatusLine::ensure(const QString &name)
{
    if (QLabel *l = m_fields.value(name)) return l;
    auto *l = new QLabel(this);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setContentsMargins(6, 0, 6, 0);
    // The value -1 matches no packed key, so the first setField() always applies a style and a
    // cursor.
    l->setProperty(toneProperty, -1);
    l->installEventFilter(this);
    addWidget(l);
    m_fields.insert(name, l);
    return l;
}

void StatusLine::setField(const QString &name, const QString &text, Tone tone, bool clickable)
{
    if (text.isEmpty()) {
        hideField(name);
        return;
    }
    QLabel *l = ensure(name);
    if (l->text() != text) l->setText(text);
    // For example, Alarm (2) and clickable gives 2*2+1 = 5. The low bit marks a clickable field.
    const int key = int(tone) * 2 + (clickable ? 1 : 0);
    if (l->property(toneProperty).toInt() != key) {
        l->setProperty(toneProperty, key);
        l->setStyleSheet(styleFor(tone, clickable));
        l->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // A hidden field stays in the map, so showing it again here keeps its place on the bar.
    if (l->isHidden()) l->show();
}

void StatusLine::hideField(const QString &name)
{
    if (QLabel *l = m_fields.value(name)) l->hide();
}

QString StatusLine::text(const QString &name) const
{
    const QLabel *l = m_fields.value(name);
    // A hidden field or an unknown name reads as an empty string.
    return l && !l->isHidden() ? l->text() : QString();
}

bool StatusLine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *l = qobject_cast<QLabel *>(watched);
        const auto *me = static_cast<QMouseEvent *>(event);
        if (l && me->button() == Qt::LeftButton && (l->property(toneProperty).toInt() & 1))
            emit clicked(l->objectName());
    }
    // The release is always passed on to the base class and is never consumed here.
    return QStatusBar::eventFilter(watched, event);
}

} // namespace mercalo::shell
