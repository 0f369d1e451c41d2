// Thousands of random, damaged, split and glued frames through both dialogues against a real
// shop database, part of them through the real serial layer on a pseudo-terminal, while the
// database now and then refuses writes (read-only, full). Every answer and every recorded line
// is checked against this file's own model of the registers: its own frames, its own price
// arithmetic and its own number texts, never the program's.
#include "LinkRig.h"
#include "link/QtSerialLine.h"
#include "support/PtyPair.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <charconv>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace mercalo;
using namespace mercalo::link;
using namespace mercalo::link::test;

namespace {

// ---- numbers and frames, written here from the register's documented formats

// Up to 15 significant digits, a decimal point, as many decimals as needed; values too small
// for that (below 0.00001) in the exponent form of the registers' BASIC ("9.7923e-11").
QString g15(double v)
{
    // Zero, negative zero included, prints as "0" without any exponent.
    if (v == 0.0) return QStringLiteral("0");
    char buf[400];
    const double a = std::fabs(v);
    // Outside 1e-5..1e15 the general format with 15 significant digits is used, which gives the
    // exponent form there.
    if (a < 1e-5 || a >= 1e15) {
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
        return QString::fromLatin1(buf, int(r.ptr - buf));
    }
    // Fixed decimals for 15 significant digits, rounded once, trailing zeros dropped.
    const auto e = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    *e.ptr = '\0';
    // Printing once in scientific form with 14 decimals rounds to 15 significant digits and yields
    // the decimal exponent; the terminating null written just before lets atoi read the digits
    // after 'e'.
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // The fixed form then keeps 14 minus that exponent decimals, so the same 15 digits come out:
    // 1234.5 has exponent 3 and prints with 11 decimals as "1234.50000000000", which trimming
    // turns into "1234.5".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, std::max(0, 14 - exponent));
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    return s;
}
// The number text of the replies: a blank before a value of 0 or more.
QString numText(double v)
{
    const QString s = g15(v);
    // So 1 becomes " 1" while -2.5 stays "-2.5".
    return s.startsWith(QLatin1Char('-')) ? s : QLatin1Char(' ') + s;
}

// A register's number field: blanks skipped, the longest leading decimal number (an exponent
// written with e or d included), 0 when there is none.
double readNumber(const QByteArray &raw)
{
    // Whitespace is dropped everywhere, not only at the ends, so "1 2" reads as 12.
    std::string s;
    for (char c : raw)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
    auto digit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    size_t i = 0;
    std::string num;
    bool negative = false;
    // At most one leading sign, applied to the magnitude at the end.
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool any = false;
    while (digit(i)) { num += s[i++]; any = true; }
    if (i < s.size() && s[i] == '.') {
        num += s[i++];
        while (digit(i)) { num += s[i++]; any = true; }
    }
    // Without a digit before or after the point the field reads 0, so ".", "-" and "d3" all give
    // 0.
    if (!any) return 0.0;
    bool bigExponent = false;
    // An exponent counts only with at least one digit after its letter and optional sign: "2d3"
    // reads 2000, "2d" reads 2.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        const size_t start = j;
        while (digit(j)) exp += s[j++];
        if (j > start) { num += exp; bigExponent = exp[1] != '-'; }
    }
    if (num.front() == '.') num.insert(num.begin(), '0');
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    // from_chars leaves v unset on a range error, so overflow with a positive exponent becomes
    // infinity and underflow becomes 0.
    if (r.ec == std::errc::result_out_of_range) v = bigExponent ? HUGE_VAL : 0.0;
    return negative ? -v : v;
}

double halfEven(double x)
{
    // Rounds to the nearest whole number, ties to the even neighbour: 2.5 gives 2, 3.5 gives 4,
    // -0.5 gives 0.
    const double f = std::floor(x), rest = x - f;
    if (rest != 0.5) return rest > 0.5 ? f + 1 : f;
    return std::fmod(f, 2) == 0 ? f : f + 1;
}

// Equal to a relative precision (the database keeps 15 significant digits). `scale`: the size
// of the numbers the value was computed from, for sums that cancel.
bool near(double a, double b, double scale = 0)
{
    // Exact equality first, which also covers two equal infinities and two zeros.
    if (a == b) return true;
    // The allowed gap is 1e-12 of the largest of the two values and the scale; the 1e-300 floor
    // keeps it above zero.
    return std::fabs(a - b) <= 1e-12 * std::max({std::fabs(a), std::fabs(b), std::fabs(scale), 1e-300});
}

QByteArray frame40(char tag, const QByteArray &p)
{
    // Start byte 0x03, a length character of 38 plus the payload size, the tag, the payload, two
    // checksum characters and end byte 0x04: six bytes more than the payload.
    QByteArray f;
    f += '\x03';
    f += char(38 + p.size());
    f += tag;
    f += p;
    int s = 0;
    for (char c : f) s += uchar(c);
    // The sum of every byte so far, modulo 4096, is split into two characters in 32..95.
    s %= 4096;
    f += char(s / 64 + 32);
    f += char(s % 64 + 32);
    f += '\x04';
    return f;
}
QByteArray frame80(char tag, const QByteArray &p)
{
    // Start byte 0x04, a length of 47 plus the payload size, the tag, a blank, the payload, 0x02,
    // one check character and end byte 0x03: seven bytes more than the payload.
    QByteArray f;
    f += '\x04';
    f += char(47 + p.size());
    f += tag;
    f += ' ';
    f += p;
    f += '\x02';
    int x = 0;
    for (char c : f) x ^= uchar(c);
    // The low seven bits of the XOR of all earlier bytes, plus 40.
    f += char((x & 127) + 40);
    f += '\x03';
    return f;
}

// The PC's reply envelope, checked: returns the payload, or a null array.
QByteArray checkReply(const QByteArray &f, bool rk40, char tag)
{
    if (rk40) {
        // For RK40 the length character must be 32 plus the whole frame size, i.e. 38 plus the
        // payload, and the tag must echo the one the register sent.
        if (f.size() < 6 || f[0] != '\x03' || f.back() != '\x04' || uchar(f[1]) != 32 + f.size() || f[2] != tag)
            return QByteArray();
        int s = 0;
        for (int i = 0; i < f.size() - 3; ++i) s += uchar(f[i]);
        s %= 4096;
        if (uchar(f[f.size() - 3]) != s / 64 + 32 || uchar(f[f.size() - 2]) != s % 64 + 32) return QByteArray();
        // Appending and then dropping a null byte makes even an empty payload non-null, so a null
        // result means only a failed check.
        return f.mid(3, f.size() - 6).append('\0').chopped(1);
    }
    // For RK80 the length character is 40 plus the frame size, and the blank after the tag and the
    // 0x02 before the check character must be in place.
    if (f.size() < 7 || f[0] != '\x04' || f.back() != '\x03' || uchar(f[1]) != 40 + f.size() || f[2] != tag
        || f[3] != ' ' || f[f.size() - 3] != '\x02')
        return QByteArray();
    int x = 0;
    for (int i = 0; i < f.size() - 2; ++i) x ^= uchar(f[i]);
    if (uchar(f[f.size() - 2]) != (x & 127) + 40) return QByteArray();
    return f.mid(4, f.size() - 7).append('\0').chopped(1);
}

