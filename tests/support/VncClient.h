/*
 * A small blocking client for the remote framebuffer protocol, used to drive the program's windows
 * and read its screen. connectTo() retries until the handshake succeeds; the handshake fixes the
 * pixel format to QImage's RGB32 and asks for raw encoding only. grab() depends on both settings,
 * because it copies the pixels straight into image rows. Reads and writes share one socket with
 * ten-second timeouts, so a silent server makes calls come back short instead of hanging.
 */
#pragma once
// Drives the real program's windows from outside: the program runs with Qt's VNC platform
// (QT_QPA_PLATFORM=vnc:size=WxH:port=N) and this client, speaking the remote framebuffer
// protocol, clicks, types and reads the screen back, as a user at a remote desktop would.
// Blocking calls, for tests.
#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace mercalo::test {

class VncClient {
public:
    VncClient() = default;
    ~VncClient() { closeSocket(); }
    VncClient(const VncClient &) = delete;
    VncClient &operator=(const VncClient &) = delete;

    // A local port nobody listens on now.
    static quint16 freePort()
    {
        // The kernel picks the port when binding port 0 on loopback; 0 is returned on failure.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        quint16 port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }

    // Keys by their X keysym: letters and digits are their own code.
    static constexpr quint32 kReturn = 0xff0d, kEscape = 0xff1b;

    // Connects and shakes hands, trying again until the program's server listens.
    bool connectTo(quint16 port, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Each attempt starts with a fresh socket, because a socket whose connect failed is
            // not reused.
            closeSocket();
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            // Because of these timeouts, read() returns early and callers see a short result.
            timeval wait{10, 0};   // no read or write waits longer than this
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && handshake()) return true;
            QThread::msleep(200);
        }
        closeSocket();
        return false;
    }

    void click(int x, int y)
    {
        // Move with no button held, press button 1 (mask bit 0), then release, all at the same
        // point.
        pointer(x, y, 0);
        pointer(x, y, 1);
        pointer(x, y, 0);
    }

    void key(quint32 keysym)
    {
        for (const quint8 down : {1, 0}) {
            // KeyEvent: type 4, the down flag, two padding bytes, then the keysym; pressed, then
            // released.
            QByteArray m(8, '\0');
            m[0] = 4;
            m[1] = char(down);
            qToBigEndian<quint32>(keysym, m.data() + 4);
            send(m);
        }
    }

    // The whole screen as it stands (a null image when the server does not answer).
    QImage grab()
    {
        QByteArray request(10, '\0');
        // FramebufferUpdateRequest: the incremental byte stays 0, so the whole screen from (0,0)
        // to the size from ServerInit is asked for.
        request[0] = 3;
        qToBigEndian<quint16>(quint16(m_width), request.data() + 6);
        qToBigEndian<quint16>(quint16(m_height), request.data() + 8);
        send(request);
        QImage image(m_width, m_height, QImage::Format_RGB32);
        // Black shows through wherever no rectangle arrives.
        image.fill(Qt::black);
        // Bell and cut-text messages are skipped until the update (type 0) arrives; any other
        // message type gives up.
        for (;;) {
            const QByteArray type = read(1);
            if (type.isEmpty()) return QImage();
            if (type[0] == 0) break;
            if (type[0] == 2) continue;   // bell
            if (type[0] == 3) {           // cut text
                const QByteArray head = read(7);
                if (head.size() < 7) return QImage();
                // The cut-text header is 3 padding bytes and a 4-byte length, and that many bytes
                // of text are thrown away.
                read(int(qFromBigEndian<quint32>(head.constData() + 3)));
                continue;
            }
            return QImage();
        }
        const QByteArray head = read(3);
        if (head.size() < 3) return QImage();
        // The rest of the update header: one padding byte and the rectangle count.
        const int rects = qFromBigEndian<quint16>(head.constData() + 1);
        for (int r = 0; r < rects; ++r) {
            const QByteArray rect = read(12);
            if (rect.size() < 12) return QImage();
            // The 4-byte encoding after x, y, w and h is ignored, since raw is the only encoding
            // asked for.
            const int x = qFromBigEndian<quint16>(rect.constData()), y = qFromBigEndian<quint16>(rect.constData() + 2);
            const int w = qFromBigEndian<quint16>(rect.constData() + 4), h = qFromBigEndian<quint16>(rect.constData() + 6);
            // A 100×20 rectangle is 8000 bytes; each row of 400 bytes goes to scan line y+row at
            // byte offset x*4.
            const QByteArray pixels = read(w * h * 4);   // raw, 32 bits little-endian, as asked
            if (pixels.size() < w * h * 4) return QImage();
            for (int row = 0; row < h; ++row)
                memcpy(image.scanLine(y + row) + x * 4, pixels.constData() + row * w * 4, size_t(w) * 4);
        }
        return image;
    }

