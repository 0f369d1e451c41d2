#pragma once
// "Pesetas y Euro": the changeover date, the rate, the two euro switches and the
// re-computation of the euro sale prices after a change of the rate.
#include "uikit/ChildWindow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mercalo::settings {

class EuroPicture;

class FrmEuro : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrmEuro(Context &ctx, QWidget *parent = nullptr);

    void activated() override;
    // The load place: low in the middle of the area the window lives in.
    QPoint placeIn(const QSize &area, const QSize &outer) const override;
    void ok();        // "&Ok"
    void anula();     // "&Anula"
    void tick();      // one step of the euro pictures (the 40 ms timer)
    bool busy() const { return m_busy; }
    // Rows between two pauses of the re-computation (tests make it small).
    void setRowsPerPause(int rows) { m_rowsPerPause = rows; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool unloadWork() override;

private:
    QWidget *frame();
    QSize screenSize();
    void applyEnabling();
    void dateEdited(const QString &text);
    bool leavingWithinWindow(QEvent *event) const;
    void refuse(const QString &text, QLineEdit *box);
    void placePictures();
    void placeForLoad();

    double m_oldRate = 0;      // the rate in force when the window last became active
    bool m_busy = false;
    bool m_placed = false;     // the load placement was made on the frame the window lives in
    bool m_animating = false;
    bool m_closing = false;
    int m_rowsPerPause = 0;   // 0: the pass sizes its batches itself
    int m_pic1Left = 0, m_pic2Left = 4320;   // twips
    bool m_firstMoving = true;

    QLineEdit *m_date = nullptr, *m_rate = nullptr;
    QCheckBox *m_usaEuro = nullptr, *m_ticket = nullptr;
    QPushButton *m_ok = nullptr, *m_anula = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_waiting = nullptr;
    QWidget *m_band = nullptr;
    EuroPicture *m_pic1 = nullptr, *m_pic2 = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace mercalo::settings
