#pragma once
// A serial line in memory: the test puts in what the register sent and reads what the PC
// wrote, one write per frame.
#include "link/SerialLine.h"

#include <QByteArrayList>

namespace mercalo::link::test {

class FakeLine : public SerialLine {
public:
    QByteArray input;            // received, not yet read
    QByteArrayList written;      // one entry per write
    int clears = 0;
    bool open = true;
    QByteArray arrivesDuringTick; // lands in the buffer right after the read (dropped by a clear)

    QByteArray readAll() override
    {
        QByteArray r = input;
        input = arrivesDuringTick;
        arrivesDuringTick.clear();
        return r;
    }
    void write(const QByteArray &bytes) override { written << bytes; }
    void clearInput() override { ++clears; input.clear(); }
    bool isOpen() const override { return open; }

    QByteArray takeLast() { return written.isEmpty() ? QByteArray() : written.takeLast(); }
};

} // namespace mercalo::link::test
