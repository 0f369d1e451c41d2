#pragma once
// Window sizes and places are kept in twips (1/1440 inch); the screen shows 15 twips a pixel.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace mercalo::uikit {

constexpr int twipsPerPixel = 15;
constexpr int px(int twips) { return (twips + twipsPerPixel / 2) / twipsPerPixel; }
constexpr int twips(int pixels) { return pixels * twipsPerPixel; }
inline QSize pxSize(int widthTwips, int heightTwips) { return QSize(px(widthTwips), px(heightTwips)); }
inline QRect pxRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

} // namespace mercalo::uikit
