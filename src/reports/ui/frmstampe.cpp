#include "reports/ui/frmstampe.h"

#include "reports/Catalogue.h"
#include "uikit/Twips.h"
#include "uikit/WrapButton.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace mercalo::reports {

frmstampe::frmstampe(Context &ctx, QWidget *parent)
    : uikit::ChildWindow(ctx, QStringLiteral("frmstampe"), parent)
{
    setWindowTitle(QStringLiteral("Imprentas"));
    // A fixed tool window without minimise or maximise.
    setFrameKind(Frame::Tool);
    setFixedSize(uikit::pxSize(2610, 3360));
    setShrinksOnClose(true);

    const QList<CatalogueEntry> &entries = catalogueEntries();
    QList<uikit::WrapButton *> buttons;
    for (int i = 0; i < entries.size(); ++i) {
        const CatalogueEntry &e = entries[i];
        auto *b = new uikit::WrapButton(e.caption, this);
        b->setObjectName(e.name);
        b->setToolTip(e.toolTip);
        b->setGeometry(uikit::pxRect(e.leftTwips, e.topTwips, 1335, 855));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0C0C0; }"));
        connect(b, &QPushButton::clicked, this, [this, i] { clicked(i); });
        buttons << b;
    }
    // The captions wrap; where a word is still wider than its button, both columns grow just
    // enough for it, and the window with them.
    int extra = 0;
    for (uikit::WrapButton *b : buttons) extra = qMax(extra, b->widthForWords() - b->width());
    if (extra > 0) {
        for (uikit::WrapButton *b : buttons) {
            const QRect r = b->geometry();
            b->setGeometry(r.x() > 0 ? r.x() + extra : r.x(), r.y(), r.width() + extra, r.height());
        }
        setFixedSize(width() + 2 * extra, height());
    }

    // Top 0, at the right edge of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - uikit::px(20), 0);
}

QPoint frmstampe::placeIn(const QSize &area, const QSize &outer) const
{
    // Inside the main window its right edge is that of the document area.
    return QPoint(area.width() - outer.width() - uikit::px(20), 0);
}

QPushButton *frmstampe::button(const QString &name) const
{
    return findChild<QPushButton *>(name);
}

void frmstampe::clicked(int entry)
{
    const CatalogueEntry &e = catalogueEntries().at(entry);
    if (e.pesetasFile.isEmpty()) {
        // Errors opening the search window are ignored like every print error.
        try {
            if (m_ctx.windows) m_ctx.windows->open(QStringLiteral("fr_stampa_fat"));
        } catch (...) {
        }
        return;
    }
    // The currency is the one the shop works in at this click.
    Stampa_report(m_ctx, catalogueFile(e, m_ctx.Usa_euro), e.formula);
}

} // namespace mercalo::reports
