// The Code 39 drawing: patterns read back by an independent decoder, capitals, characters
// outside the set, the module, the picture's size and the text under the bars.
#include "labels/BarcodeDrawing.h"
#include "labels/Code39.h"
#include "ZbarDecode.h"

#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

using namespace mercalo::labels;
using mercalo::test::zbarDecode;

namespace {

// A picture box like the window's once prepared: 56 pixels inside, a 2-pixel border.
BarcodePicture preparedBox()
{
    BarcodePicture box(200, 60, 2);
    preparePicture(box);
    return box;
}

QImage draw(const QString &text, int innerHeight = 56)
{
    BarcodePicture box(200, innerHeight + 4, 2);
    box.font.setPointSizeF(8);
    Disegna_barcode(text, box);
    return box.picture();
}

// Widths of the black and white runs along one row of the bars.
QList<int> runs(const QImage &image, int row)
{
    QList<int> out;
    QRgb last = image.pixel(0, row);
    int n = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, row);
        if (c != last) {
            out << n;
            n = 0;
            last = c;
        }
        ++n;
    }
    out << n;
    return out;
}

// The band of rows the bars take (everything above the text).
QImage bars(const QImage &image) { return image.copy(0, 0, image.width(), 20); }

} // namespace

class TestCode39 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (!mercalo::test::haveZbar())
            QSKIP("zbarimg is not installed");
    }

    void theSetHasFortyThreeCharacters()
    {
        const QString set = code39Characters();
        QCOMPARE(set.size(), 43);
        for (const QChar c : set) {
            const char *p = code39Pattern(c);
            QVERIFY2(p, qPrintable(QString(c)));
            QCOMPARE(qstrlen(p), size_t(9));
            // Three of nine elements wide, and exactly one of them a space (two bars), except
            // the four characters whose three wide elements are all spaces.
            QCOMPARE(QByteArray(p).count('w'), 3);
        }
        QVERIFY(code39Pattern(QLatin1Char('*')));
        for (const char c : {'#', '@', 'a', '[', '_', '!', '&'})
            QVERIFY2(!code39Pattern(QLatin1Char(c)), &c);
    }

    void decodesBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("digits") << "0123456789" << "0123456789";
        QTest::newRow("letters A-M") << "ABCDEFGHIJKLM" << "ABCDEFGHIJKLM";
        QTest::newRow("letters N-Z") << "NOPQRSTUVWXYZ" << "NOPQRSTUVWXYZ";
        QTest::newRow("signs") << "1-2.3 4$5/6+7%8" << "1-2.3 4$5/6+7%8";
        QTest::newRow("small letters") << "abc123xyz" << "ABC123XYZ";
        QTest::newRow("leading A") << "A8012345" << "A8012345";
        QTest::newRow("hash leaves no trace") << "12#34" << "1234";
        QTest::newRow("at sign and accented") << "9@8\u00f17" << "987";
        // "*" inside the text would be a stop for the scanner ("12" of "12*34"): it draws nothing.
        QTest::newRow("star inside") << "12*34" << "1234";
        QTest::newRow("star at the ends") << "*56*" << "56";
        // Capitals never make new characters: sharp s has no capital of its own.
        QTest::newRow("sharp s") << "7\u00df8" << "78";
        QTest::newRow("article number") << "8001234567890" << "8001234567890";
    }
    void decodesBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QImage picture = draw(text);
        const auto decoded = zbarDecode(picture);
        QVERIFY2(decoded.has_value(), qPrintable(text));
        QCOMPARE(*decoded, expected);
    }

    void everyCharacterDecodesAlone_data()
    {
        QTest::addColumn<QString>("text");
        for (const QChar c : code39Characters())
            QTest::newRow(qPrintable(QStringLiteral("'%1'").arg(c))) << (QStringLiteral("00") + c + QStringLiteral("00"));
    }
    void everyCharacterDecodesAlone()
    {
        QFETCH(QString, text);
        const auto decoded = zbarDecode(draw(text));
        QVERIFY(decoded.has_value());
        QCOMPARE(*decoded, text);
    }

    void smallLettersAreDrawnAsCapitals()
    {
        // Bars and the text under them alike.
        QCOMPARE(draw(QStringLiteral("ab12cd")), draw(QStringLiteral("AB12CD")));
    }

    void hashLeavesNoTraceBetweenItsNeighbours()
    {
        const QImage withHash = draw(QStringLiteral("12#34"));
        const QImage without = draw(QStringLiteral("1234"));
        QCOMPARE(withHash.width(), without.width());
        QCOMPARE(bars(withHash), bars(without));
        // Only the written text differs.
        QVERIFY(withHash != without);
    }

    void startAndStopFrameTheCharacters()
    {
        // Module 1: a narrow gap, "*" (n w n n w n w n n), a narrow gap, "A" (w n n n n w n n w).
        const QList<int> r = runs(draw(QStringLiteral("A123")), 0);
        const QList<int> head = {1, 1, 2, 1, 1, 2, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 2};
        QCOMPARE(r.mid(0, head.size()), head);
        // The end: stop "*" (… w n n: wide bar, narrow space, narrow bar), then the final
        // narrow space and the margin of one module.
        QCOMPARE(r.mid(r.size() - 4), (QList<int>{2, 1, 1, 2}));
    }

    void module_data()
    {
        QTest::addColumn<int>("innerHeight");
        QTest::addColumn<int>("module");
        QTest::newRow("56") << 56 << 1;    // 1.4
        QTest::newRow("100") << 100 << 2;  // 2.5 to the even neighbour
        QTest::newRow("20") << 20 << 1;    // 0.5 goes to 0, raised to 1
        QTest::newRow("60") << 60 << 2;    // 1.5 to the even neighbour
        QTest::newRow("140") << 140 << 4;  // 3.5
        QTest::newRow("0") << 0 << 1;
    }
    void module()
    {
        QFETCH(int, innerHeight);
        QFETCH(int, module);
        QCOMPARE(moduleFor(innerHeight), module);
        if (innerHeight == 0)
            return;
        // The drawing uses it: the first gap and the first bar are one module wide, and the
        // picture is 13 modules per character plus two.
        const QImage picture = draw(QStringLiteral("1234"), innerHeight);
        const QList<int> r = runs(picture, 0);
        QCOMPARE(r.at(0), module);
        QCOMPARE(r.at(1), module);
        QCOMPARE(picture.width(), (13 * 6 + 2) * module);
        QCOMPARE(picture.height(), innerHeight);
    }

    void preparingBringsTheInnerHeightNear56()
    {
        BarcodePicture box(300, 84, 2);   // 80 inside
        preparePicture(box);
        QCOMPARE(box.outerHeight(), 59);  // 84 * 56 / 80 = 58.8
        QCOMPARE(box.innerHeight(), 55);
        QCOMPARE(box.font.pointSizeF(), 8.0);
        QCOMPARE(preparedBox().innerHeight(), 56);
    }

    void barsEndAboveTheTextAndTheTextIsWritten()
    {
        BarcodePicture box = preparedBox();
        Disegna_barcode(QStringLiteral("4711"), box);
        const QImage p = box.picture();
        const double h = QFontMetricsF(box.font, &box.canvas()).height();
        const int lastBarRow = int(std::floor(56 - 1.5 * h));
        const int firstBarColumn = 1;    // after the narrow gap
        QCOMPARE(QColor(p.pixel(firstBarColumn, 0)), QColor(Qt::black));
        QCOMPARE(QColor(p.pixel(firstBarColumn, lastBarRow)), QColor(Qt::black));
        QCOMPARE(QColor(p.pixel(firstBarColumn, lastBarRow + 1)), QColor(Qt::white));
        // Something black below the bars: the text.
        bool ink = false;
        for (int y = lastBarRow + 1; y < p.height() && !ink; ++y)
            for (int x = 0; x < p.width() && !ink; ++x)
                ink = QColor(p.pixel(x, y)) != QColor(Qt::white);
        QVERIFY(ink);
        // A new drawing starts clean: a shorter code leaves nothing of the longer one.
        Disegna_barcode(QStringLiteral("12345678901234"), box);
        Disegna_barcode(QStringLiteral("4711"), box);
        QCOMPARE(box.picture(), p);
    }

    void thePictureGoesToTheClipboard()
    {
        BarcodePicture box = preparedBox();
        Disegna_barcode(QStringLiteral("9876"), box);
        QClipboard *clipboard = QGuiApplication::clipboard();
        QVERIFY(clipboard);
        const QImage copied = clipboard->image();
        if (copied.isNull())
            QSKIP("this platform keeps no clipboard");
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32), box.picture().convertToFormat(QImage::Format_RGB32));
    }
};

QTEST_MAIN(TestCode39)
#include "test_code39.moc"
