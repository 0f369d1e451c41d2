#pragma once
// The document entry window "fat_man": prepares one invoice or delivery note (from a register
// ticket, from a delivery note, or from lines typed here) and posts it with "&Ok".
#include "documents/DocumentPosting.h"
#include "uikit/ChildWindow.h"

#include <array>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace mercalo::documents {

class FatMan : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FatMan(Context &ctx, QWidget *parent = nullptr);
    ~FatMan() override;

    // The main window calls this when the window becomes the active child (at opening and on
    // coming back from another window); a message box closing is not a coming back.
    void activated() override;

    // What the controls run (tests call them as the controls would).
    void chooseKind(DocumentKind kind);   // a click on Option4 / Option3 / Option2 / Option1
    DocumentKind kind() const;
    void addLine();                       // "->"
    void removeLine();                    // "<-"
    void post();                          // "&Ok"
    void transportChosen();               // the user picks an entry of Combo1

    // The window's snapshot of magazzino, opened at load.
    ArticleSnapshot *articles() const { return m_articles.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    QLineEdit *edit(const QString &name, int x, int y, int w);
    QLabel *label(const QString &text, int x, int y, int w);
    void setField(QWidget *field, bool enabled);
    DocumentForm form() const;

    // Event handlers of the boxes.
    void enterPressed(QLineEdit *box);
    void backspacePressed(QLineEdit *box);
    void lostFocus(QLineEdit *box);
    void gotFocus(QLineEdit *box);
    void dateChanged(QLineEdit *box);
    void hourChanged();
    void registerChanged();
    void quantityChanged();
    void customerByName();
    void customerByCode();
    void articleByName();
    void showMessage(const QString &text);
    void selectAll(QLineEdit *box);
    void focusTo(QWidget *field);

    std::unique_ptr<ArticleSnapshot> m_articles;
    std::array<QRadioButton *, 5> m_option{};   // 1..4
    QLabel *m_label4 = nullptr;
    QLabel *m_label6 = nullptr;
    QLineEdit *m_text1 = nullptr, *m_text2 = nullptr, *m_text3 = nullptr, *m_text4 = nullptr, *m_text5 = nullptr;
    QLineEdit *m_text6 = nullptr, *m_text7 = nullptr, *m_text9 = nullptr, *m_text10 = nullptr;
    std::array<QLineEdit *, 11> m_text8{};
    QComboBox *m_combo1 = nullptr;
    QListWidget *m_list1 = nullptr;
    QPushButton *m_command1 = nullptr, *m_command2 = nullptr, *m_command3 = nullptr, *m_command4 = nullptr;
    bool m_checking = false;   // a focus check is running: the focus moves it makes run no other check
    bool m_closing = false;
};

} // namespace mercalo::documents
