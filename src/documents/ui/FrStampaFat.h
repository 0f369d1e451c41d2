#pragma once
// The document search window "fr_stampa_fat": finds stored invoices or delivery notes by a part
// of the customer's name and by year, and prints the selected one again.
#include "documents/Reprint.h"
#include "uikit/ChildWindow.h"

#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace mercalo::uikit { class DataControl; }

namespace mercalo::documents {

class FrStampaFat : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrStampaFat(Context &ctx, QWidget *parent = nullptr);
    ~FrStampaFat() override;

    // What the controls run (tests call them as the controls would).
    void chooseKind(ReprintKind kind);   // a click on Option1 / Option2
    ReprintKind kind() const { return m_kind; }
    void search();                       // "&Busca"
    void print();                        // "&Imprenta"

    QTableWidget *grid() const { return m_grid; }
    uikit::DataControl *data() const { return m_data1; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setColumns(bool justOpened);
    void fillGrid();

    ReprintKind m_kind = ReprintKind::Invoices;
    QRadioButton *m_option1 = nullptr;
    QRadioButton *m_option2 = nullptr;
    std::array<QLineEdit *, 2> m_text1{};
    QPushButton *m_command1 = nullptr, *m_command2 = nullptr, *m_command3 = nullptr;
    QTableWidget *m_grid = nullptr;
    uikit::DataControl *m_data1 = nullptr;
    bool m_filling = false;
};

} // namespace mercalo::documents
