#pragma once
// The menu's "&Lectura Listin": the price-list import with the real file chooser.
#include "stock/PriceList.h"

class QWidget;

namespace mercalo::stock {

// A file dialog that opens where removable media appear, with LISTINO.TXT preselected.
class QtFileChooser : public FileChooser {
public:
    explicit QtFileChooser(QWidget *parent = nullptr) : m_parent(parent) {}
    QString choosePriceList(const QString &folder, const QString &preselected) override;
private:
    QWidget *m_parent;
};

// Entry point for the shell's menu: the import with the file dialog (or `chooser`, when given),
// the window's events running between its batches.
PriceListOutcome runPriceListImport(Context &ctx, QWidget *parent = nullptr, FileChooser *chooser = nullptr);

} // namespace mercalo::stock
