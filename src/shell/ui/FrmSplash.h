#pragma once
// The splash window: the title, the welcome animation, 4.5 s or a key, then the main window.
#include "store/Context.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QMovie;

namespace mercalo::shell {

class FrmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int showMs = 4500;

    explicit FrmSplash(Context &ctx, QWidget *parent = nullptr);
    QTimer &timer() { return m_timer; }
    QLabel *animationArea() const { return m_animation; }
    QMovie *movie() const { return m_movie; }
    bool ended() const { return m_ended; }

signals:
    // Emitted once, when the splash ends (timer or key): time to show the main window.
    void finished();

public slots:
    void end();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void placeControls();

    Context &m_ctx;
    QImage m_background;
    QLabel *m_title;
    QLabel *m_welcome;
    QLabel *m_credit;
    QLabel *m_address;
    QLabel *m_animation;
    QMovie *m_movie = nullptr;
    QTimer m_timer;
    bool m_ended = false;
};

} // namespace mercalo::shell
