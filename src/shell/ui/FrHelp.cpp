/*
 * Builds the help panel: a read-only text box at the top over a stack of picture labels. All the
 * labels share one area and only one is visible at a time. A HelpTicker loaded from the context's
 * help message supplies the text, the caret position and the picture number. A repeating timer
 * calls tick, which refreshes the text only when the ticker reports a change, moves the caret and
 * shows the current picture.
 */
#include "shell/ui/FrHelp.h"

#include "shell/ui/Artwork.h"
#include "uikit/Twips.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace mercalo::shell {

using namespace uikit;

namespace {

// The help lines are written with carriage return and line feed; the box wants line feeds.
QString forTheBox(QString text)
{
    // text is a copy taken by value; replace changes that copy in place and returns it.
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

} // namespace

FrHelp::FrHelp(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frhelp"), parent)
{
    setWindowTitle(QStringLiteral("Mercalo"));
    setFrameKind(Frame::Fixed);
    // The panel's outer size is 2610 x 1995; what is left under the title bar is ours.
    const QSize client = pxSize(2610, 1995 - 400);
    // The client height is the outer 1995 twips less 400 twips for the title bar.
    setFixedSize(client);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setFrameShape(QFrame::NoFrame);
    QFont f(QStringLiteral("Technical"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPointSizeF(14.25);
    f.setBold(true);
    m_text->setFont(f);
    m_text->setGeometry(QRect(QPoint(0, 0), pxSize(2655, 615)));

    // The pictures fill the client area below the text box, starting at the box's height.
    const QRect area(0, m_text->height(), client.width(), client.height() - m_text->height());
    for (int n = 1; n <= HelpTicker::pictures; ++n) {
        auto *pic = new QLabel(this);
        pic->setObjectName(QStringLiteral("Image%1").arg(n));
        pic->setGeometry(area);
        pic->setAlignment(Qt::AlignCenter);
        // Whatever size load returns, the image is scaled again to the area less 8 px in each
        // dimension, keeping its aspect ratio.
        pic->setPixmap(QPixmap::fromImage(artwork::load(
            ctx.shopFolder, artwork::helpPictureFile(n), artwork::helpPicture(n, area.size() - QSize(8, 8)))
                                              .scaled(area.size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        m_pictures << pic;
    }

    m_ticker.load(ctx.Messaggio_guida);
    m_text->setPlainText(forTheBox(m_ticker.text()));
    showPicture(m_ticker.shownPicture());

    m_timer.setObjectName(QStringLiteral("Timer1"));
    m_timer.setInterval(HelpTicker::intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &FrHelp::tick);
    m_timer.start();
}

QPoint FrHelp::placeFor(QSize mainWindow, QSize panel)
{
    // Example: main window 1000×800 and panel 200×150 give x = 1000 − 200 − px(600) and y = 800 −
    // 225 = 575.
    return QPoint(mainWindow.width() - panel.width() - px(600), int(mainWindow.height() - 1.5 * panel.height()));
}

void FrHelp::tick()
{
    // New text is set only when tick reports a change. The caret is placed afterwards either way,
    // because setPlainText would reset it.
    if (m_ticker.tick(m_ctx.Messaggio_guida))
        m_text->setPlainText(forTheBox(m_ticker.text()));
    QTextCursor c = m_text->textCursor();
    // The caret is clamped to the text length, so setPosition never receives an out-of-range
    // position.
    c.setPosition(qMin(m_ticker.caret(), int(m_text->toPlainText().size())));
    m_text->setTextCursor(c);
    m_text->ensureCursorVisible();
    showPicture(m_ticker.shownPicture());
}

void FrHelp::showPicture(int number)
{
    // The number is 1-based. Zero or any out-of-range number hides every picture.
    for (int i = 0; i < m_pictures.size(); ++i)
        m_pictures[i]->setVisible(i + 1 == number);
}

} // namespace mercalo::shell
