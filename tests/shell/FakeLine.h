#pragma once
// A serial line in memory: what the register "sent" waits in `input`; what we wrote is kept.
#include "link/SerialLine.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <memory>
#include <functional>

namespace mercalo::test {

class FakeLine : public link::SerialLine {
public:
    QByteArray input;
    QList<QByteArray> written;
    int reads = 0;
    std::function<void()> onRead;   // runs inside readAll (a nested event loop, say)
    std::function<void()> onWrite;  // runs inside write, before the bytes are kept (it may throw)
    bool open = true;               // false: the device went away

    QByteArray readAll() override
    {
        ++reads;
        if (onRead) onRead();
        QByteArray in = input;
        input.clear();
        return in;
    }
    void write(const QByteArray &data) override
    {
        if (onWrite) onWrite();
        written << data;
    }
    void clearInput() override { input.clear(); }
    bool isOpen() const override { return open; }
};

// Opens fake lines by device name and records which devices were asked for.
struct FakePorts {
    QStringList opened;
    QStringList failing;                  // devices that cannot be opened
    QMap<QString, FakeLine *> lines;      // the lines handed out (owned by the polling)

    std::unique_ptr<link::SerialLine> open(const QString &device, QString *error)
    {
        opened << device;
        if (failing.contains(device)) {
            if (error) *error = QStringLiteral("busy");
            return nullptr;
        }
        auto line = std::make_unique<FakeLine>();
        lines[device] = line.get();
        return line;
    }
    auto opener()
    {
        return [this](const QString &device, QString *error) { return open(device, error); };
    }
};

} // namespace mercalo::test
