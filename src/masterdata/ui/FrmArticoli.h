#pragma once
// The article register "Listin General Articulos": one row of magazzino at a time through the
// bound record browser, with the supplier box, the barcode search, the stock load, the label
// hand-over and the price derivations.
#include "uikit/ChildWindow.h"

#include <QHash>
#include <QMap>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mercalo::uikit { class DataControl; }

namespace mercalo::masterdata {

class FrmArticoli : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmArticoli(Context &ctx, QWidget *parent = nullptr);
    ~FrmArticoli() override;

    // Becoming the active child: help line, euro layout, reposition, first focus.
    void activated() override;

    // The buttons' work (also what the Enter key and the leaving rules start).
    void save();            // the hidden "&Al dia"
    void newArticle();      // "&Nuevo"
    void deleteArticle();   // "&Elimitacion"
    void searchBarcode();   // "B&usca", Enter in Text2
    void loadStock();       // "C&arga"
    void printLabel();      // "&Etiqueta"

    // What happens when the focus leaves a control (called by the focus-out of the control).
    void leave(QWidget *control);
    // Enter in a control.
    void enterPressed(QWidget *control);

    QLineEdit *field(int index) const { return m_fields.value(index); }
    uikit::DataControl *dataControl() const { return m_data; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    void buildForm();
    void fillRates();
    void openSuppliers();
    void reposition();
    void validate(int action);
    void applyEuroLayout();
    void fieldChanged(int index);
    void selectRate(double code);
    void offerToggled();
    void supplierLeft();
    void databaseError(const QString &text);
    // R: the rate in percent of the selected list item; none without a readable selection.
    std::optional<double> selectedRate() const;
    void setBusy(bool busy);

    uikit::DataControl *m_data = nullptr;
    QMap<int, QLineEdit *> m_fields;
    QHash<QLineEdit *, int> m_indexOf;
    QMap<int, QLabel *> m_fieldLabels;
    QLabel *m_ptsPurchase = nullptr, *m_ptsSale = nullptr;
    QLabel *m_euroPurchase = nullptr, *m_euroSale = nullptr;
    QLineEdit *m_text1 = nullptr, *m_text2 = nullptr, *m_text3 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QCheckBox *m_check1 = nullptr;
    QPushButton *m_cmdAdd = nullptr, *m_cmdDelete = nullptr, *m_cmdUpdate = nullptr, *m_cmdClose = nullptr;
    QPushButton *m_command1 = nullptr, *m_command2 = nullptr, *m_command4 = nullptr;
    std::unique_ptr<Recordset> m_suppliers;   // read-only snapshot of fornitori
    QList<qint64> m_suppliersOfNewRow;          // linked under the code a new row shows
    bool m_closing = false;
};

} // namespace mercalo::masterdata
