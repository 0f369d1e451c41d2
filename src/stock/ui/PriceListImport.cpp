#include "stock/ui/PriceListImport.h"

#include <QFileDialog>
#include <QFileInfo>

namespace mercalo::stock {

QString QtFileChooser::choosePriceList(const QString &folder, const QString &preselected)
{
    // Given a full path, the dialog opens in its folder with the name filled in.
    const QString start = preselected.isEmpty() ? folder : preselected;
    return QFileDialog::getOpenFileName(m_parent, QStringLiteral("Lectura Listin"), start,
                                        QStringLiteral("Listin (*.txt *.TXT);;Todos los archivos (*)"));
}

PriceListOutcome runPriceListImport(Context &ctx, QWidget *parent)
{
    QtFileChooser chooser(parent);
    return Carica_listino(ctx, chooser);
}

} // namespace mercalo::stock
