// Writes the shell's pictures: palette buttons, help-panel pictures, backgrounds and the frames
// of the welcome animation (make-artwork turns the frames into icone/welcome.gif).
#include "shell/ui/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

using namespace mercalo::shell;

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Needs exactly two paths, the icon directory and then the frames directory; any other count
    // exits 2 before anything is drawn.
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: mercalo-artwork ICONE_DIR FRAMES_DIR\n";
        return 2;
    }
    const QDir icone(args[1]), frames(args[2]);
    // mkpath also creates missing parent folders, and it succeeds when the folder already exists.
    QDir().mkpath(icone.path());
    QDir().mkpath(frames.path());
    // ok only collects failures, so every picture is still written after one save fails; any
    // failed save makes the exit code 1.
    bool ok = true;
    for (int i = 0; i < artwork::paletteIcons; ++i)
        ok &= artwork::paletteIcon(i, 64).save(icone.filePath(artwork::paletteIconFile(i)));
    for (int n = 1; n <= artwork::helpPictures; ++n)
        ok &= artwork::helpPicture(n, QSize(96, 84)).save(icone.filePath(artwork::helpPictureFile(n)));
    ok &= artwork::mainBackground().save(icone.filePath(artwork::mainBackgroundFile));
    ok &= artwork::splashBackground().save(icone.filePath(artwork::splashBackgroundFile));
    for (int f = 0; f < artwork::welcomeFrames; ++f)
        ok &= artwork::welcomeFrame(f).save(frames.filePath(QStringLiteral("frame%1.png").arg(f, 2, 10, QLatin1Char('0'))));
    return ok ? 0 : 1;
}
