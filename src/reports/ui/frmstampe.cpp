#include "reports/ui/frmstampe.h"

#include "reports/Catalogue.h"
#include "uikit/Twips.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace mercalo::reports {

frmstampe::frmstampe(Context &ctx, QWidget *parent)
    : uikit::ChildWindow(ctx, QStringLiteral("frmstampe"), parent)
{
    setWindowTitle(QStringLiteral("Imprentas"));
    // A fixed tool window without minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(uikit::pxSize(2610, 3360));
    setShrinksOnClose(true);

    const QList<CatalogueEntry> &entries = catalogueEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const CatalogueEntry &e = entries[i];
        auto *b = new QPushButton(e.caption, this);
        b->setObjectName(e.name);
        b->setToolTip(e.toolTip);
        b->setGeometry(uikit::pxRect(e.leftTwips, e.topTwips, 1335, 855));
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0C0C0; }"));
        connect(b, &QPushButton::clicked, this, [this, i] { clicked(i); });
    }

    // Top 0, at the right edge of the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().width() - width() - uikit::px(20), 0);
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
