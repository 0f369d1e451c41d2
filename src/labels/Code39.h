#pragma once
// The Code 39 ("3 of 9") symbology: the 43 data characters and the start/stop character.
#include <QChar>
#include <QString>

namespace mercalo::labels {

// The characters Code 39 can carry (start/stop "*" not included).
QString code39Characters();

// The nine elements of a character's pattern, in drawing order bar, space, bar, ..., bar:
// 'n' for a narrow element, 'w' for a wide one. nullptr for a character outside the set
// (including small letters: the caller turns the text to capitals first).
const char *code39Pattern(QChar c);

} // namespace mercalo::labels
