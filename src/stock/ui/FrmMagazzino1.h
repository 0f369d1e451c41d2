#pragma once
// The stock window "Cargo de almacen": the whole table magazzino in a grid, a barcode search,
// a quantity box and the booking that loads (or, with a minus sign, unloads) the grid's
// current article.
#include "stock/StockBooking.h"
#include "uikit/ChildWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace mercalo::stock {

class StockGridModel;

class FrmMagazzino1 : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmMagazzino1(Context &ctx, QWidget *parent = nullptr);
    ~FrmMagazzino1() override;

    void activated() override;

    // Command2 / Enter in Text2.
    void search();
    // Command1 / Enter in Text1.
    BookingResult book();
    // Command3: the article window on the current article.
    void details();
    // Command4: the reorder list.
    void printReorderList();

    StockGridModel *model() const { return m_model; }
    // The grid's current row, -1 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);
    // Runs the record source again; the grid stays on the same article when it is still there.
    void refreshGrid();

    // The strip under the grid that holds the boxes, the buttons and the data control.
    QWidget *buttonStrip() const { return m_strip; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool unloadWork() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutControls();
    void reposition();
    void hourglass();
    void normalPointer();
    void moveBy(int how);

    StockGridModel *m_model;
    QTableView *m_grid;
    QWidget *m_strip;
    QWidget *m_data;
    QLabel *m_dataCaption;
    QLineEdit *m_text1;
    QLineEdit *m_text2;
    QPushButton *m_command1, *m_command2, *m_command3, *m_command4, *m_close;
    bool m_hourglass = false;
};

} // namespace mercalo::stock
