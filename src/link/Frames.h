#pragma once
// The two frame formats of the register line. Everything on the line is bytes: one byte
// per character (Latin-1), positions counted from 1 as the register's manual does.
#include <QByteArray>
#include <QString>

namespace mercalo::link {

// Text <-> line bytes. Characters beyond Latin-1 cannot travel and become '?'.
QByteArray toLine(const QString &text);
QString fromLine(const QByteArray &bytes);

namespace rk40 {
// 03, length (38 + n), tag, payload, checksum high, checksum low, 04. The checksum is the
// sum of the bytes before it modulo 4096, split in two characters of six bits + 32.
QByteArray frame(char tag, const QByteArray &payload);
int checksum(const QByteArray &bytesBeforeChecksum);
} // namespace rk40

namespace rk80 {
// 04, length (47 + n), tag, blank, payload, 02, checksum, 03. The checksum is the XOR of
// every byte before it (the 02 included), low seven bits + 40.
QByteArray frame(char tag, const QByteArray &payload);
int checksum(const QByteArray &bytesBeforeChecksum);
// What the register sent from position 5 on: the frame's length minus 6 bytes (so it
// ends with the 02 of a well-formed frame). Empty when the frame is too short for one.
QByteArray payload(const QByteArray &received);
} // namespace rk80

} // namespace mercalo::link
