#pragma once
// A register line on a real serial port: 9600 baud, 8 data bits, no parity, one stop bit,
// no handshake.
#include "link/SerialLine.h"
#include "store/Context.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <memory>

namespace mercalo::link {

class QtSerialLine : public QObject, public SerialLine {
    Q_OBJECT
public:
    // Opens the device (a path such as /dev/ttyS0 or a pseudo-terminal, or COM1 on Windows).
    // Returns nullptr and fills *error when the port cannot be opened.
    static std::unique_ptr<QtSerialLine> open(const QString &device, QString *error = nullptr);
    // Opens COM1-COM4 (port 1-4) through the context's device map (--comN overrides the
    // system's default devices).
    static std::unique_ptr<QtSerialLine> openCom(const Context &ctx, int port, QString *error = nullptr);
    ~QtSerialLine() override;

    QByteArray readAll() override;
    void write(const QByteArray &bytes) override;
    void clearInput() override;
    bool isOpen() const override;
    // Bytes received and not read yet (what the next read returns, as far as the event loop
    // has taken it from the device).
    qint64 bytesAvailable() const;

    QString device() const { return m_port.portName(); }
    void close();

signals:
    // The line went away (device unplugged, far end of a pseudo-terminal closed): the port
    // has been closed and stays closed.
    void closed();

private:
    QtSerialLine();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
};

} // namespace mercalo::link
