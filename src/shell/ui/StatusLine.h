#pragma once
// The main window's status line: where the program speaks without interrupting. It holds named
// fields side by side (one per register, the last printout, ...); a field is created on first
// use, keeps its place, and is repainted only when its text or tone changes. It never opens a
// message box.
#include <QMap>
#include <QStatusBar>

class QLabel;

namespace mercalo::shell {

class StatusLine : public QStatusBar {
    Q_OBJECT
public:
    enum class Tone { Normal, Warning, Alarm };

    explicit StatusLine(QWidget *parent = nullptr);

    // Sets a field's text (an empty text hides the field). A clickable field emits clicked().
    void setField(const QString &name, const QString &text, Tone tone = Tone::Normal, bool clickable = false);
    void hideField(const QString &name);
    QLabel *field(const QString &name) const { return m_fields.value(name); }
    QString text(const QString &name) const;

signals:
    void clicked(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *ensure(const QString &name);

    QMap<QString, QLabel *> m_fields;
};

} // namespace mercalo::shell