private:
    bool handshake()
    {
        const QByteArray version = read(12);
        // The server's 12-byte version is echoed back, so the client speaks the same version.
        if (!version.startsWith("RFB ")) return false;
        send(version);
        // A 3.3 server chooses the security type and sends it as 4 bytes; later servers list the
        // types, the client picks type 1 and reads a 4-byte result.
        if (version.startsWith("RFB 003.003")) {
            if (read(4).size() < 4) return false;
        } else {
            const QByteArray n = read(1);
            if (n.isEmpty()) return false;
            read(quint8(n[0]));
            send(QByteArray(1, '\1'));   // no authentication
            if (read(4).size() < 4) return false;
        }
        // ClientInit with the shared flag set lets other clients stay connected.
        send(QByteArray(1, '\1'));   // shared
        // ServerInit: width, height, a 16-byte pixel format, then a name whose length is at offset
        // 20; the name is skipped.
        const QByteArray init = read(24);
        if (init.size() < 24) return false;
        m_width = qFromBigEndian<quint16>(init.constData());
        m_height = qFromBigEndian<quint16>(init.constData() + 2);
        read(int(qFromBigEndian<quint32>(init.constData() + 20)));
        // 32 bits per pixel, true colour, little-endian, red at bit 16: QImage's RGB32.
        QByteArray format(20, '\0');
        // SetPixelFormat (type 0, left zero): 32 bits per pixel, depth 24, the big-endian flag
        // left 0, true colour, maxima of 255, shifts of red 16, green 8 and blue 0.
        format[4] = 32;
        format[5] = 24;
        format[7] = 1;
        qToBigEndian<quint16>(255, format.data() + 8);
        qToBigEndian<quint16>(255, format.data() + 10);
        qToBigEndian<quint16>(255, format.data() + 12);
        format[14] = 16;
        format[15] = 8;
        send(format);
        QByteArray encodings(8, '\0');   // raw only
        // SetEncodings: type 2, a count of 1, and the encoding left zero, which is raw.
        encodings[0] = 2;
        qToBigEndian<quint16>(1, encodings.data() + 2);
        send(encodings);
        return true;
    }

    void pointer(int x, int y, quint8 buttons)
    {
        QByteArray m(6, '\0');
        // PointerEvent: type 5, the button mask, then x and y.
        m[0] = 5;
        m[1] = char(buttons);
        qToBigEndian<quint16>(quint16(x), m.data() + 2);
        qToBigEndian<quint16>(quint16(y), m.data() + 4);
        send(m);
    }

    void send(const QByteArray &bytes)
    {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // The loop handles partial sends; MSG_NOSIGNAL keeps a closed peer from raising
            // SIGPIPE, and an error stops quietly.
            const ssize_t n = ::send(m_fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n <= 0) return;
            done += n;
        }
    }

    QByteArray read(int n)
    {
        QByteArray out(n, '\0');
        int done = 0;
        while (done < n) {
            const ssize_t got = ::recv(m_fd, out.data() + done, size_t(n - done), 0);
            if (got <= 0) break;
            done += int(got);
        }
        // After a timeout or a close the result is shorter than asked, which every caller checks.
        out.truncate(done);
        return out;
    }

    void closeSocket()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    int m_width = 0, m_height = 0;
};

} // namespace mercalo::test
