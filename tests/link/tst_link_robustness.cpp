// Thousands of random, damaged, split and glued frames through both dialogues against a real
// shop database. Whatever arrives: no crash, the model's answer, a sale line only for an
// article the barcode really names, and nothing the register sends changes a statement.
#include "LinkRig.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::link;
using namespace mercalo::link::test;

namespace {

const QList<QByteArray> kBarcodes = {
    "8000000000017", "8000000000024", "8000000000031", "12*45678", "12345678", "O'B12345",
    "AB[C]DEF", "10%20_30", "ABCDEF", "A?C#1234", "QU'OTE''2", "9X9X9X9X",
};

bool sameBarcode(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && qstrnicmp(a.constData(), b.constData(), a.size()) == 0;
}

// The article a barcode names: RK40 the barcode itself (blanks trimmed), RK80 the barcode
// followed by one more digit. 0 when none.
int expectedArticle(const QByteArray &sent, bool rk40)
{
    QByteArray code = sent;
    if (rk40) {
        while (code.startsWith(' ')) code.remove(0, 1);
        while (code.endsWith(' ')) code.chop(1);
    }
    if (code.isEmpty()) return 0;
    for (int i = 0; i < kBarcodes.size(); ++i) {
        const QByteArray &b = kBarcodes[i];
        if (rk40 ? sameBarcode(b, code)
                 : (b.size() == code.size() + 1 && sameBarcode(b.left(code.size()), code) && b.back() >= '0' && b.back() <= '9'))
            return i + 1;
    }
    return 0;
}

// The PC's reply envelope, checked independently: returns the payload, or a null array.
QByteArray checkReply(const QByteArray &f, bool rk40, char tag)
{
    if (rk40) {
        if (f.size() < 6 || f[0] != '\x03' || f.back() != '\x04' || uchar(f[1]) != 32 + f.size() || f[2] != tag)
            return QByteArray();
        int s = 0;
        for (int i = 0; i < f.size() - 3; ++i) s += uchar(f[i]);
        s %= 4096;
        if (uchar(f[f.size() - 3]) != s / 64 + 32 || uchar(f[f.size() - 2]) != s % 64 + 32) return QByteArray();
        return f.mid(3, f.size() - 6).append('\0').chopped(1);
    }
    if (f.size() < 7 || f[0] != '\x04' || f.back() != '\x03' || uchar(f[1]) != 40 + f.size() || f[2] != tag
        || f[3] != ' ' || f[f.size() - 3] != '\x02')
        return QByteArray();
    int x = 0;
    for (int i = 0; i < f.size() - 2; ++i) x ^= uchar(f[i]);
    if (uchar(f[f.size() - 2]) != (x & 127) + 40) return QByteArray();
    return f.mid(4, f.size() - 7).append('\0').chopped(1);
}

class Generator {
public:
    explicit Generator(quint32 seed) : m_rng(seed) {}
    int below(int n) { return int(m_rng.bounded(n)); }
    bool chance(int percent) { return below(100) < percent; }
    QByteArray randomBytes(int maxLen)
    {
        QByteArray b(below(maxLen + 1), '\0');
        for (char &c : b) c = char(below(256));
        return b;
    }
    QByteArray barcode(bool rk40)
    {
        QByteArray b;
        switch (below(6)) {
        case 0: case 1: b = kBarcodes[below(int(kBarcodes.size()))]; if (!rk40) b.chop(1); break;
        case 2: b = kBarcodes[below(int(kBarcodes.size()))]; break;
        case 3: b = randomBytes(16); break;
        default: {
            b = kBarcodes[below(int(kBarcodes.size()))];
            if (!rk40) b.chop(1);
            static const char nasty[] = "*?#[]%_'\"!-; ";
            for (int k = 1 + below(2); k > 0 && !b.isEmpty(); --k)
                b[below(int(b.size()))] = chance(80) ? nasty[below(int(sizeof nasty) - 1)] : char(below(256));
        }
        }
        if (rk40 && chance(20)) b = QByteArray(below(3), ' ') + b;
        if (chance(10)) b = b.toLower();
        return b;
    }
    QByteArray quantity(bool rk40)
    {
        static const char chars[] = "0123456789 -+.,eEAZ";
        QByteArray q;
        const int n = rk40 ? 7 : 1 + below(2);
        if (chance(70)) {
            for (int i = 0; i < n; ++i) q += char('0' + below(10));
            if (rk40 && chance(80)) q = "000" + QByteArray::number(1 + below(3000)).rightJustified(4, '0');
        } else {
            for (int i = 0; i < n; ++i) q += chars[below(int(sizeof chars) - 1)];
        }
        return q;
    }
    QByteArray frame(bool rk40, char tag)
    {
        if (rk40) {
            switch (below(10)) {
            case 0: return randomBytes(60);
            case 1: return closeFrame40(tag);
            case 2: return QByteArray("\x03\x2a") + tag + '\x04';
            default: {
                QByteArray p("0000000000I");
                p += barcode(true).leftJustified(15, ' ', true);
                p += quantity(true).leftJustified(7, '0', true);
                return rk40::frame(tag, p);
            }
            }
        }
        switch (below(12)) {
        case 0: return randomBytes(60);
        case 1: return command80(tag, "B17");
        case 2: return command80(tag, "B90");
        case 3: return command80(tag, "B10");
        case 4: case 5: case 6: return poll80(tag);
        default: {
            QByteArray p = "B01:" + barcode(false);
            if (!chance(5)) p += ':';
            p += quantity(false);
            if (chance(10)) p = randomBytes(3) + p;
            return command80(tag, p);
        }
        }
    }
    QByteArray mutate(QByteArray f)
    {
        switch (below(4)) {
        case 0: if (!f.isEmpty()) f[below(int(f.size()))] = char(below(256)); break;
        case 1: f.truncate(below(int(f.size()) + 1)); break;
        case 2: f += randomBytes(10); break;
        default: if (!f.isEmpty()) f.remove(below(int(f.size())), 1); break;
        }
        return f;
    }

private:
    QRandomGenerator m_rng;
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
        const quint32 seed = qEnvironmentVariableIsSet("MERCALO_FUZZ_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("MERCALO_FUZZ_SEED")) : 20261213u;
        const int rounds = qEnvironmentVariableIsSet("MERCALO_FUZZ_ROUNDS") ? qEnvironmentVariableIntValue("MERCALO_FUZZ_ROUNDS") : 2500;
        qInfo("seed %u, %d frames", seed, rounds);
        Generator gen(seed + (rk40 ? 0 : 1));

        LinkRig rig(rk40);
        for (int i = 0; i < kBarcodes.size(); ++i)
            rig.article(QString::fromLatin1(kBarcodes[i]), QStringLiteral("ART'%1").arg(i + 1), 100 + i, 121 + i, 1 + i,
                        1.21 + i, i % 3, i % 4 == 0, i % 5 == 0 ? 10 : 0);
        const QString articlesBefore = articleMasterData(rig);

        QByteArray carry[2];   // the rest of a split frame, sent at the next tick
        char tags[2] = {'0', '0'};
        int expectedLines = 0;
        for (int round = 0; round < rounds; ++round) {
            const Cassa c = gen.chance(50) ? Cassa::A : Cassa::B;
            const int ci = c == Cassa::A ? 0 : 1;
            FakeLine &line = rig.line(c);
            tags[ci] = tags[ci] >= 'Z' ? '0' : char(tags[ci] + 1);

            QByteArray in = carry[ci];
            carry[ci].clear();
            if (in.isEmpty()) {
                QByteArray f = gen.frame(rk40, tags[ci]);
                if (gen.chance(15)) f = gen.mutate(f);
                if (gen.chance(8)) f += gen.frame(rk40, tags[ci]);           // glued
                if (gen.chance(8) && f.size() > 1) {                           // split
                    const int at = 1 + gen.below(int(f.size()) - 1);
                    carry[ci] = f.mid(at);
                    f.truncate(at);
                }
                in = f;
            }
            const QString info = QStringLiteral("round %1, %2: %3").arg(round).arg(RegisterLink::letter(c),
                                                                                 QString::fromLatin1(in.toHex(' ')));

            const QString stagedBefore = rig.link.risposta(c);
            const double ticketBefore = c == Cassa::A ? rig.shop.ctx.Prossimo_ticket_a : rig.shop.ctx.Prossimo_ticket_b;
            const QMap<int, double> ticketQty = ticketQuantities(rig, c, ticketBefore);
            const QMap<int, double> stockBefore = stock(rig);
            const int linesBefore = rig.lines();
            line.written.clear();
            line.input = in;

            if (rk40) rig.link.Dialogo_rk40(c); else rig.link.Dialogo_rk80(c);

            // --- what went out
            int newLines = 0;
            int wantArticle = 0;
            bool closed = false;
            if (in.size() <= 3) {
                QVERIFY2(line.written.isEmpty(), qPrintable(info));
            } else if (rk40) {
                QCOMPARE(line.written.size(), 1);
                const QByteArray payload = checkReply(line.written[0], true, in[2]);
                QVERIFY2(!payload.isNull(), qPrintable(info));
                if (in.size() > 18 && in[13] == 'I') {
                    wantArticle = expectedArticle(in.mid(14, 15), true);
                    // A quantity past the register's field (an exponent: "5E30") sells nothing.
                    const double q = Regional::leadingReading(QString::fromLatin1(in.mid(29, 7))) / 1000.0;
                    if (!(std::isfinite(q) && std::fabs(q) <= 9999.999)) wantArticle = 0;
                    QVERIFY2(wantArticle ? payload.size() == 33 : payload.isEmpty(), qPrintable(info + " -> " + payload));
                    newLines = wantArticle ? 1 : 0;
                } else if (in.size() > 18 && in[13] == 'S' && in[17] == 'C' && in[18] == 'T') {
                    closed = true;
                    const QByteArray want = ticketQty.isEmpty()
                        ? QByteArray("*P")
                        : "*TSCASSA " + RegisterLink::letter(c).toLatin1() + '-' + Regional::numberText(ticketBefore + 1).toLatin1();
                    QVERIFY2(payload == want, qPrintable(info + " -> " + payload));
                } else {
                    QVERIFY2(payload == "*P", qPrintable(info + " -> " + payload));
                }
            } else {
                const QByteArray p = rk80::payload(in);
                const bool poll = in.size() == 4 || p.startsWith('A') || (p.size() > 1 && p[1] == 'A');
                if (poll) {
                    QCOMPARE(line.written.size(), 1);
                    const QByteArray payload = checkReply(line.written[0], false, in[2]);
                    QVERIFY2(payload == toLine(stagedBefore), qPrintable(info));
                } else {
                    QCOMPARE(line.written.size(), p.contains("B90") ? 1 : 0);
                    if (p.contains("B90")) QCOMPARE(checkReply(line.written[0], false, in[2]), QByteArray(""));
                    if (p.contains("B01")) {
                        const int first = int(p.indexOf(':')), second = first < 0 ? -1 : int(p.indexOf(':', first + 1));
                        if (second >= 0 && second + 1 < p.size() && p[second + 1] >= '0' && p[second + 1] <= '9')
                            wantArticle = expectedArticle(p.mid(first + 1, second - first - 1), false);
                        newLines = wantArticle ? 1 : 0;
                    }
                    closed = p.contains("B17");
                }
            }

            // --- what was recorded
            expectedLines += newLines;
            QVERIFY2(rig.lines() == linesBefore + newLines, qPrintable(info));
            if (newLines) {
                auto rs = rig.shop.db().openRecordset("select * from scontrino where id_sco=" + Regional::numberText(linesBefore + 1), dbOpenSnapshot);
                QVERIFY2(!rs->eof(), qPrintable(info));
                QCOMPARE(rs->field("cod_art").toInt(), wantArticle);
                QCOMPARE(rs->field("flag_reg").toString(), RegisterLink::letter(c));
                QCOMPARE(rs->field("cod_sco").toDouble(), ticketBefore);
                QVERIFY(std::isfinite(rs->field("quanti").toDouble()));
            }
            if (closed) {
                // Every line of the ticket came off stock; nothing else did.
                QMap<int, double> sold = ticketQuantities(rig, c, ticketBefore);
                const QMap<int, double> after = stock(rig);
                for (auto it = after.cbegin(); it != after.cend(); ++it)
                    QVERIFY2(qAbs(stockBefore.value(it.key()) - sold.value(it.key()) - it.value()) < 1e-6, qPrintable(info));
                const int top = rig.shop.value("select max(cod_sco) from scontrino where flag_reg='" + RegisterLink::letter(c) + "'").toInt();
                const double ticketAfter = c == Cassa::A ? rig.shop.ctx.Prossimo_ticket_a : rig.shop.ctx.Prossimo_ticket_b;
                if (!sold.isEmpty() || !rk40) QCOMPARE(ticketAfter, double(top + 1));
                else QCOMPARE(ticketAfter, ticketBefore);
            } else {
                QVERIFY2(stock(rig) == stockBefore, qPrintable(info));
            }
        }
        QCOMPARE(rig.lines(), expectedLines);
        QVERIFY(expectedLines > rounds / 20);   // the run did sell things
        QCOMPARE(articleMasterData(rig), articlesBefore);
        QCOMPARE(rig.shop.value("select count(*) from scontrino where flag_reg not in ('A','B') or data <> datevalue('13/12/2026')").toInt(), 0);
    }

private:
    static QString articleMasterData(LinkRig &rig)
    {
        QString s;
        auto rs = rig.shop.db().openRecordset("select cod_art, codbar, nome, prezzo_vendita, prezzo_vendita_iva, prezzo_vendita_e, "
                                              "prezzo_vendita_iva_e, aliquota, offerta, sconto, previsto from magazzino order by cod_art",
                                              dbOpenSnapshot);
        for (; !rs->eof(); rs->moveNext())
            for (int i = 0; i < rs->fieldNames().size(); ++i) s += rs->field(i).toString() + QLatin1Char('|');
        return s;
    }
    static QMap<int, double> stock(LinkRig &rig)
    {
        QMap<int, double> m;
        auto rs = rig.shop.db().openRecordset("select cod_art, giacenza from magazzino", dbOpenSnapshot);
        for (; !rs->eof(); rs->moveNext()) m.insert(rs->field(0).toInt(), rs->field(1).toDouble());
        return m;
    }
    static QMap<int, double> ticketQuantities(LinkRig &rig, Cassa c, double ticket)
    {
        QMap<int, double> m;
        auto rs = rig.shop.db().openRecordset("select cod_art, quanti from scontrino where data=datevalue('13/12/2026') and flag_reg='"
                                                  + RegisterLink::letter(c) + "' and cod_sco=" + Regional::numberText(ticket),
                                              dbOpenSnapshot);
        for (; !rs->eof(); rs->moveNext()) m[rs->field(0).toInt()] += rs->field(1).toDouble();
        return m;
    }
};

QTEST_GUILESS_MAIN(TstLinkRobustness)
#include "tst_link_robustness.moc"
