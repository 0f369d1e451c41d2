#include "shell/HelpTicker.h"

namespace mercalo::shell {

void HelpTicker::load(const QString &message)
{
    m_text = message;
    m_caret = 0;
    m_ticks = 0;
    m_picture = 1;
    m_shown = 1;
}

bool HelpTicker::tick(const QString &message)
{
    ++m_caret;
    if (m_caret >= m_text.size()) m_caret = m_text.isEmpty() ? 0 : 1;

    bool changed = false;
    // Only a long text follows the help line: a short one stays until the panel is reopened.
    if (m_text.size() > longText && m_text != message) {
        m_text = message;
        m_caret = 0;
        changed = true;
    }

    ++m_ticks;
    if (m_ticks % 5 == 0) {
        m_shown = m_picture;
        m_ticks = 1;
        m_picture = m_picture % pictures + 1;
    }
    return changed;
}

} // namespace mercalo::shell
