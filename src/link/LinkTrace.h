#pragma once
// A trace of the dialogue with the registers, for diagnosis: every piece of a frame received
// and sent, one line each, with the time to the millisecond, as hex and as printable text:
//
//   10:31:02.118 A -> PC  03 31 31 30 ... 2A 35 04  |.110000000000P*5.|
//   10:31:02.120 PC -> A  03 28 31 2A 50 23 36 04  |.(1*P#6.|
//
// The register emulator writes its frames in the same form. The file is kept below a size:
// past it, the older half is dropped. Off, it costs the link nothing (no line is wrapped).
#include "link/SerialLine.h"

#include <QFile>
#include <QString>
#include <functional>

namespace mercalo::link {

// One line of the trace (without the newline).
QByteArray traceLine(const QTime &time, const QString &from, const QString &to, const QByteArray &bytes);

class LinkTrace {
public:
    static constexpr qint64 defaultLimit = 50LL * 1024 * 1024;

    explicit LinkTrace(qint64 limitBytes = defaultLimit) : m_limit(limitBytes) {}

    // Appends to `path`; false (with the reason) when it cannot be written.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOn() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // A frame piece the register sent (received == true) or the PC sent.
    void record(Cassa cassa, bool received, const QByteArray &bytes);

    // Called once when a write fails; the trace is off by then.
    std::function<void(const QString &why)> failed;

private:
    void dropOlderHalf();

    QFile m_file;
    qint64 m_limit;
    qint64 m_size = 0;
};

// A register's line that writes what passes through it to the trace.
class TracedLine : public SerialLine {
public:
    TracedLine(SerialLine &line, LinkTrace &trace, Cassa cassa) : m_line(line), m_trace(trace), m_cassa(cassa) {}
    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    void clearInput() override { m_line.clearInput(); }
    bool isOpen() const override { return m_line.isOpen(); }

private:
    SerialLine &m_line;
    LinkTrace &m_trace;
    Cassa m_cassa;
};

} // namespace mercalo::link
