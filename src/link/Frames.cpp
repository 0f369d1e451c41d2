/*
 * Builds the two register frame formats and converts text to and from line bytes. Each frame puts
 * a start byte, a length byte, the tag and the payload first, then a checksum computed over
 * exactly those bytes already appended, then an end byte.
 */
#include "link/Frames.h"

namespace mercalo::link {

QByteArray toLine(const QString &text)
{
    return text.toLatin1();
}

QString fromLine(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

namespace rk40 {

int checksum(const QByteArray &bytes)
{
    int sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    return sum % 4096;
}

QByteArray frame(char tag, const QByteArray &payload)
{
    QByteArray f;
    f.reserve(int(payload.size()) + 6);
    f.append('\x03');
    // A length beyond one byte cannot be told; it wraps (replies stay far below).
    f.append(static_cast<char>((38 + payload.size()) & 0xFF));
    f.append(tag);
    f.append(payload);
    const int s = checksum(f);
    // Example: a sum of 4000 gives 4000/64 = 62 and 4000%64 = 32, so the bytes 94 and 64. Since
    // the sum is below 4096, both halves stay within 32..95.
    f.append(static_cast<char>(s / 64 + 32));
    f.append(static_cast<char>(s % 64 + 32));
    f.append('\x04');
    return f;
}

} // namespace rk40

namespace rk80 {

int checksum(const QByteArray &bytes)
{
    int x = 0;
    for (const char c : bytes)
        x ^= static_cast<unsigned char>(c);
    // The XOR lies in 0..255, masked to 0..127, so the byte sent lies in 40..167.
    return (x & 127) + 40;
}

QByteArray frame(char tag, const QByteArray &payload)
{
    QByteArray f;
    f.reserve(int(payload.size()) + 7);
    f.append('\x04');
    f.append(static_cast<char>((47 + payload.size()) & 0xFF));
    f.append(tag);
    f.append(' ');
    f.append(payload);
    f.append('\x02');
    f.append(static_cast<char>(checksum(f)));
    f.append('\x03');
    return f;
}

QByteArray payload(const QByteArray &received)
{
    const qsizetype n = received.size() - 6;
    // A reply of 6 bytes or fewer leaves n at 0 or below, so there is nothing to return.
    if (n <= 0)
        return QByteArray();
    return received.mid(4, n);
}

} // namespace rk80

} // namespace mercalo::link
