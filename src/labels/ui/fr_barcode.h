#pragma once
// The label window: draws the Code 39 barcode of an article number, composes the label text
// and prints label sheets through barcode.rpt.
#include "labels/BarcodeDrawing.h"
#include "store/Context.h"
#include "uikit/ChildWindow.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace mercalo::labels {

// The picture box on screen: a sunken frame showing the kept drawing of a BarcodePicture and
// following its size.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(BarcodePicture &picture, QWidget *parent = nullptr);
    BarcodePicture &picture() { return m_picture; }
    void follow();      // takes the picture's size and repaints

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BarcodePicture &m_picture;
};

class fr_barcode : public uikit::ChildWindow {
    Q_OBJECT
public:
    static constexpr int kBorder = 2;   // the picture box's sunken border, pixels per side

    explicit fr_barcode(Context &ctx, QWidget *parent = nullptr);
    ~fr_barcode() override;

    // The window became active: called on QEvent::WindowActivate and, inside a
    // multiple-document area, when its sub-window becomes the active one.
    void activate();
    // Click of Command2, Enter in Text2, first selection of Option1.
    void generate();
    // Click of Command1.
    void print();

    BarcodePicture &picture() { return m_picture; }
    // The label text of the last generation.
    QString labelText() const { return m_label; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followSubWindow();
    void optionSelected();
    void adjustWidth();
    void copiesChanged();

    BarcodePicture m_picture;
    QString m_label;
    QPointer<QMdiSubWindow> m_subWindow;
    QPointer<QMdiArea> m_area;

    QLabel *m_label1;
    QLineEdit *m_text1;
    QLabel *m_label3;
    QLineEdit *m_text4;
    QLabel *m_label2Copies;
    QLineEdit *m_text2;
    QPushButton *m_command2;
    PictureBox *m_picture1;
    QPlainTextEdit *m_text3;
    QLabel *m_label2Font;
    QComboBox *m_combo1;
    QLabel *m_label2Size;
    QComboBox *m_combo2;
    QCheckBox *m_check1;
    QCheckBox *m_check2;
    QPushButton *m_command1;
    QPushButton *m_cmdExit;
    QRadioButton *m_option1;
};

} // namespace mercalo::labels
