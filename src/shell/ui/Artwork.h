#pragma once
// The shell's pictures, drawn by the program itself: palette buttons, help-panel pictures,
// backgrounds and the frames of the welcome animation. The shop folder's icone/ holds them as
// files (written by tools/artwork); a missing file is drawn here instead.
#include <QImage>
#include <QPixmap>
#include <QString>

namespace mercalo::shell::artwork {

constexpr int paletteIcons = 10;
constexpr int helpPictures = 5;
constexpr int welcomeFrames = 24;
constexpr int welcomeFrameMs = 90;

QImage paletteIcon(int index, int size = 40);
QImage helpPicture(int number, QSize size = QSize(64, 56));   // number 1..5
QImage mainBackground(QSize size = QSize(1280, 960));
QImage splashBackground(QSize size = QSize(1280, 1024));
QImage welcomeFrame(int frame, QSize size = QSize(449, 281));

// File names inside the shop folder's icone/.
QString paletteIconFile(int index);
QString helpPictureFile(int number);
inline const QString mainBackgroundFile = QStringLiteral("fondo.png");
inline const QString splashBackgroundFile = QStringLiteral("splash.png");
inline const QString welcomeFile = QStringLiteral("welcome.gif");

// A picture of the shop folder's icone/, or the drawn one when the file is missing or broken.
QImage load(const QString &shopFolder, const QString &file, const QImage &drawn);

} // namespace mercalo::shell::artwork
