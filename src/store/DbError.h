#pragma once
#include <QString>
#include <stdexcept>

namespace mercalo {

// The one convention for database failures: every store call that fails throws DbError
// carrying the engine's own text; each call site decides (show a message, skip, go on).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }
private:
    QString m_text;
};

} // namespace mercalo
