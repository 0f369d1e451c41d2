#pragma once
// The two euro pictures of the band in "Pesetas y Euro": a coin and a note, drawn by us.
#include <QWidget>

namespace mercalo::settings {

class EuroPicture : public QWidget {
    Q_OBJECT
public:
    enum Kind { Coin, Note };
    EuroPicture(Kind kind, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Kind m_kind;
};

} // namespace mercalo::settings
