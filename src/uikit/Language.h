#pragma once
// The program speaks Spanish whatever the machine's language: Qt's own texts (question box
// buttons, the child windows' system menu, the file chooser) and the names of months and days.
class QCoreApplication;

namespace mercalo::uikit {

// Installs Qt's Spanish translations into `app` and makes Spanish (Spain) the default locale.
// False when the translations are not on the machine (Qt's English texts stay).
bool speakSpanish(QCoreApplication &app);

} // namespace mercalo::uikit