// ---- the shop

struct Art {
    QByteArray codbar;
    QString nome, descr;
    // pv and pvi are the net and the charged peseta prices, pve and pvie the euro ones, in the
    // order LinkRig::article takes them.
    double pv, pvi, pve, pvie;
    int aliquota;
    bool offerta;
    // stock is the starting giacenza; previsto drives the expected reorder quantity in checkStock.
    double sconto, stock, previsto;
};
// Indexed by an article's aliquota, the same three rates LinkRig inserts.
const double kRates[3] = {0, 21, 10};

QList<Art> shopArticles()
{
    // The codes hold LIKE and SQL specials (*, ?, #, brackets, %, _, quotes) and letters, so the
    // link's lookup has to treat them literally.
    static const QList<QByteArray> codes = {
        "8000000000017", "8000000000024", "8000000000031", "12*45678", "12345678", "O'B12345",
        "AB[C]DEF", "10%20_30", "ABCDEF", "A?C#1234", "QU'OTE''2", "9X9X9X9X", "4006381333931",
    };
    QList<Art> arts;
    for (int i = 0; i < codes.size(); ++i) {
        Art a;
        a.codbar = codes[i];
        // Every third name is long and holds a double blank, exercising the 14-character cut and
        // the trimming; every name holds an apostrophe.
        a.nome = i % 3 == 0 ? QStringLiteral("ART'%1 PAN DE  MOLDE GRANDE").arg(i + 1) : QStringLiteral("ART'%1").arg(i + 1);
        // i % 4 == 1 leaves the producer empty, which still leaves the blank after the name in the
        // recorded description.
        a.descr = i % 4 == 1 ? QString() : QStringLiteral("PRODUCER %1").arg(i);
        a.pv = 100 + 37 * i;
        // Odd articles charge exactly 1.21 times the net price, even ones an unrelated value.
        a.pvi = i % 2 ? a.pv * 1.21 : 121 + 3 * i;
        a.pve = 1.21 + i * 0.37;
        a.pvie = 1.4641 + i * 0.45;
        // Article 12 has prices whose products with large quantities can pass the ten-digit limit
        // sellable enforces.
        if (i == 12) { a.pv = 9999000; a.pvi = 9999001.5; a.pve = 60000.07; a.pvie = 72600.33; }   // a price near the field's end
        a.aliquota = i % 3;
        a.offerta = i % 4 == 0;
        // Discounts: 10 percent for articles 0, 5 and 10, 12.5 for article 3 only, since 10
        // already takes the first branch.
        a.sconto = i % 5 == 0 ? 10 : i % 7 == 3 ? 12.5 : 0;
        // Starting stock cycles through a huge, a negative, a tiny and an ordinary value, so stock
        // arithmetic is tested at the ends of the double range.
        a.stock = i % 6 == 0 ? 1e70 : i % 6 == 1 ? -2.5 : i % 6 == 2 ? 1e-3 : 20 + i;
        a.previsto = i % 5 == 0 ? 10 : 0;
        arts << a;
    }
    return arts;
}

// The article a barcode names: RK40 the barcode itself (blanks trimmed, letter case ignored),
// RK80 the barcode followed by one more digit. -1 when none.
int findArticle(const QList<Art> &arts, const QByteArray &sent, bool rk40)
{
    // For RK40 only blanks at both ends are removed; for RK80 nothing is trimmed.
    QByteArray code = sent;
    if (rk40) {
        while (code.startsWith(' ')) code.remove(0, 1);
        while (code.endsWith(' ')) code.chop(1);
    }
    if (code.isEmpty()) return -1;
    auto same = [](const QByteArray &a, const QByteArray &b) {
        return a.size() == b.size() && qstrnicmp(a.constData(), b.constData(), a.size()) == 0;
    };
    for (int i = 0; i < arts.size(); ++i) {
        const QByteArray &b = arts[i].codbar;
        // RK80: the stored code must be exactly one character longer, start with the sent code
        // ignoring case, and end in a digit, so "800000000001" finds "8000000000017" while
        // "ABCDEF" can never be named; the first match in list order wins.
        if (rk40 ? same(b, code)
                 : (b.size() == code.size() + 1 && same(b.left(code.size()), code) && b.back() >= '0' && b.back() <= '9'))
            return i;
    }
    return -1;
}

struct Priced {
    // n is the net unit price, g the charged unit price, e the euro unit price, d the discount
    // percent recorded with the line; mark is " 3X2" or empty.
    double n = 0, g = 0, e = 0, d = 0;
    QString mark;
};

// Discount, three for two (every third whole piece free, the quantity rounded half to even),
// one peseta more on the net offer average, or the euro columns.
Priced price(const Art &a, double q, bool euro)
{
    Priced p;
    p.d = a.sconto > 0 ? a.sconto : 0;
    // The offer counts whole pieces: the quantity is rounded half to even and every third piece of
    // that is free.
    const double w = halfEven(q);
    const double thirds = std::floor(w / 3), rest = w - 3 * thirds;
    // threeForTwo is the total for w pieces, and dividing by the real quantity gives the average
    // unit price: 4 pieces at 100 cost 300, 75 each, and the peseta net price adds one to give 76.
    auto threeForTwo = [&](double unit) { return thirds * 2 * unit + rest * unit; };
    // The discount lowers only the charged price, and only when no offer applies.
    auto less = [&](double unit) { return p.d > 0 ? unit - unit * p.d / 100 : unit; };
    // The offer needs more than two pieces and the article's offer flag.
    const bool offer = q > 2 && a.offerta;
    if (offer) p.mark = QStringLiteral(" 3X2");
    if (euro) {
        // In euro the net and the euro price are the same value taken from pve.
        p.n = offer ? threeForTwo(a.pve) / q : a.pve;
        p.g = offer ? threeForTwo(a.pvie) / q : less(a.pvie);
        p.e = p.n;
    } else {
        p.n = offer ? threeForTwo(a.pv) / q + 1 : a.pv;
        p.g = offer ? threeForTwo(a.pvi) / q : less(a.pvi);
        p.e = offer ? threeForTwo(a.pve) / q : a.pve;
        // In pesetas the mark follows the flag alone, even for quantities that get no offer price.
        if (a.offerta) p.mark = QStringLiteral(" 3X2");
    }
    return p;
}

