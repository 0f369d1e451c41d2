#pragma once
// The help panel's walk: every 100 ms the caret moves one character on, a long text is
// refreshed from the current help line, and every few ticks the next of five pictures shows.
#include <QString>

namespace mercalo::shell {

class HelpTicker {
public:
    static constexpr int intervalMs = 100;
    static constexpr int longText = 60;     // texts longer than this are refreshed every tick
    static constexpr int pictures = 5;

    // At the panel's load: the text, tick counter 0, picture number 1.
    void load(const QString &message);
    // One tick; `message` is the current help line. Returns true when the text changed.
    bool tick(const QString &message);

    QString text() const { return m_text; }
    int caret() const { return m_caret; }
    int tickCounter() const { return m_ticks; }
    int pictureNumber() const { return m_picture; }   // the next picture to show
    int shownPicture() const { return m_shown; }      // the picture on screen

private:
    QString m_text;
    int m_caret = 0;
    int m_ticks = 0;
    int m_picture = 1;
    int m_shown = 1;
};

} // namespace mercalo::shell
