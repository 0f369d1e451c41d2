#pragma once
// One register's serial line as the dialogue sees it.
#include <QByteArray>

namespace mercalo::link {

enum class Cassa { A, B };

class SerialLine {
public:
    virtual ~SerialLine() = default;
    virtual QByteArray readAll() = 0;          // everything received so far
    virtual void write(const QByteArray &) = 0;
    virtual void clearInput() = 0;             // clear the receive buffer
    virtual bool isOpen() const = 0;
};

} // namespace mercalo::link