// What a register can show: seven digits of thousandths of quantity, ten characters of amount.
bool sellable(double q, const Priced &p)
{
    // At most 9999.999 in magnitude: seven digits of thousandths.
    if (!std::isfinite(q) || std::fabs(q) > 9999.999) return false;
    // Each unit price and its product with the quantity must be finite and fit ten digits; 1,001
    // pieces at 9,999,000 make 10,008,999,000 and do not fit.
    for (double u : {p.n, p.g, p.e})
        if (!std::isfinite(u) || !std::isfinite(q * u) || std::fabs(u) > 9999999999.0 || std::fabs(q * u) > 9999999999.0)
            return false;
    return true;
}

// Only blanks are removed, unlike QString::trimmed, which would also take tabs and line breaks.
QString trimBlanks(QString s)
{
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}
int wholeDigits(double v)
{
    // Digits before the point, at least one: 0.5 gives 1, -833.3 gives 3.
    int n = 1;
    for (double a = std::floor(std::fabs(v)); a >= 10; a /= 10) ++n;
    return n;
}
// A number squeezed into `width` characters (a blank or minus before it) by rounding away
// decimals: its value within half a unit of the last decimal that fits. Returns the value read.
bool fittedNumber(const QString &text, double want, int width, double *shown)
{
    // Accepts a plain decimal, or, for values below 1e-5, the exponent form that g15 gives them.
    static const QRegularExpression form(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression tiny(QStringLiteral("^-?[0-9](\\.[0-9]+)?e-[0-9]+$"));
    *shown = readNumber(text.toLatin1());
    // The value read is stored before the form check, so the caller has it even when the text is
    // refused.
    if (!form.match(text).hasMatch() && !(std::fabs(want) < 1e-5 && tiny.match(text).hasMatch())) return false;
    // width counts a sign or blank and the point, so the decimals that fit are width minus 2 minus
    // the whole digits: 833.33… in ten characters keeps 5 decimals and may be off by 0.000005.
    const int decimals = std::max(0, width - 2 - wholeDigits(want));
    // The two small factors give slack for rounding in the double arithmetic itself.
    return std::fabs(*shown - want) <= 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + 1e-12 * std::fabs(want);
}

struct Line {
    // cassa is the register index, 0 for A and 1 for B; charged starts as the charged unit price
    // and for RK40 becomes the value the price field actually shows.
    int cassa = 0;
    double ticket = 0;
    int art = 0;
    double q = 0;
    Priced p;
    QString descr;
    bool euro = false;
    double charged = 0;
};

// ---- a register's end of a pseudo-terminal, the program's end on the real serial layer

struct PtyRegister {
    mercalo::test::PtyPair pair;
    std::unique_ptr<QtSerialLine> line;
    // Raw non-blocking descriptor of the register's end.
    int fd = -1;

    QString start()
    {
        if (!pair.start()) return QStringLiteral("socat gave no pseudo-terminal pair");
        QString error;
        line = QtSerialLine::open(pair.pc, &error);
        if (!line) return error;
        // The register end is opened non-blocking and without becoming a controlling terminal, so
        // the reads and writes below never block.
        fd = ::open(pair.reg.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return fd < 0 ? QStringLiteral("cannot open ") + pair.reg : QString();
    }
    ~PtyRegister()
    {
        // The descriptor is closed before the serial line is released.
        if (fd >= 0) ::close(fd);
        line.reset();
    }
    // Writes the bytes in pieces cut at `cuts`, each piece arrived at the program's end before
    // the next is written, so the serial layer meets every split.
    bool send(const QByteArray &bytes, QList<int> cuts)
    {
        // The full size is added as the last cut, so the final piece runs to the end.
        cuts << int(bytes.size());
        // Arrival is judged on the total the line holds, so what it held before is remembered.
        const qint64 before = line->bytesAvailable();
        int from = 0;
        for (int cut : cuts) {
            for (int at = from; at < cut;) {
                // Partial writes resume where they stopped; EAGAIN or EINTR waits up to 100 ms for
                // room, any other error fails the send.
                const ssize_t n = ::write(fd, bytes.constData() + at, size_t(cut - at));
                if (n > 0) at += int(n);
                else if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
                else { pollfd p{fd, POLLOUT, 0}; ::poll(&p, 1, 100); }
            }
            QDeadlineTimer deadline(10000);
            // Events are processed until the line holds every byte up to this cut, for at most ten
            // seconds, so each piece reaches the program on its own.
            while (line->bytesAvailable() < before + cut) {
                if (deadline.hasExpired()) return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
            from = cut;
        }
        return true;
    }
    // One frame the program wrote: `lengthBase` is what its length character adds to its size.
    QByteArray receive(int lengthBase)
    {
        QByteArray got;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            // The second byte minus lengthBase is the whole frame size (32 for RK40, 40 for RK80):
            // a 39-byte RK40 reply carries 71.
            if (got.size() >= 2 && got.size() >= uchar(got[1]) - lengthBase) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buf[512];
                // Only two bytes are read until the length is known, then no more than the frame
                // still lacks, so a following frame stays for the next call.
                const ssize_t n = ::read(fd, buf, got.size() >= 2 ? std::min<qsizetype>(sizeof buf, uchar(got[1]) - lengthBase - got.size()) : 2 - got.size());
                if (n > 0) got.append(buf, int(n));
            }
        }
        // After ten seconds whatever arrived is returned, and a short frame then fails the
        // envelope check.
        return got;
    }
    // Whatever the program wrote that nobody asked for.
    QByteArray leftover(int waitMs)
    {
        QByteArray got;
        pollfd p{fd, POLLIN, 0};
        // Reads until the pseudo-terminal stays silent for waitMs; with 0 only bytes already
        // waiting are taken.
        while (::poll(&p, 1, waitMs) > 0) {
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, int(n));
        }
        return got;
    }
};

// ---- random traffic

