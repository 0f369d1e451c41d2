#include "stock/ui/PriceListImport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <memory>

namespace mercalo::stock {

namespace {

// Shown once an import has gone on for this long.
constexpr qint64 kShowProgressAfterMs = 400;

} // namespace

QString QtFileChooser::choosePriceList(const QString &folder, const QString &preselected)
{
    // Given a full path, the dialog opens in its folder with the name filled in.
    const QString start = preselected.isEmpty() ? folder : preselected;
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Lectura Listin"), start,
                                        QStringLiteral("Listin (*.txt *.TXT);;Todos los archivos (*)"));
}

PriceListOutcome runPriceListImport(Context &ctx, QWidget *parent, FileChooser *chooser)
{
    QtFileChooser dialog(parent);
    // Between two batches the events run: the registers' ticks are served while the lines go in.
    // The user waits meanwhile: a modal note keeps the windows from being worked on (and a
    // second import from starting) until the import is done.
    std::unique_ptr<QProgressDialog> note;
    QElapsedTimer running;
    auto pause = [&](bool over) {
        if (over) {
            note.reset();
            return;
        }
        if (!running.isValid()) running.start();
        if (!note && running.elapsed() >= kShowProgressAfterMs) {
            note = std::make_unique<QProgressDialog>(QStringLiteral("Introduciendo listin, esperar......"), QString(), 0, 0, parent);
            note->setObjectName(QStringLiteral("listinEnCurso"));
            note->setWindowTitle(QStringLiteral("Lectura Listin"));
            note->setWindowModality(Qt::ApplicationModal);
            note->setMinimumDuration(0);
            note->setCancelButton(nullptr);
            note->show();
        }
        QCoreApplication::processEvents();
    };
    PriceListOutcome out = Carica_listino(ctx, chooser ? *chooser : dialog, pause);
    return out;
}

} // namespace mercalo::stock
