/*
 * Checks the byte-level helpers of the register link against fixed expectations: the RK40 and RK80
 * frame builders with their length characters and checksums, RK80 payload extraction from short
 * and full frames, the Latin-1 conversion between text and line bytes, escaping of LIKE wildcards,
 * and the ten-character RK40 price field. Every check is table-driven with QTest data rows and
 * needs neither a shop nor a line.
 */
#include "link/Frames.h"
#include "link/RegisterLink.h"

#include <QtTest>

using namespace mercalo::link;

class TstLinkFrames : public QObject {
    Q_OBJECT
private slots:
    void rk40Frame_data()
    {
        QTest::addColumn<char>("tag");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("idle") << '1' << QByteArray("*P") << QByteArray::fromHex("032831 2A50 2336 04");
        // For an empty payload with tag '1' the sum is 3 + 38 + 49 = 90, which gives check
        // characters 90 / 64 + 32 = 33 and 90 % 64 + 32 = 58.
        QTest::newRow("empty") << '1' << QByteArray() << QByteArray::fromHex("032631 213A 04");
    }
    void rk40Frame()
    {
        QFETCH(char, tag);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, bytes);
        QCOMPARE(rk40::frame(tag, payload).toHex(' '), bytes.toHex(' '));
    }

    void rk40ChecksumStaysInRange()
    {
        // A long payload of high bytes: the sum passes 4096 and both characters stay 32..95.
        const QByteArray f = rk40::frame('\xff', QByteArray(33, '\xfe'));
        QCOMPARE(f.size(), 33 + 6);
        // The length character is 38 plus the payload size, here 71.
        QCOMPARE(static_cast<unsigned char>(f[1]), 38 + 33);
        int sum = 0;
        // The checksum covers start byte, length, tag and payload, is taken modulo 4096 and split
        // into two six-bit halves, each offset by 32, so both characters fall in 32..95.
        for (int i = 0; i < 3 + 33; ++i) sum += static_cast<unsigned char>(f[i]);
        sum %= 4096;
        QCOMPARE(static_cast<unsigned char>(f[36]), sum / 64 + 32);
        QCOMPARE(static_cast<unsigned char>(f[37]), sum % 64 + 32);
        QVERIFY(static_cast<unsigned char>(f[36]) <= 95);
        QCOMPARE(f.back(), '\x04');
    }

    void rk80Frame_data()
    {
        QTest::addColumn<char>("tag");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("idle") << '1' << QByteArray("0") << QByteArray::fromHex("0430312030023F03");
        // For RK80 the length character is 47 plus the payload size; with an empty payload and tag
        // '1' the XOR of 4, 47, 49, 32 and 2 is 56, and 56 + 40 = 96 is the check character.
        QTest::newRow("empty") << '1' << QByteArray() << QByteArray::fromHex("042F31200260 03");
    }
    void rk80Frame()
    {
        QFETCH(char, tag);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, bytes);
        QCOMPARE(rk80::frame(tag, payload).toHex(' '), bytes.toHex(' '));
    }

    void rk80ChecksumHighBytes()
    {
        const QByteArray f = rk80::frame('\x90', QByteArray("\xff\x80", 2));
        int x = 0;
        // The XOR runs over every byte before the check character, the 0x02 marker included, and
        // only its low seven bits count, so even high bytes give a character in 40..167.
        for (int i = 0; i < f.size() - 2; ++i) x ^= static_cast<unsigned char>(f[i]);
        QCOMPARE(static_cast<unsigned char>(f[f.size() - 2]), (x & 127) + 40);
    }

    void rk80Payload_data()
    {
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("poll frame") << rk80::frame('5', "A") << QByteArray("A\x02");
        // The payload is the bytes from index 4 up to the last two, whatever the length character
        // says: six bytes or fewer give nothing, seven give one byte, and a full frame keeps its
        // trailing 0x02.
        QTest::newRow("four bytes") << QByteArray("\x04\x2c\x35 ") << QByteArray();
        QTest::newRow("five bytes") << QByteArray("\x04\x2c\x35 B") << QByteArray();
        QTest::newRow("six bytes") << QByteArray("\x04\x2c\x35 B0") << QByteArray();
        QTest::newRow("seven bytes") << QByteArray("\x04\x2c\x35 B01") << QByteArray("B");
        QTest::newRow("command") << rk80::frame('7', "B01:123:1") << QByteArray("B01:123:1\x02");
    }
    void rk80Payload()
    {
        QFETCH(QByteArray, received);
        QFETCH(QByteArray, payload);
        QCOMPARE(rk80::payload(received), payload);
    }

    void bytesAreLatin1()
    {
        QCOMPARE(toLine(QStringLiteral("A\u00d1")), QByteArray("A\xd1"));
        QCOMPARE(fromLine(QByteArray("\xd1\xff")), QStringLiteral("\u00d1\u00ff"));
    }

    void likeLiteralWrapsWildcards_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("digits") << "8001234" << "8001234";
        // Each of * ? # [ ] is wrapped in brackets so a LIKE pattern matches it literally; the
        // apostrophe is left for the SQL quoting.
        QTest::newRow("star") << "12*4" << "12[*]4";
        QTest::newRow("all") << "*?#[]" << "[*][?][#][[]]";
        QTest::newRow("quote stays for quoting") << "D'A" << "D'A";
    }
    void likeLiteralWrapsWildcards()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(likeLiteral(text), literal);
    }

    void rk40PriceFieldFits_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("field");
        // The field is ten characters, right-aligned, with leading blanks when the number is
        // shorter.
        QTest::newRow("whole") << 1250.0 << "      1250";
        QTest::newRow("decimals") << 12.5 << "      12.5";
        // Decimals are rounded away only as far as needed: 833.33333 keeps five decimals,
        // 0.6666667 seven.
        QTest::newRow("two thirds of 1250") << 2.0 * 1250 / 3 << " 833.33333";
        QTest::newRow("two thirds of 1") << 2.0 / 3 << " 0.6666667";
        QTest::newRow("one decimal less") << 1234567.55 << " 1234567.6";
        // A half rounds away from zero, and nine whole digits leave no room for decimals.
        QTest::newRow("rounds half away") << 123456789.5 << " 123456790";
        // Ten whole digits fill the field with no blank; eleven cannot fit and give an empty
        // string.
        QTest::newRow("ten digits drop the blank") << 1234567890.4 << "1234567890";
        QTest::newRow("negative") << -2.0 / 3 << "-0.6666667";
        QTest::newRow("too big") << 12345678901.0 << "";
    }
    void rk40PriceFieldFits()
    {
        QFETCH(double, price);
        QFETCH(QString, field);
        QCOMPARE(rk40PriceField(price), field);
    }
};

QTEST_GUILESS_MAIN(TstLinkFrames)
#include "tst_link_frames.moc"