class Generator {
public:
    // The article list is held by reference and must outlive the generator.
    Generator(quint32 seed, const QList<Art> &arts) : m_rng(seed), m_arts(arts) {}
    // Gives 0..n-1, and 0 when n is 0 or less.
    int below(int n) { return n <= 0 ? 0 : int(m_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    bool perMille(int n) { return below(1000) < n; }
    QByteArray randomBytes(int maxLen)
    {
        QByteArray b(below(maxLen + 1), '\0');
        for (char &c : b) c = char(below(256));
        return b;
    }
    QByteArray barcode(bool rk40)
    {
        QByteArray b = m_arts[below(int(m_arts.size()))].codbar;
        // One time in three a code as the register would send it (RK80 without its last digit),
        // one in six the full stored code that RK80 cannot find, one in six random bytes, one in
        // three a shortened code with one or two characters overwritten by specials or random
        // bytes.
        switch (below(6)) {
        case 0: case 1: if (!rk40) b.chop(1); break;
        case 2: break;
        case 3: b = randomBytes(16); break;
        default: {
            if (!rk40) b.chop(1);
            static const char nasty[] = "*?#[]%_'\"!-; ";
            for (int k = 1 + below(2); k > 0 && !b.isEmpty(); --k)
                b[below(int(b.size()))] = chance(80) ? nasty[below(int(sizeof nasty) - 1)] : char(below(256));
        }
        }
        // Leading blanks on RK40 codes and lower case on any code are both variants findArticle
        // still matches.
        if (rk40 && chance(20)) b = QByteArray(below(3), ' ') + b;
        if (chance(10)) b = b.toLower();
        return b;
    }
    QByteArray quantity(bool rk40)
    {
        static const char chars[] = "0123456789 -+.,eEdAZ";
        QByteArray q;
        // RK40 quantities are seven characters, RK80 ones one or two.
        const int n = rk40 ? 7 : 1 + below(2);
        if (chance(70)) {
            for (int i = 0; i < n; ++i) q += char('0' + below(10));
            // Most RK40 quantities are realistic thousandths, 0.001 to 3 pieces and now and then
            // up to 9.999; one in twenty of the digit ones becomes any seven-digit value up to
            // 9999.999 pieces.
            if (rk40 && chance(80)) q = "000" + QByteArray::number(1 + below(chance(10) ? 9999 : 3000)).rightJustified(4, '0');
            if (rk40 && chance(5)) q = QByteArray::number(below(10000000)).rightJustified(7, '0');
        } else {
            // The rest mix digits with signs, separators, blanks, exponent letters and plain
            // letters that readNumber has to cope with.
            for (int i = 0; i < n; ++i) q += chars[below(int(sizeof chars) - 1)];
        }
        return q;
    }
    QByteArray frame(bool rk40, char tag)
    {
        if (rk40) {
            // RK40: one in ten random bytes, one in ten a close, one in ten a four-byte fragment
            // with no payload, the rest item frames.
            switch (below(10)) {
            case 0: return randomBytes(60);
            case 1: return frame40(tag, "0000000000S000CT");
            case 2: return QByteArray("\x03\x2a") + tag + '\x04';
            default: {
                QByteArray p("0000000000I");
                p += barcode(true).leftJustified(15, ' ', true);
                p += quantity(true).leftJustified(7, '0', true);
                return frame40(tag, p);
            }
            }
        }
        // RK80: one in twelve random bytes, one each of B17, B90 and B10, three polls, five item
        // commands.
        switch (below(12)) {
        case 0: return randomBytes(60);
        case 1: return frame80(tag, "B17");
        case 2: return frame80(tag, "B90");
        case 3: return frame80(tag, "B10");
        case 4: case 5: case 6: return frame80(tag, "A");
        default: {
            QByteArray p = "B01:" + barcode(false);
            // One item command in twenty lacks the colon before the quantity, and one in ten gets
            // three random bytes before "B01".
            if (!chance(5)) p += ':';
            p += quantity(false);
            if (chance(10)) p = randomBytes(3) + p;
            return frame80(tag, p);
        }
        }
    }
    QByteArray mutate(QByteArray f)
    {
        // Overwrites a byte, truncates, appends up to ten random bytes, or deletes a byte.
        switch (below(4)) {
        case 0: if (!f.isEmpty()) f[below(int(f.size()))] = char(below(256)); break;
        case 1: f.truncate(below(int(f.size()) + 1)); break;
        case 2: f += randomBytes(10); break;
        default: if (!f.isEmpty()) f.remove(below(int(f.size())), 1); break;
        }
        return f;
    }
    QList<int> cuts(int size)
    {
        QList<int> c;
        // Up to three cut points, each strictly inside the data, sorted and unique as
        // PtyRegister::send needs.
        for (int k = below(4); k > 0 && size > 1; --k) c << 1 + below(size - 1);
        std::sort(c.begin(), c.end());
        c.erase(std::unique(c.begin(), c.end()), c.end());
        return c;
    }

private:
    QRandomGenerator m_rng;
    const QList<Art> &m_arts;
};

} // namespace

class TstLinkRobustness : public QObject {
    Q_OBJECT
private slots:
    void randomFrames_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << true;
        QTest::newRow("RK80") << false;
    }
    void randomFrames()
    {
        QFETCH(bool, rk40);
        // Seed and number of rounds can be set from the environment to replay or lengthen a run;
        // both are printed so a failing run can be repeated.
        const quint32 seed = qEnvironmentVariableIsSet("MERCALO_FUZZ_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("MERCALO_FUZZ_SEED")) : 20261213u;
        const int rounds = qEnvironmentVariableIsSet("MERCALO_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("MERCALO_FUZZ_ROUNDS") : 1500;
        qInfo("seed %u, %d frames", seed, rounds);
        QList<Art> arts = shopArticles();
        // The RK80 row uses the next seed so the two rows do not share their traffic.
        Generator gen(seed + (rk40 ? 0 : 1), arts);

        QTemporaryDir journalDir;
        LinkRig rig(rk40);
        rig.link.setJournal(journalDir.filePath(QStringLiteral("pendientes.txt")));
        // A throw-away file: no waiting for the disk at every sale line.
        rig.shop.db().executeNative(QStringLiteral("PRAGMA synchronous = OFF"));
        for (const Art &a : arts) {
            // Articles are inserted in list order, so article i gets cod_art i + 1, which
            // checkRecorded and checkStock rely on.
            const int code = rig.article(QString::fromLatin1(a.codbar), a.nome, a.pv, a.pvi, a.pve, a.pvie, a.aliquota,
                                         a.offerta, a.sconto, a.descr);
            // Stock and previsto are bound as values so that 1e70 and 1e-3 reach the columns
            // without passing through number formatting.
            rig.shop.db().executeNative(QStringLiteral("UPDATE magazzino SET giacenza = ?, previsto = ? WHERE cod_art = ?"),
                                        {a.stock, a.previsto, code});
        }
        // Snapshot of the master data, compared at the end: the dialogue must leave these columns
        // as they are.
        const QString articlesBefore = articleMasterData(rig);

        // Register B talks through the real serial layer.
        PtyRegister pty;
        const QString ptyError = pty.start();
        QVERIFY2(ptyError.isEmpty(), qPrintable(ptyError));
        // From here register B's frames pass through QtSerialLine on a pseudo-terminal, while
        // register A keeps its in-memory FakeLine.
        rig.link.setLine(Cassa::B, pty.line.get());

        // The model of the registers.
        double ticket[2] = {1, 1};
        QString staged[2];                    // RK80
        quint8 tagPrec[2] = {0, 0};           // RK80
        if (!rk40)
            for (int c = 0; c < 2; ++c) staged[c] = QStringLiteral("0;<OPEN;$N. ") + QLatin1Char("AB"[c]) + numText(ticket[c]);
        // Lines are taken off the front as checkRecorded matches them with database rows.
        QList<Line> unchecked;                // acknowledged, not yet seen in the database
        // closedQty sums the signed quantities of closed lines per article, movedQty their
        // absolute values for the stock tolerance; touched marks articles with at least one closed
        // line.
        QList<double> closedQty(arts.size(), 0.0), movedQty(arts.size(), 0.0);
        // The lines of the ticket each register has open.
        QList<Line> openOf[2];
        QList<bool> touched(arts.size(), false);
        int acknowledged = 0, lastCheckedId = 0;
        enum Fault { None, ReadOnly, Full } fault = None;
        int faults = 0, ptyRounds = 0;
        int keptDuring[3] = {0, 0, 0};        // rounds with writes kept, by the refusal in force

        QByteArray carry[2];   // the rest of a split frame, sent at the next tick
        char tags[2] = {'0', '0'};
        for (int round = 0; round < rounds; ++round) {
            // Now and then the shop switches currency or the euro amounts on the tickets.
            if (gen.perMille(3)) {
                rig.shop.ctx.Usa_euro = gen.chance(50);
                rig.shop.ctx.Euro_in_cassa = gen.chance(50);
            }
            // Now and then the database refuses writes for a while.
            if (fault == None && gen.perMille(4)) {
                // Read-only through query_only; full by capping max_page_count at the current page
                // count.
                fault = gen.chance(50) ? ReadOnly : Full;
                ++faults;
                if (fault == ReadOnly) {
                    rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = ON"));
                } else {
                    // The file may not grow by a page: an insert that needs one fails as on a full disk.
                    rig.shop.db().executeNative(QStringLiteral("PRAGMA max_page_count = %1").arg(pragma(rig, "page_count").toLongLong()));
                }
            } else if (fault != None && gen.perMille(15)) {
                // Writes are allowed again; the kept ones reach the database at a later flush.
                rig.shop.db().executeNative(fault == ReadOnly ? QStringLiteral("PRAGMA query_only = OFF")
                                                              : QStringLiteral("PRAGMA max_page_count = 1073741823"));
                fault = None;
            }
            // Flushes are frequent while writes are allowed and rare during a refusal, so kept
            // writes pile up while refused.
            if (gen.chance(fault == None ? 20 : 2)) rig.link.flushPendingNow();

            const bool euro = rig.shop.ctx.Usa_euro, euroOnTicket = rig.shop.ctx.Euro_in_cassa;
            const int ci = gen.chance(70) ? 0 : 1;
            const Cassa c = ci == 0 ? Cassa::A : Cassa::B;
            const QString letter = QString(QLatin1Char("AB"[ci]));
            // Tags run '1', '2' … 'Z' and back to '0', per register.
            tags[ci] = tags[ci] >= 'Z' ? '0' : char(tags[ci] + 1);

            // A split remainder takes this register's turn; no new frame is made until it is
            // delivered.
            QByteArray in = carry[ci];
            carry[ci].clear();
            if (in.isEmpty()) {
                QByteArray f = gen.frame(rk40, tags[ci]);
                // About 15 percent of frames are damaged, 8 percent get a second frame glued on,
                // and 8 percent are cut in two.
                if (gen.chance(15)) f = gen.mutate(f);
                if (gen.chance(8)) f += gen.frame(rk40, tags[ci]);           // glued
                if (gen.chance(8) && f.size() > 1) {                           // split over two ticks
                    const int at = 1 + gen.below(int(f.size()) - 1);
                    carry[ci] = f.mid(at);
                    f.truncate(at);
                }
                in = f;
            }
            // Round, register, currency, refusal in force, number of kept writes and the input
            // bytes, printed with any failure.
            const QString info = QStringLiteral("round %1, %2%3%4, %5 kept: %6")
                                     .arg(round)
                                     .arg(letter, euro ? QStringLiteral(" euro") : QString(),
                                          fault == ReadOnly ? QStringLiteral(" read-only") : fault == Full ? QStringLiteral(" full") : QString())
                                     .arg(rig.link.pending().ops().size())
                                     .arg(QString::fromLatin1(in.toHex(' ')));

            // Into the line, and the tick.
            if (ci == 0) {
                // Register A's written list is emptied so sent() sees only this round's reply.
                rig.a.written.clear();
                rig.a.input = in;
            } else {
                ++ptyRounds;
                // Register B's bytes go in pieces cut at random points, each delivered before the
                // next.
                QVERIFY2(pty.send(in, gen.cuts(int(in.size()))), qPrintable(info + " (not delivered)"));
            }
            // One tick of the link for that register, in the dialogue of the rig's mode.
            if (rk40) rig.link.Dialogo_rk40(c); else rig.link.Dialogo_rk80(c);
            auto sent = [&]() -> QByteArray {
                if (ci == 0) return rig.a.written.isEmpty() ? QByteArray() : rig.a.written.takeFirst();
                return pty.receive(rk40 ? 32 : 40);
            };
            auto nothingMore = [&] {
                if (ci == 0) return rig.a.written.isEmpty();
                return pty.leftover(0).isEmpty();
            };

            // The model's answer and the line it records.
            std::optional<Line> sold;
            // Builds the expected line for a code and quantity, or nothing when no article matches
            // or the register could not show the amounts.
            auto item = [&](const QByteArray &code, double q) -> std::optional<Line> {
                const int i = findArticle(arts, code, rk40);
                if (i < 0) return std::nullopt;
                const Art &a = arts[i];
                Line l;
                l.cassa = ci;
                l.ticket = ticket[ci];
                l.art = i;
                l.q = q;
                l.p = price(a, q, euro);
                l.euro = euro;
                // Trimmed name, a blank, trimmed producer, mark: article 0 with the mark gives
                // "ART'1 PAN DE  MOLDE GRANDE PRODUCER 0 3X2", the inner double blank kept.
                l.descr = trimBlanks(a.nome) + QLatin1Char(' ') + trimBlanks(a.descr) + l.p.mark;
                l.charged = l.p.g;
                if (!sellable(q, l.p)) return std::nullopt;
                return l;
            };
            // The line joins the open ticket and the queue of lines the database must show.
            auto acknowledge = [&](const Line &l) {
                openOf[ci] << l;
                unchecked << l;
                ++acknowledged;
            };
            // With open lines, their quantities move to the per-article sums, the ticket empties
            // and its number advances; with none, the number stays and the caller expects the idle
            // reply.
            auto close = [&]() {
                const bool had = !openOf[ci].isEmpty();
                if (had) {
                    for (const Line &l : openOf[ci]) {
                        closedQty[l.art] += l.q;
                        movedQty[l.art] += std::fabs(l.q);
                        touched[l.art] = true;
                    }
                    openOf[ci].clear();
                    ticket[ci] += 1;
                }
                return had;
            };

            if (rk40) {
                // Three bytes or fewer get no answer at all.
                if (in.size() <= 3) {
                    QVERIFY2(nothingMore(), qPrintable(info));
                } else {
                    const QByteArray reply = sent();
                    // Any longer input, garbage included, gets exactly one valid reply frame
                    // echoing the tag at index 2.
                    const QByteArray payload = checkReply(reply, true, in[2]);
                    QVERIFY2(!payload.isNull(), qPrintable(info + " -> " + reply.toHex(' ')));
                    // An item frame has 'I' at index 13; its seven quantity characters are
                    // thousandths, so "0001500" is 1.5 pieces.
                    if (in.size() > 18 && in[13] == 'I') {
                        const double q = readNumber(in.mid(29, 7)) / 1000.0;
                        sold = item(in.mid(14, 15), q);
                        if (!sold) {
                            // An unknown code or an amount the register cannot show gets an empty
                            // payload.
                            QVERIFY2(payload.isEmpty(), qPrintable(info + " -> " + payload));
                        } else {
                            const Art &a = arts[sold->art];
                            const QString got = QString::fromLatin1(payload);
                            // A sold item's payload is 33 characters: 18 of description, 10 of
                            // price, a VAT letter and "0000".
                            QVERIFY2(got.size() == 33, qPrintable(info + " -> " + payload));
                            // Description: 14 characters of name and the mark, or the euro amount first.
                            QString descr = got.left(18);
                            // In euro, or when the ticket shows no euro, the description is the
                            // name's first 14 characters trimmed, plus the mark, padded to 18.
                            if (euro || !euroOnTicket) {
                                QVERIFY2(descr == (trimBlanks(a.nome.left(14)) + sold->p.mark).leftJustified(18), qPrintable(info + " -> " + payload));
                            } else {
                                // Otherwise it starts with "E." and the euro amount, quantity
                                // times pvie.
                                QVERIFY2(descr.startsWith(QLatin1String("E.")), qPrintable(info + " -> " + payload));
                                const QString amount = descr.mid(2).section(QLatin1Char(' '), 0, 0);
                                double shown = 0;
                                // The amount and the name share 15 characters less the mark; a
                                // non-negative amount has no leading blank, so it may use one more
                                // character in fittedNumber's count.
                                const int room = 15 - int(sold->p.mark.size());
                                QVERIFY2(amount.size() <= room && fittedNumber(amount, q * a.pvie, q < 0 ? room : room + 1, &shown),
                                         qPrintable(info + " -> " + payload));
                                const int nameRoom = room - int(amount.size());
                                // The name fills what the amount leaves, possibly nothing, and the
                                // mark follows.
                                const QString rest = (nameRoom > 0 ? trimBlanks(a.nome.left(nameRoom)) : QString()) + sold->p.mark;
                                QVERIFY2(descr == (QStringLiteral("E.") + amount + QLatin1Char(' ') + rest).leftJustified(18),
                                         qPrintable(info + " -> " + payload));
                            }
                            // Price: right-aligned in ten characters, rounded only as far as it must be.
                            const QString field = got.mid(18, 10);
                            double shown = 0;
                            // The price must lie within half a unit of its last shown decimal and
                            // start with a blank exactly when it is shorter than ten characters.
                            QVERIFY2(fittedNumber(field.trimmed(), sold->p.g, 10, &shown) && field.startsWith(QLatin1Char(' ')) == (field.trimmed().size() < 10),
                                     qPrintable(info + " -> " + payload));
                            // The recorded charged price is the rounded value the register shows,
                            // not the exact one.
                            sold->charged = shown;
                            // The VAT letter is 'A' plus the rate code, so 'A', 'B' or 'C'.
                            QVERIFY2(got.at(28) == QChar(65 + a.aliquota) && got.mid(29) == QLatin1String("0000"), qPrintable(info + " -> " + payload));
                        }
                    } else if (in.size() > 18 && in[13] == 'S' && in[17] == 'C' && in[18] == 'T') {
                        // A close with open lines answers with the register letter and the new
                        // ticket number, "*TSCASSA A- 2" after the first ticket; with none open it
                        // answers "*P".
                        const QByteArray want = close() ? ("*TSCASSA " + letter.toLatin1() + '-' + numText(ticket[ci]).toLatin1()) : QByteArray("*P");
                        QVERIFY2(payload == want, qPrintable(info + " -> " + payload + ", want " + want));
                    } else {
                        // Any other frame gets the idle "*P".
                        QVERIFY2(payload == "*P", qPrintable(info + " -> " + payload));
                    }
                    // Exactly one reply per input, nothing more.
                    QVERIFY2(nothingMore(), qPrintable(info));
                }
            } else if (in.size() > 3) {
                const quint8 tag = quint8(in[2]);
                // Cut as rk80::payload cuts it, so a full frame's payload keeps its 0x02.
                const QByteArray p = in.size() - 6 > 0 ? in.mid(4, in.size() - 6) : QByteArray();
                auto deliveryCheck = [&] {
                    // After a poll or B90 the staged answer falls back to "0" when this tag is
                    // newer than the last frame's, higher or lower by more than 10 as when tags
                    // wrap from 'Z' to '0'; a repeated tag keeps it, so the same answer is sent
                    // again.
                    if (tagPrec[ci] < tag || int(tag) - int(tagPrec[ci]) < -10) staged[ci] = QStringLiteral("0");
                };
                // A poll is a frame of four bytes or fewer, or a payload with 'A' first or second.
                const bool poll = in.size() <= 4 || (p.size() > 0 && p[0] == 'A') || (p.size() > 1 && p[1] == 'A');
                if (poll) {
                    const QByteArray reply = sent();
                    QVERIFY2(checkReply(reply, false, in[2]) == staged[ci].toLatin1(),
                             qPrintable(info + " -> " + reply + ", want " + staged[ci]));
                    deliveryCheck();
                } else {
                    if (p.contains("B01")) {
                        // An item command first stages the refusal; only a found, sellable article
                        // replaces it.
                        static const QString refused = QStringLiteral("0;<NON DISPONIBILE;>PREMERE C;*3;");
                        // The code lies between the first and second colon and the quantity in the
                        // one or two characters after the second; the first of these must be a
                        // digit.
                        const int first = int(p.indexOf(':')), second = first < 0 ? -1 : int(p.indexOf(':', first + 1));
                        const char q1 = second >= 0 && second + 1 < p.size() ? p[second + 1] : '\0';
                        const bool hasQ2 = second >= 0 && second + 2 < p.size();
                        const char q2 = hasQ2 ? p[second + 2] : '\0';
                        staged[ci] = refused;
                        if (second >= 0 && q1 >= '0' && q1 <= '9') {
                            QByteArray qty(1, q1);
                            if (hasQ2) qty += q2;
                            // readNumber stops at a non-digit second character, so "7A" sells 7.
                            sold = item(p.mid(first + 1, second - first - 1), readNumber(qty));
                            if (sold) {
                                const Art &a = arts[sold->art];
                                // The reply lists character codes as numbers: a quantity digit '2'
                                // becomes " 50", and a missing second digit leaves a single blank.
                                QString s = QStringLiteral("0;#S3:") + numText(q1 + 0) + QLatin1Char(':')
                                            + (q2 >= '0' && q2 <= '9' ? numText(q2 + 0) + QLatin1Char(':') : QStringLiteral(" ")) + QStringLiteral("42");
                                // Each character of the charged price in g15 form becomes its
                                // code, any non-digit such as the point counting as '0': 12.5
                                // gives 49, 50, 48, 53.
                                for (QChar k : g15(sold->p.g))
                                    s += QLatin1Char(':') + numText(k.isDigit() ? k.unicode() : '0');
                                // Then the VAT code as 64 plus the rate code, e.g. 65 for rate 1.
                                s += QLatin1Char(':') + numText(64 + a.aliquota) + QStringLiteral(";*3;$");
                                // In pesetas with euro on the ticket, the euro amount comes before
                                // the name.
                                if (!euro && euroOnTicket) s += QStringLiteral("E.") + numText(sold->q * a.pvie) + QLatin1Char(' ');
                                // Unlike RK40, RK80 shows the whole trimmed name.
                                staged[ci] = s + trimBlanks(a.nome) + sold->p.mark + QStringLiteral(";#A");
                                acknowledge(*sold);   // before a close glued behind it
                                sold.reset();
                            }
                        }
                    }
                    if (p.contains("B90")) {
                        // B90 stages "XXXX:XX" and is answered at once with an empty payload; the
                        // tag rule then applies as after a poll.
                        staged[ci] = QStringLiteral("XXXX:XX");
                        const QByteArray reply = sent();
                        QVERIFY2(checkReply(reply, false, in[2]) == QByteArray(""), qPrintable(info + " -> " + reply));
                        deliveryCheck();
                    }
                    // B17 closes the ticket and stages the letter with the ticket number, which
                    // advanced only if lines were open.
                    if (p.contains("B17")) {
                        close();
                        staged[ci] = QStringLiteral("0;$CASSA ") + letter + QLatin1Char('-') + numText(ticket[ci]);
                    }
                    if (p.contains("B10")) staged[ci] = QStringLiteral("0");
                    // Commands sharing one payload are handled in the fixed order B01, B90, B17,
                    // B10 wherever they stand, and the link's stored reply must then equal the
                    // staged one.
                    QVERIFY2(rig.link.risposta(c) == staged[ci], qPrintable(info + " -> " + rig.link.risposta(c) + ", want " + staged[ci]));
                }
                QVERIFY2(nothingMore(), qPrintable(info));
                // The tag is remembered after every frame longer than three bytes, poll or not.
                tagPrec[ci] = tag;
            } else {
                QVERIFY2(nothingMore(), qPrintable(info));
            }
            // RK40 sales are acknowledged only after their reply has been checked.
            if (sold) acknowledge(*sold);

            // --- what was recorded: nothing is lost, nothing doubled, nothing out of order.
            QVERIFY2(rig.lines() <= acknowledged, qPrintable(info));
            // The link's next ticket number for this register must match the model's after every
            // round.
            QVERIFY2((ci == 0 ? rig.shop.ctx.Prossimo_ticket_a : rig.shop.ctx.Prossimo_ticket_b) == ticket[ci], qPrintable(info));
            if (!rig.link.pending().isEmpty()) ++keptDuring[fault];
            // Database checks run only when nothing is kept, since kept writes are not yet in
            // scontrino.
            if (rig.link.pending().isEmpty()) {
                QVERIFY2(checkRecorded(rig, unchecked, arts, lastCheckedId, info), qPrintable(info));
                QVERIFY2(checkStock(rig, arts, closedQty, movedQty, touched, info), qPrintable(info));
                // Only the lines of the ticket in progress still wait for their close.
                QVERIFY2(openOnStock(rig, letter) == openOf[ci].size(), qPrintable(info));
            }
        }

        // The database takes writes again: everything kept is written.
        if (fault == ReadOnly) rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = OFF"));
        if (fault == Full) rig.shop.db().executeNative(QStringLiteral("PRAGMA max_page_count = 1073741823"));
        // With writes allowed again, one flush must write everything kept.
        rig.link.flushPendingNow();
        QVERIFY(rig.link.pending().isEmpty());
        QVERIFY(checkRecorded(rig, unchecked, arts, lastCheckedId, QStringLiteral("end")));
        QVERIFY(checkStock(rig, arts, closedQty, movedQty, touched, QStringLiteral("end")));
        // Every acknowledged line ends up written exactly once.
        QCOMPARE(rig.lines(), acknowledged);
        QCOMPARE(openOnStock(rig, QStringLiteral("A")), openOf[0].size());
        QCOMPARE(openOnStock(rig, QStringLiteral("B")), openOf[1].size());
        // These thresholds make sure a run really sold, met refusals, kept writes under both kinds
        // and used the pseudo-terminal; shorter runs skip the checks they cannot reach.
        QVERIFY(acknowledged > rounds / 20);   // the run did sell things
        QVERIFY(rounds < 1000 || faults > 0);
        QVERIFY(rounds < 20000 || (keptDuring[ReadOnly] > 0 && keptDuring[Full] > 0));   // both refusals really bit
        QVERIFY(rounds < 1000 || ptyRounds > rounds / 10);
        QCOMPARE(articleMasterData(rig), articlesBefore);
        // Every line belongs to register A or B and carries the rig's day.
        QCOMPARE(rig.shop.value("select count(*) from scontrino where flag_reg not in ('A','B') or data <> datevalue('13/12/2026')").toInt(), 0);
        // SQLite's integrity check after all the refused writes.
        QCOMPARE(pragma(rig, "integrity_check").toString(), QStringLiteral("ok"));
        // No bytes left over on the pseudo-terminal.
        QVERIFY(pty.leftover(50).isEmpty());
        qInfo("%d lines sold, %d refusals, %d frames over the pseudo-terminal; writes kept in %d rounds read-only, %d full, "
              "%d after the refusal", acknowledged, faults, ptyRounds, keptDuring[ReadOnly], keptDuring[Full], keptDuring[None]);
    }

private:
    static QVariant pragma(LinkRig &rig, const char *name)
    {
        // The first column of the first row, or an invalid QVariant when there is none.
        QSqlQuery q = rig.shop.db().run(QStringLiteral("PRAGMA ") + QLatin1String(name));
        return q.next() ? q.value(0) : QVariant();
    }
    static qsizetype openOnStock(LinkRig &rig, const QString &letter)
    {
        // Counts a register's lines still marked da_scaricare = 1, i.e. not yet taken off stock;
        // -1 when the query yields no row.
        QSqlQuery q = rig.shop.db().run(QStringLiteral("SELECT count(*) FROM scontrino WHERE da_scaricare = 1 AND flag_reg = ?"), {letter});
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    // The lines written since the last check are, in order, the lines acknowledged since.
    static bool checkRecorded(LinkRig &rig, QList<Line> &unchecked, const QList<Art> &arts, int &lastId, const QString &info)
    {
        // Only rows after the last checked id, in id order.
        QSqlQuery q = rig.shop.db().run(QStringLiteral(
            "SELECT id_sco, cod_sco, cod_art, flag_reg, quanti, prezzo, prezzo_e, ptot, ptot_e, sconto, iva, descrizione, "
            "prezzo_ivato, prezzo_ivato_e, data = '2026-12-13' FROM scontrino WHERE id_sco > ? ORDER BY id_sco"), {lastId});
        auto fail = [&](const QString &what) {
            qWarning("%s: %s", qPrintable(info), qPrintable(what));
            return false;
        };
        while (q.next()) {
            // A row with no acknowledged line left to match is an extra write.
            if (unchecked.isEmpty()) return fail(QStringLiteral("line %1 was never acknowledged").arg(q.value(0).toInt()));
            const Line l = unchecked.takeFirst();
            const QString where = QStringLiteral("line %1").arg(q.value(0).toInt());
            // Ids must follow on from the last checked one with no gap.
            if (q.value(0).toInt() != lastId + 1) return fail(where + QStringLiteral(": ids not consecutive"));
            lastId = q.value(0).toInt();
            const double qty = l.q;
            // Ticket, article, register and rate must match exactly and the amounts within near;
            // the charged price sits in the euro column for euro sales and in the peseta one
            // otherwise, with the other null; the last column is 1 on the rig's day.
            const bool ok = q.value(1).toDouble() == l.ticket && q.value(2).toInt() == l.art + 1
                            && q.value(3).toString() == QLatin1Char("AB"[l.cassa]) && near(q.value(4).toDouble(), qty)
                            && near(q.value(5).toDouble(), l.p.n) && near(q.value(6).toDouble(), l.p.e)
                            && near(q.value(7).toDouble(), qty * l.p.n) && near(q.value(8).toDouble(), qty * l.p.e)
                            && near(q.value(9).toDouble(), l.p.d) && q.value(10).toDouble() == kRates[arts[l.art].aliquota]
                            && q.value(11).toString() == l.descr
                            && (l.euro ? q.value(12).isNull() && near(q.value(13).toDouble(), l.charged)
                                       : q.value(13).isNull() && near(q.value(12).toDouble(), l.charged))
                            && q.value(14).toInt() == 1;
            if (!ok) {
                QStringList row;
                for (int i = 0; i < 15; ++i) row << q.value(i).toString();
                return fail(where + QStringLiteral(" is [%1], want ticket %2 article %3 qty %4 N %5 E %6 D %7 charged %8 '%9'")
                                        .arg(row.join(QLatin1Char('|')))
                                        .arg(l.ticket).arg(l.art + 1).arg(g15(qty), g15(l.p.n), g15(l.p.e), g15(l.p.d), g15(l.charged), l.descr));
            }
        }
        // Lines still queued after the last row were acknowledged but never written.
        if (!unchecked.isEmpty()) return fail(QStringLiteral("%1 acknowledged lines are missing").arg(unchecked.size()));
        return true;
    }
    // Every closed line taken off stock exactly once; the reorder quantity follows the stock.
    static bool checkStock(LinkRig &rig, const QList<Art> &arts, const QList<double> &closed, const QList<double> &moved,
                           const QList<bool> &touched, const QString &info)
    {
        QSqlQuery q = rig.shop.db().run(QStringLiteral("SELECT cod_art, giacenza, integrazione FROM magazzino ORDER BY cod_art"));
        while (q.next()) {
            const int i = q.value(0).toInt() - 1;
            // Start stock minus the signed quantities of closed lines; open lines do not count
            // yet.
            const double want = arts[i].stock - closed[i];
            // The scale, the start stock plus all moved quantities, keeps the tolerance sensible
            // when many sales cancel against a small or negative start.
            if (!near(q.value(1).toDouble(), want, std::fabs(arts[i].stock) + moved[i])) {
                qWarning("%s: stock of %d is %s, want %s", qPrintable(info), i + 1, qPrintable(g15(q.value(1).toDouble())), qPrintable(g15(want)));
                return false;
            }
            // An article with a closed line and previsto above 0 must show previsto minus current
            // stock as reorder quantity; all others show 0.
            const double reorder = touched[i] && arts[i].previsto > 0 ? arts[i].previsto - q.value(1).toDouble() : 0;
            if (!near(q.value(2).toDouble(), reorder, arts[i].previsto)) {
                qWarning("%s: reorder quantity of %d is %s, want %s", qPrintable(info), i + 1, qPrintable(g15(q.value(2).toDouble())), qPrintable(g15(reorder)));
                return false;
            }
        }
        return true;
    }
    static QString articleMasterData(LinkRig &rig)
    {
        QString s;
        // Every master-data column of every article, joined with '|', in code order.
        auto rs = rig.shop.db().openRecordset("select cod_art, codbar, nome, descrizione, prezzo_vendita, prezzo_vendita_iva, prezzo_vendita_e, "
                                              "prezzo_vendita_iva_e, aliquota, offerta, sconto, previsto from magazzino order by cod_art",
                                              dbOpenSnapshot);
        for (; !rs->eof(); rs->moveNext())
            for (int i = 0; i < rs->fieldNames().size(); ++i) s += rs->field(i).toString() + QLatin1Char('|');
        return s;
    }
};

QTEST_GUILESS_MAIN(TstLinkRobustness)
#include "tst_link_robustness.moc"
