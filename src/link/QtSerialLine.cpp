#include "link/QtSerialLine.h"

namespace mercalo::link {

QtSerialLine::QtSerialLine()
{
    connect(&m_port, &QSerialPort::errorOccurred, this, &QtSerialLine::onError);
}

QtSerialLine::~QtSerialLine()
{
    if (m_port.isOpen())
        m_port.close();
}

std::unique_ptr<QtSerialLine> QtSerialLine::open(const QString &device, QString *error)
{
    std::unique_ptr<QtSerialLine> line(new QtSerialLine);
    QSerialPort &p = line->m_port;
    p.setPortName(device);
    p.setBaudRate(QSerialPort::Baud9600);
    p.setDataBits(QSerialPort::Data8);
    p.setParity(QSerialPort::NoParity);
    p.setStopBits(QSerialPort::OneStop);
    p.setFlowControl(QSerialPort::NoFlowControl);
    // Larger than anything a register sends between two ticks.
    p.setReadBufferSize(0);
    if (!p.open(QIODevice::ReadWrite)) {
        if (error)
            *error = p.errorString();
        return nullptr;
    }
    // A failure to set a line option (DTR/RTS on a pseudo-terminal has none) is no reason to
    // refuse the port: the register only needs the data lines.
    p.clearError();
    return line;
}

std::unique_ptr<QtSerialLine> QtSerialLine::openCom(const Context &ctx, int port, QString *error)
{
    const QMap<int, QString> devices = ctx.comDevices.isEmpty() ? Context::defaultComDevices() : ctx.comDevices;
    const QString device = devices.value(port);
    if (port < 1 || port > 4 || device.isEmpty()) {
        if (error)
            *error = QStringLiteral("COM%1: no device").arg(port);
        return nullptr;
    }
    return open(device, error);
}

void QtSerialLine::onError(QSerialPort::SerialPortError error)
{
    // Once the far end is gone QSerialPort reports ReadError again and again: close the
    // line instead of spinning on it. A device that vanished (an adapter pulled out, a
    // pseudo-terminal's far end closed) is reported as not found.
    if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError
        || error == QSerialPort::DeviceNotFoundError) {
        if (m_port.isOpen()) {
            m_port.close();
            emit closed();
        }
    }
}

QByteArray QtSerialLine::readAll()
{
    if (!m_port.isOpen())
        return QByteArray();
    return m_port.readAll();
}

void QtSerialLine::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        return;
    m_port.write(bytes);
    // Hand the bytes to the driver now rather than at the next turn of the event loop.
    m_port.flush();
}

void QtSerialLine::clearInput()
{
    if (!m_port.isOpen())
        return;
    if (!m_port.clear(QSerialPort::Input))
        m_port.readAll();
}

qint64 QtSerialLine::bytesAvailable() const
{
    return m_port.isOpen() ? m_port.bytesAvailable() : 0;
}

bool QtSerialLine::isOpen() const
{
    return m_port.isOpen();
}

void QtSerialLine::close()
{
    if (m_port.isOpen()) {
        m_port.close();
        emit closed();
    }
}

} // namespace mercalo::link
