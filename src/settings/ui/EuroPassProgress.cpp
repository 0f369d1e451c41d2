/*
 * Finishes an interrupted euro price pass behind a modal progress dialog, letting events run
 * between batches.
 */
#include "settings/ui/EuroPassProgress.h"

#include "settings/Euro.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace mercalo::settings {

void finishPendingEuroPass(Context &ctx, QWidget *parent)
{
    if (!ctx.Base_dati || !euroPassPending(ctx.db())) return;
    // An empty cancel text gives the dialog no cancel button. The range 0..1 lasts until started()
    // sets the real total.
    QProgressDialog dialog(QStringLiteral("Terminando el calculo de los precios en Euro......"), QString(), 0, 1, parent);
    dialog.setObjectName(QStringLiteral("frm_euro_pendiente"));
    dialog.setWindowTitle(QStringLiteral("Pesetas y Euro"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // Without these settings, reaching the maximum would hide or reset the dialog before the pass
    // returns.
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.show();
    finishEuroPass(
        ctx.db(), [&dialog](int total) { dialog.setMaximum(qMax(total, 1)); },
        [&dialog](int done) {
            dialog.setValue(qMin(done, dialog.maximum()));
            // Events run here, between committed batches.
            QCoreApplication::processEvents();
        });
}

} // namespace mercalo::settings
