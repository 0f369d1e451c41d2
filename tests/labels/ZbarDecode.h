#pragma once
// Reads a drawn barcode back with zbarimg, an independent Code 39 decoder. The picture gets a
// white quiet zone and is scaled up (whole pixels, no smoothing) for decoding only.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

namespace mercalo::test {

inline bool haveZbar() { return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(); }

// The decoded text, or nothing when zbarimg finds no barcode.
inline std::optional<QString> zbarDecode(const QImage &picture, int scale = 3)
{
    QTemporaryDir dir;
    const int margin = 20;
    QImage padded(picture.width() + 2 * margin, picture.height() + 2 * margin, QImage::Format_RGB32);
    padded.fill(Qt::white);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            padded.setPixel(x + margin, y + margin, picture.pixel(x, y));
    const QImage big = padded.scaled(padded.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("decode.png"));
    if (!big.save(file, "PNG"))
        return std::nullopt;
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(60000) || zbar.exitStatus() != QProcess::NormalExit || zbar.exitCode() != 0)
        return std::nullopt;
    QString out = QString::fromUtf8(zbar.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

} // namespace mercalo::test
