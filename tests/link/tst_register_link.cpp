// The register dialogue of both models against a real shop database, through fake lines.
#include "LinkRig.h"
#include "support/PgServer.h"
#include "store/Solvara.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace mercalo;
using namespace mercalo::link;
using namespace mercalo::link::test;

namespace {

// The barcode every single-article test sells. RK80 requests carry only its first 12 characters,
// "800123456789", and still find it.
const QString kBarcode = QStringLiteral("8001234567890");

// Relative comparison for prices and quantities. The tolerance is 1e-9 times the expected value,
// but never below 1e-9 itself. For example, 806.66667 may be off by about 8e-7.
bool near(double a, double b) { return qAbs(a - b) < 1e-9 * qMax(1.0, qAbs(b)); }

// Pads a name to the 18-character field of the RK40 reply. A longer text comes back whole, not
// cut, so rows that need a cut spell the field out in full.
QString pad18(const QString &s) { return s.leftJustified(18, QLatin1Char(' ')); }

// One scontrino row, held as QVariants so that a null column, such as iva in missingVatRate, can
// be seen as null.
struct Line {
    QVariant id, cod, descr, prezzo, iva, data, quanti, codArt, sconto, prezzoE, flag, ptot, ptotE;
};

// Reads every sale line in id_sco order, so index 0 is the first line written and consecutive ids
// can be checked.
QList<Line> saleLines(mercalo::test::TestShop &shop)
{
    QList<Line> out;
    auto rs = shop.db().openRecordset(QStringLiteral("select * from scontrino order by id_sco"), dbOpenSnapshot);
    while (!rs->eof()) {
        out.append({rs->field("id_sco"), rs->field("cod_sco"), rs->field("descrizione"), rs->field("prezzo"),
                    rs->field("iva"), rs->field("data"), rs->field("quanti"), rs->field("cod_art"),
                    rs->field("sconto"), rs->field("prezzo_e"), rs->field("flag_reg"), rs->field("ptot"),
                    rs->field("ptot_e")});
        rs->moveNext();
    }
    return out;
}

double stock(mercalo::test::TestShop &shop, int code, const char *column = "giacenza")
{
    return shop.value(QStringLiteral("select %1 from magazzino where cod_art=%2").arg(QLatin1String(column)).arg(code)).toDouble();
}

} // namespace

class TstRegisterLink : public QObject {
    Q_OBJECT
private slots:
    // ---------------------------------------------------------------- RK40 envelope
    void rk40Reads_data()
    {
        // Each row is one raw read from register A, and out is the whole frame expected back or
        // empty when nothing may be written.
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");   // empty: nothing sent
        QTest::newRow("nothing") << QByteArray() << QByteArray();
        // Three bytes are too short to answer. Four are answered "*P", with the received third
        // byte as the reply's tag.
        QTest::newRow("three bytes") << QByteArray("\x03\x29\x37") << QByteArray();
        QTest::newRow("four bytes") << QByteArray("\x03\x2a\x37\x04") << rk40::frame('7', "*P");
        QTest::newRow("18 bytes with I at 14") << QByteArray("\x03X80000000000I1234") << rk40::frame('8', "*P");
        QTest::newRow("19 bytes with I at 14") << QByteArray("\x03X90000000000I12345") << rk40::frame('9', "");
        // An S without CT and an unknown command letter are not item requests either, and each is
        // answered "*P".
        QTest::newRow("S without CT") << rk40::frame('4', "0000000000S000CX") << rk40::frame('4', "*P");
        QTest::newRow("unknown command letter") << rk40::frame('4', "0000000000Z00000000000") << rk40::frame('4', "*P");
    }
    // Whatever the input, a tick must leave "*P" staged, write no sale line and leave ticket A at
    // 1. Any reply is written once, with exactly one clear of the line's buffer.
    void rk40Reads()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        LinkRig rig;
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.a.input = in;
        rig.link.tick(Cassa::A);
        if (out.isEmpty()) {
            QVERIFY(rig.a.written.isEmpty());
        } else {
            QCOMPARE(rig.a.written.size(), 1);
            QCOMPARE(rig.a.written[0].toHex(' '), out.toHex(' '));
            QCOMPARE(rig.a.clears, 1);
        }
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("*P"));
        QCOMPARE(rig.lines(), 0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 1.0);
    }

    // An item frame split across two reads is not joined. Each part is answered as a frame of its
    // own with "*P", and no article is sold.
    void rk40SplitFrame()
    {
        LinkRig rig;
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        const QByteArray whole = itemFrame40('3', kBarcode.toLatin1(), "1000");
        rig.a.input = whole.left(10);
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame('3', "*P"));
        rig.a.input = whole.mid(10);
        rig.link.tick(Cassa::A);
        // whole[12] is the third byte of the second part, so the link takes its tag from that
        // part's own third byte.
        QCOMPARE(rig.a.takeLast(), rk40::frame(whole[12], "*P"));
        QCOMPARE(rig.lines(), 0);

        // The rest arriving while the first part is answered is cleared with the buffer.
        rig.a.input = whole.left(10);
        rig.a.arrivesDuringTick = whole.mid(10);
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame('3', "*P"));
        // The second tick finds nothing to read, because the rest was dropped with the buffer and
        // not kept to complete a frame.
        rig.link.tick(Cassa::A);
        QVERIFY(rig.a.written.isEmpty());
        QCOMPARE(rig.lines(), 0);
    }

    // ---------------------------------------------------------------- RK40 item requests
    void rk40Item_data()
    {
        // euro sets Usa_euro, inCassa sets Euro_in_cassa, offerta makes the article three-for-two,
        // and sconto is its discount. pvie is the value the euro replies and euro totals are built
        // from. reply is the 33-character payload expected back, and prezzo, prezzoE and descr are
        // what the sale line must hold.
        QTest::addColumn<bool>("euro");
        QTest::addColumn<bool>("inCassa");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("offerta");
        QTest::addColumn<double>("sconto");
        QTest::addColumn<double>("pvie");
        QTest::addColumn<QByteArray>("qty");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<double>("prezzoE");
        QTest::addColumn<QString>("descr");

        // Twenty characters, more than the 14 a name keeps in the reply, so the cut shows.
        const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
        // Every reply is the 18-character name field, a 10-character right-aligned price and
        // B0000. In pesetas the price shown is 1210, while the line keeps 1000 and 6.01 and a
        // description of the name, a blank and the producer.
        QTest::newRow("pesetas") << false << false << "PAN" << false << 0.0 << 7.27 << QByteArray("1000")
                                 << pad18("PAN") + "      1210B0000" << 1000.0 << 6.01 << "PAN PRODUCER";
        QTest::newRow("long name") << false << false << longName << false << 0.0 << 7.27 << QByteArray("1000")
                                   << "ABCDEFGHIJKLMN    " "      1210B0000" << 1000.0 << 6.01 << longName + " PRODUCER";
        // Cutting at 14 characters leaves "ABCDEFGHIJKLM " with a trailing blank, which is trimmed
        // before padding.
        QTest::newRow("cut name trimmed") << false << false << "ABCDEFGHIJKLM OPQ" << false << 0.0 << 7.27 << QByteArray("1000")
                                          << pad18("ABCDEFGHIJKLM") + "      1210B0000" << 1000.0 << 6.01
                                          << "ABCDEFGHIJKLM OPQ PRODUCER";
        // Three pieces on three-for-two pay for two, so the reply's unit price is 1210 × 2 / 3 =
        // 806.66667. The name keeps 14 characters and " 3X2" fills the last four.
        QTest::newRow("offer of three, pesetas") << false << false << longName << true << 0.0 << 7.27 << QByteArray("3000")
                                                 << "ABCDEFGHIJKLMN 3X2" " 806.66667B0000" << 2000.0 / 3 + 1 << 12.02 / 3
                                                 << longName + " PRODUCER 3X2";
        // On offer, the 10% discount does not touch the price, yet rk40Item still expects sconto
        // 10 on the line.
        QTest::newRow("offer ignores discount") << false << false << "PAN" << true << 10.0 << 7.27 << QByteArray("3000")
                                                << pad18("PAN 3X2") + " 806.66667B0000" << 2000.0 / 3 + 1 << 12.02 / 3
                                                << "PAN PRODUCER 3X2";
        // Two pieces on offer earn no free piece, so the price stays 1210. In pesetas the name
        // still carries " 3X2"; in euro it does not.
        QTest::newRow("two on offer, pesetas") << false << false << "PAN" << true << 0.0 << 7.27 << QByteArray("2000")
                                               << pad18("PAN 3X2") + "      1210B0000" << 1000.0 << 6.01 << "PAN PRODUCER 3X2";
        QTest::newRow("two on offer, euro") << true << false << "PAN" << true << 0.0 << 7.27 << QByteArray("2000")
                                            << pad18("PAN") + "      7.27B0000" << 6.01 << 6.01 << "PAN PRODUCER";
        // The reply divides the paid pieces' cost by the quantity: 7.27 × 2 / 2.5 = 5.816 and 7.27
        // × 3 / 3.5 = 6.2314286.
        QTest::newRow("2.5 on offer, euro") << true << false << "PAN" << true << 0.0 << 7.27 << QByteArray("2500")
                                            << pad18("PAN 3X2") + "     5.816B0000" << 2 * 6.01 / 2.5 << 2 * 6.01 / 2.5
                                            << "PAN PRODUCER 3X2";
        QTest::newRow("3.5 on offer, euro") << true << false << "PAN" << true << 0.0 << 7.27 << QByteArray("3500")
                                            << pad18("PAN 3X2") + " 6.2314286B0000" << 3 * 6.01 / 3.5 << 3 * 6.01 / 3.5
                                            << "PAN PRODUCER 3X2";
        // A 10% discount takes 1210 to 1089 and, in euro, 7.27 to 6.543, while the line's unit
        // prices stay undiscounted.
        QTest::newRow("discount, pesetas") << false << false << "PAN" << false << 10.0 << 7.27 << QByteArray("1000")
                                           << pad18("PAN") + "      1089B0000" << 1000.0 << 6.01 << "PAN PRODUCER";
        QTest::newRow("discount, euro") << true << false << "PAN" << false << 10.0 << 7.27 << QByteArray("1000")
                                        << pad18("PAN") + "     6.543B0000" << 6.01 << 6.01 << "PAN PRODUCER";
        // With Euro_in_cassa in pesetas mode, the name field opens with "E." and the euro total,
        // here 2 × 7.27 = 14.54. The name follows in the room that is left.
        QTest::newRow("euro amount") << false << true << "PAN" << false << 0.0 << 7.27 << QByteArray("2000")
                                     << pad18("E.14.54 PAN") + "      1210B0000" << 1000.0 << 6.01 << "PAN PRODUCER";
        QTest::newRow("euro amount cuts the name") << false << true << longName << false << 0.0 << 7.27 << QByteArray("1000")
                                                   << "E.7.27 ABCDEFGHIJK" "      1210B0000" << 1000.0 << 6.01
                                                   << longName + " PRODUCER";
        // "E.21.81 " (3 × 7.27) takes eight characters and " 3X2" takes four, so six remain for
        // the name.
        QTest::newRow("euro amount and offer") << false << true << longName << true << 0.0 << 7.27 << QByteArray("3000")
                                               << "E.21.81 ABCDEF 3X2" " 806.66667B0000" << 2000.0 / 3 + 1 << 12.02 / 3
                                               << longName + " PRODUCER 3X2";
        // 123456.789 × 1.001 shows as 123580.2458. "E.123580.2458 " fills 14 characters and " 3X2"
        // the rest, so no letter of the name fits. At 1.001 pieces the price stays 1210.
        QTest::newRow("euro amount leaves no room") << false << true << "PAN" << true << 0.0 << 123456.789 << QByteArray("1001")
                                                    << "E.123580.2458  3X2" "      1210B0000" << 1000.0 << 6.01
                                                    << "PAN PRODUCER 3X2";
        // In euro mode Euro_in_cassa adds nothing to the name, and the price field already shows
        // 7.27.
        QTest::newRow("euro mode ignores euro amount") << true << true << "PAN" << false << 0.0 << 7.27 << QByteArray("1000")
                                                       << pad18("PAN") + "      7.27B0000" << 6.01 << 6.01 << "PAN PRODUCER";
    }
    // 4.5 pieces on three-for-two: rounded half to even (4 pieces, one free) the line costs three
    // prices; ordinary rounding (5 pieces) would make it four. 2.5 and 3.5 cannot tell the two apart.
    void threeForTwoHalfToEven_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<bool>("euro");
        QTest::addColumn<double>("prezzo");
        QTest::addColumn<double>("prezzoE");
        // In pesetas the line's prezzo is 3000 / 4.5 + 1 and its prezzoE is 3 × 6.01 / 4.5. In
        // euro both are 3 × 6.01 / 4.5.
        QTest::newRow("RK40, euro") << true << true << 3 * 6.01 / 4.5 << 3 * 6.01 / 4.5;
        QTest::newRow("RK40, pesetas") << true << false << 3000 / 4.5 + 1 << 3 * 6.01 / 4.5;
        QTest::newRow("RK80, euro") << false << true << 3 * 6.01 / 4.5 << 3 * 6.01 / 4.5;
        QTest::newRow("RK80, pesetas") << false << false << 3000 / 4.5 + 1 << 3 * 6.01 / 4.5;
    }
    void threeForTwoHalfToEven()
    {
        QFETCH(bool, rk40);
        QFETCH(bool, euro);
        QFETCH(double, prezzo);
        QFETCH(double, prezzoE);
        // LinkRig's argument picks the model: true for RK40, false for RK80, and RK40 when
        // omitted.
        LinkRig rig(rk40);
        rig.shop.ctx.Usa_euro = euro;
        // The eighth argument true makes the article three-for-two, as the offerta column does in
        // rk40Item.
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27, 1, true);
        if (rk40) {
            rig.a.input = itemFrame40('5', kBarcode.toLatin1(), "4500");
            rig.link.tick(Cassa::A);
            // The register is told the average of three prices over 4.5 pieces.
            const QString price = euro ? QStringLiteral(" 4.8466667") : QStringLiteral(" 806.66667");
            QCOMPARE(payload40(rig.a.takeLast()), pad18(QStringLiteral("PAN 3X2")) + price + QStringLiteral("B0000"));
        } else {
            // The RK80 sends whole pieces; the quantity arrives here as the dialogue reads it.
            QVERIFY(rig.link.Articolo_rk80(Cassa::A, kBarcode.left(12), 4.5) != QStringLiteral("<NON DISPONIBILE"));
        }
        // Both models must leave exactly one line priced alike.
        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(near(lines[0].prezzo.toDouble(), prezzo), qPrintable(lines[0].prezzo.toString()));
        QVERIFY2(near(lines[0].prezzoE.toDouble(), prezzoE), qPrintable(lines[0].prezzoE.toString()));
    }

    void rk40Item()
    {
        QFETCH(bool, euro);
        QFETCH(bool, inCassa);
        QFETCH(QString, nome);
        QFETCH(bool, offerta);
        QFETCH(double, sconto);
        QFETCH(double, pvie);
        QFETCH(QByteArray, qty);
        QFETCH(QString, reply);
        QFETCH(double, prezzo);
        QFETCH(double, prezzoE);
        QFETCH(QString, descr);
        // The row's reply must be 33 characters long before anything runs, so a mistyped row fails
        // here and not in the frame comparison.
        QCOMPARE(reply.size(), 33);

        LinkRig rig;
        rig.shop.ctx.Usa_euro = euro;
        rig.shop.ctx.Euro_in_cassa = inCassa;
        // article returns the new article's code, which the line's cod_art must carry.
        const int code = rig.article(kBarcode, nome, 1000, 1210, 6.01, pvie, 1, offerta, sconto);
        rig.a.input = itemFrame40('5', kBarcode.toLatin1(), qty);
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.written.size(), 1);
        // payload40 strips the envelope for a readable comparison. The second check compares the
        // whole frame, tag '5' included.
        QCOMPARE(payload40(rig.a.written[0]), reply);
        QCOMPARE(rig.a.written[0], rk40::frame('5', reply.toLatin1()));
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("*P"));

        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), 1);
        const Line &l = lines[0];
        // The RK40 sends thousandths, so "3000" is 3 pieces and "2500" is 2.5.
        const double q = qty.toDouble() / 1000;
        // On an empty table, the first line has id 1 and sits on ticket 1.
        QCOMPARE(l.id.toInt(), 1);
        QCOMPARE(l.cod.toInt(), 1);
        QCOMPARE(l.descr.toString(), descr);
        QVERIFY2(near(l.prezzo.toDouble(), prezzo), qPrintable(l.prezzo.toString()));
        QVERIFY2(near(l.prezzoE.toDouble(), prezzoE), qPrintable(l.prezzoE.toString()));
        QCOMPARE(l.iva.toDouble(), 21.0);
        QCOMPARE(l.data.toDate(), QDate(2026, 12, 13));
        QVERIFY(near(l.quanti.toDouble(), q));
        QCOMPARE(l.codArt.toInt(), code);
        QCOMPARE(l.sconto.toDouble(), offerta ? sconto : sconto); // recorded as found, offer or not
        QCOMPARE(l.flag.toString(), QStringLiteral("A"));
        // Totals are quantity times the line's own unit prices, so an offer shows in them through
        // prezzo. For example, 3 × (2000 / 3 + 1) = 2003.
        QVERIFY(near(l.ptot.toDouble(), q * prezzo));
        QVERIFY(near(l.ptotE.toDouble(), q * prezzoE));
    }

    void rk40BarcodeWithBlanks()
    {
        LinkRig rig;
        const int code = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        // Two leading blanks before the barcode are ignored: the reply keeps its 33 characters and
        // the line is the article's.
        rig.a.input = itemFrame40('1', "  " + kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        QCOMPARE(payload40(rig.a.takeLast()).size(), 33);
        QCOMPARE(saleLines(rig.shop).value(0).codArt.toInt(), code);
    }

    // An empty producer leaves the description as the name and one blank, "PAN ". Two requests on
    // one ticket give two lines with one cod_sco and consecutive ids.
    void rk40EmptyProducerAndTwoLines()
    {
        LinkRig rig;
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27, 1, false, 0, QString());
        for (char tag : {'1', '2'}) {
            rig.a.input = itemFrame40(tag, kBarcode.toLatin1(), "1000");
            rig.link.tick(Cassa::A);
        }
        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].descr.toString(), QStringLiteral("PAN "));
        QCOMPARE(lines[0].cod.toInt(), lines[1].cod.toInt());
        QCOMPARE(lines[1].id.toInt(), lines[0].id.toInt() + 1);
    }

    // A barcode one digit off finds nothing. The answer is an empty payload tagged as the request,
    // and no line is written.
    void rk40UnknownBarcode()
    {
        LinkRig rig;
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.a.input = itemFrame40('6', "8001234567891", "1000");
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame('6', ""));
        QCOMPARE(rig.lines(), 0);
    }

    // A quantity or amount no register field can hold is answered as an unknown article: no
    // price, no line (a line of 1e48 pieces or an infinite total could never be undone).
    void unsellableAnswersUnknown_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<QByteArray>("quantity");   // RK40: seven characters of thousandths
        QTest::addColumn<double>("price");          // prezzo_vendita_iva (pesetas)
        // Quantities written with an exponent would come to sizes no register field can hold.
        QTest::newRow("RK40 exponent 0010e50") << true << QByteArray("0010e50") << 1210.0;
        QTest::newRow("RK40 exponent 1e306") << true << QByteArray("1e306") << 1210.0;
        // Nine pieces at 2e9 overflow the amount, and an infinite price cannot be sold at any
        // quantity.
        QTest::newRow("RK40 amount past the price field") << true << QByteArray("0009000") << 2e9;
        QTest::newRow("RK40 infinite price") << true << QByteArray("0001000") << std::numeric_limits<double>::infinity();
        // An RK80 quantity is the digits after the second colon of the B01 command.
        QTest::newRow("RK80 amount past the price field") << false << QByteArray("9") << 2e9;
        QTest::newRow("RK80 price of 1e306") << false << QByteArray("2") << 1e306;
    }
    void unsellableAnswersUnknown()
    {
        QFETCH(bool, rk40);
        QFETCH(QByteArray, quantity);
        QFETCH(double, price);
        LinkRig rig(rk40);
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        // An infinite price cannot go through numberText, so the update writes the literal 9e999
        // instead.
        rig.shop.exec(QStringLiteral("update magazzino set prezzo_vendita_iva=") + (std::isfinite(price) ? Regional::numberText(price) : QStringLiteral("9e999")));
        if (rk40) {
            rig.a.input = itemFrame40('6', kBarcode.toLatin1(), quantity);
            rig.link.tick(Cassa::A);
            QCOMPARE(rig.a.takeLast(), rk40::frame('6', ""));
        } else {
            rig.a.input = command80('4', "B01:800123456789:" + quantity);
            rig.link.tick(Cassa::A);
            // On the RK80 the refusal is staged for the next poll, not written.
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;<NON DISPONIBILE;>PREMERE C;*3;"));
        }
        QCOMPARE(rig.lines(), 0);
    }

    // ---------------------------------------------------------------- RK80 envelope
    void rk80FirstPollAfterStart()
    {
        LinkRig rig(false);
        // A has ticket 6 today, and B has ticket 9 on another day. The start numbers A from 7, one
        // above today's highest, and B from 1, since B's line is not today's.
        rig.shop.exec("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti) values (1, 6, datevalue('13/12/2026'), 'A', 1, 1)");
        rig.shop.exec("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti) values (2, 9, datevalue('12/12/2026'), 'B', 1, 1)");
        rig.link.Avvio_rk80();
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 7.0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_b, 1.0);
        // No tag has been seen yet, so the previous tag is QChar(0).
        QCOMPARE(rig.link.siglaPrec(Cassa::A), QChar(0));
        // Avvio_rk80 stages the opening text for both registers, each with its own next number.
        QCOMPARE(rig.link.risposta(Cassa::B), QStringLiteral("0;<OPEN;$N. B 1"));

        rig.a.input = poll80('1');
        rig.link.tick(Cassa::A);
        // The first poll sends the opening text and leaves "0" staged, so the next poll sends just
        // "0".
        QCOMPARE(rig.a.takeLast(), rk80::frame('1', "0;<OPEN;$N. A 7"));
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0"));
        rig.a.input = poll80('2');
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk80::frame('2', "0"));
        // A's polls leave B's staged opening text in place.
        QCOMPARE(rig.link.risposta(Cassa::B), QStringLiteral("0;<OPEN;$N. B 1"));
    }

    void rk80Reads_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<bool>("sends");
        // Three bytes are ignored. Four are a poll that sends the staged opening text. Five with
        // no code are not read as a command, so nothing is sent.
        QTest::newRow("three bytes") << QByteArray("\x04\x2f\x35") << false;
        QTest::newRow("four bytes: a poll") << QByteArray("\x04\x2c\x35 ") << true;
        QTest::newRow("five bytes: a command without code") << QByteArray("\x04\x2d\x35 B") << false;
        // A payload with A as its first or second character is answered like a poll. "B55:1" sends
        // nothing and leaves the opening text staged.
        QTest::newRow("payload begins with A") << rk80::frame('5', "AB01:800123456789:1") << true;
        QTest::newRow("second payload character A") << rk80::frame('5', "1AB01:800123456789:1") << true;
        QTest::newRow("command without code") << rk80::frame('5', "B55:1") << false;
    }
    void rk80Reads()
    {
        QFETCH(QByteArray, in);
        QFETCH(bool, sends);
        LinkRig rig(false);
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.a.input = in;
        rig.link.tick(Cassa::A);
        if (sends) {
            QCOMPARE(rig.a.takeLast(), rk80::frame('5', "0;<OPEN;$N. A 1"));
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0"));
        } else {
            QVERIFY(rig.a.written.isEmpty());
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;<OPEN;$N. A 1"));
        }
        // sigla takes the third byte of any input longer than three bytes ('5' in every such row),
        // and the previous tag must equal it after the tick.
        QCOMPARE(rig.link.sigla(Cassa::A), in.size() > 3 ? QChar('5') : QChar(0));
        QCOMPARE(rig.link.siglaPrec(Cassa::A), rig.link.sigla(Cassa::A));
        QCOMPARE(rig.lines(), 0);
    }

    void rk80DeliveryCheck_data()
    {
        // A command stages the refusal, and a poll then sends it under the poll's tag. Whether the
        // staged text survives depends on how the poll's tag relates to the command's.
        QTest::addColumn<int>("commandTag");
        QTest::addColumn<int>("pollTag");
        QTest::addColumn<bool>("stays");
        // An equal tag, or one 5 or 10 below the command's, keeps the text for a resend. A tag one
        // above, 11 or 15 below, or 0xF1 after 0xF0 clears it to "0".
        QTest::newRow("next tag") << 0x31 << 0x32 << false;
        QTest::newRow("same tag again") << 0x35 << 0x35 << true;
        QTest::newRow("fall of 15") << 90 << 75 << false;
        QTest::newRow("fall of 5") << 80 << 75 << true;
        QTest::newRow("fall of 10") << 80 << 70 << true;
        QTest::newRow("fall of 11") << 81 << 70 << false;
        QTest::newRow("high bytes") << 0xF0 << 0xF1 << false;
    }
    void rk80DeliveryCheck()
    {
        QFETCH(int, commandTag);
        QFETCH(int, pollTag);
        QFETCH(bool, stays);
        LinkRig rig(false);
        const QString refused = QStringLiteral("0;<NON DISPONIBILE;>PREMERE C;*3;");
        // "B01:999999:1" matches no article, so the command stages the refusal and writes nothing.
        rig.a.input = command80(char(commandTag), "B01:999999:1");
        rig.link.tick(Cassa::A);
        QVERIFY(rig.a.written.isEmpty());
        QCOMPARE(rig.link.risposta(Cassa::A), refused);
        rig.a.input = poll80(char(pollTag));
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk80::frame(char(pollTag), refused.toLatin1()));
        // Rows marked stays keep the refusal staged, and every other row leaves "0".
        QCOMPARE(rig.link.risposta(Cassa::A), stays ? refused : QStringLiteral("0"));
        if (stays) { // the register asks again with the same tag and gets it again
            rig.a.input = poll80(char(pollTag));
            rig.link.tick(Cassa::A);
            QCOMPARE(rig.a.takeLast(), rk80::frame(char(pollTag), refused.toLatin1()));
        }
    }

    void rk80B90()
    {
        LinkRig rig(false);
        // A first poll sends the opening text, so B90's own answer can be seen on its own.
        rig.a.input = poll80('0');
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk80::frame('0', "0;<OPEN;$N. A 1"));
        rig.a.input = command80('1', "B90");
        rig.link.tick(Cassa::A);
        // B90 is answered at once with the frame given in hex, and leaves "0" staged.
        QCOMPARE(rig.a.takeLast().toHex(' '), QByteArray::fromHex("042F3120026003").toHex(' '));
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0"));
        // Same tag again: the reply stays staged for the next poll.
        rig.a.input = command80('1', "B90");
        rig.link.tick(Cassa::A);
        // Repeated with the same tag, B90 gets an empty frame and "XXXX:XX" is staged for the next
        // poll.
        QCOMPARE(rig.a.takeLast(), rk80::frame('1', ""));
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("XXXX:XX"));
        // B10 with that same tag writes nothing and stages "0".
        rig.a.input = command80('1', "B10");
        rig.link.tick(Cassa::A);
        QVERIFY(rig.a.written.isEmpty());
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0"));
    }

    // ---------------------------------------------------------------- RK80 item requests
    void rk80Item_data()
    {
        QTest::addColumn<bool>("euro");
        QTest::addColumn<bool>("inCassa");
        QTest::addColumn<bool>("offerta");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("staged");
        QTest::addColumn<double>("quanti");

        // The staged text's tail shared by the plain pesetas rows, ending with the register name
        // after $ and #A.
        const QString part = QStringLiteral(": 49: 50: 53: 48: 65;*3;$PAN;#A");
        // The quantity's digits are staged ahead of this tail. "5X" stages the same as "5", so a
        // letter after the digits is dropped.
        QTest::newRow("two digits") << false << false << false << QByteArray("B01:800123456789:12")
                                    << "0;#S3: 49: 50:42" + part << 12.0;
        QTest::newRow("one digit") << false << false << false << QByteArray("B01:800123456789:5")
                                   << "0;#S3: 53: 42" + part << 5.0;
        QTest::newRow("digit and letter") << false << false << false << QByteArray("B01:800123456789:5X")
                                          << "0;#S3: 53: 42" + part << 5.0;
        // In euro the price part changes, and the line still holds one piece.
        QTest::newRow("euro decimals") << true << false << false << QByteArray("B01:800123456789:1")
                                       << "0;#S3: 49: 42: 55: 48: 50: 55: 65;*3;$PAN;#A" << 1.0;
        // With Euro_in_cassa the name becomes "E. 14.54 PAN", the euro total of two pieces first,
        // with a blank after the dot, unlike the RK40's "E.14.54".
        QTest::newRow("euro amount") << false << true << false << QByteArray("B01:800123456789:2")
                                     << "0;#S3: 50: 42: 49: 50: 53: 48: 65;*3;$E. 14.54 PAN;#A" << 2.0;
        // Three on offer stage a longer price part, whose twelve repeated groups the loop appends.
        QString thirds = QStringLiteral(": 56: 51: 51: 48");
        for (int i = 0; i < 12; ++i) thirds += QStringLiteral(": 51");
        QTest::newRow("three on offer") << false << false << true << QByteArray("B01:800123456789:3")
                                        << "0;#S3: 51: 42" + thirds + ": 65;*3;$PAN 3X2;#A" << 3.0;
        const QString refused = QStringLiteral("0;<NON DISPONIBILE;>PREMERE C;*3;");
        // Each refused row stages the refusal and writes no line, and quanti -1 marks them. The
        // rows cover an unknown barcode, a missing second colon, a letter or blank before the
        // digits, no digits, and an empty barcode.
        QTest::newRow("unknown") << false << false << false << QByteArray("B01:800123456788:1") << refused << -1.0;
        QTest::newRow("no second colon") << false << false << false << QByteArray("B01:800123456789") << refused << -1.0;
        QTest::newRow("letter first") << false << false << false << QByteArray("B01:800123456789:X1") << refused << -1.0;
        QTest::newRow("blank first") << false << false << false << QByteArray("B01:800123456789: 1") << refused << -1.0;
        QTest::newRow("nothing after colon") << false << false << false << QByteArray("B01:800123456789:") << refused << -1.0;
        QTest::newRow("empty barcode") << false << false << false << QByteArray("B01::1") << refused << -1.0;
    }
    void rk80Item()
    {
        QFETCH(bool, euro);
        QFETCH(bool, inCassa);
        QFETCH(bool, offerta);
        QFETCH(QByteArray, request);
        QFETCH(QString, staged);
        QFETCH(double, quanti);
        LinkRig rig(false);
        rig.shop.ctx.Usa_euro = euro;
        rig.shop.ctx.Euro_in_cassa = inCassa;
        // The price here is 1250, not the 1210 of the RK40 rows.
        const int code = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1250, 6.01, 7.27, 1, offerta);
        rig.a.input = command80('4', request);
        rig.link.tick(Cassa::A);
        // An item command writes nothing; its answer waits in risposta for a poll.
        QVERIFY(rig.a.written.isEmpty());
        QCOMPARE(rig.link.risposta(Cassa::A), staged);
        rig.a.input = poll80('5');
        rig.link.tick(Cassa::A);
        // A poll with a new tag sends the staged text and clears it to "0".
        QCOMPARE(rig.a.takeLast(), rk80::frame('5', staged.toLatin1()));
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0"));
        const auto lines = saleLines(rig.shop);
        if (quanti < 0) {
            QCOMPARE(lines.size(), 0);
        } else {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].codArt.toInt(), code);
            QCOMPARE(lines[0].quanti.toDouble(), quanti);
        }
    }

    void rk80BarcodeWithoutCheckDigit_data()
    {
        QTest::addColumn<QStringList>("barcodes");
        QTest::addColumn<int>("found");   // position in the list, -1 none
        // "123456789012" finds only the article whose barcode has exactly one more digit. A
        // 14-digit barcode, an exact 12-digit match or a trailing letter do not count.
        QTest::newRow("one more digit") << QStringList{"12345678901234", "1234567890128", "123456789012"} << 1;
        QTest::newRow("two more or none") << QStringList{"12345678901234", "123456789012"} << -1;
        QTest::newRow("one more letter") << QStringList{"123456789012X"} << -1;
    }
    void rk80BarcodeWithoutCheckDigit()
    {
        QFETCH(QStringList, barcodes);
        QFETCH(int, found);
        LinkRig rig(false);
        QList<int> codes;
        for (const QString &b : barcodes) codes << rig.article(b, QStringLiteral("PAN"), 1000, 1250, 6.01, 7.27);
        rig.a.input = command80('4', "B01:123456789012:1");
        rig.link.tick(Cassa::A);
        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), found < 0 ? 0 : 1);
        if (found >= 0) QCOMPARE(lines[0].codArt.toInt(), codes[found]);
    }

    // ---------------------------------------------------------------- received text stays data
    void barcodesMatchLiterally_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("found");   // article code, 0 none
        // Articles: 1 "12*45678", 2 "12345678", 3 "O'B12345", 4 "AB[C]DEF", 5 "10%20_30", 6 "ABCDEF"
        QTest::newRow("40 star") << true << QByteArray("12*45678") << 1;
        // RK40 barcodes match whole and literally: *, ?, #, brackets, %, _ and a quote are plain
        // characters. So "12*45678" finds article 1, while "12?45678" finds nothing. Letter case
        // is ignored, so "abcdef" finds ABCDEF.
        QTest::newRow("40 plain") << true << QByteArray("12345678") << 2;
        QTest::newRow("40 question mark") << true << QByteArray("12?45678") << 0;
        QTest::newRow("40 hash") << true << QByteArray("12#45678") << 0;
        QTest::newRow("40 all star") << true << QByteArray("*") << 0;
        QTest::newRow("40 quote") << true << QByteArray("O'B12345") << 3;
        QTest::newRow("40 brackets") << true << QByteArray("AB[C]DEF") << 4;
        QTest::newRow("40 list") << true << QByteArray("AB[C-D]EF") << 0;
        QTest::newRow("40 percent") << true << QByteArray("10%20_30") << 5;
        QTest::newRow("40 percent as data") << true << QByteArray("10x20y30") << 0;
        QTest::newRow("40 statement") << true << QByteArray("';delete from m") << 0;
        QTest::newRow("40 letter case") << true << QByteArray("abcdef") << 6;
        // The RK80 sends seven characters and finds the article with exactly one more digit, read
        // just as literally. "AB[C]DE" finds nothing because article 4 goes on with a letter.
        QTest::newRow("80 star") << false << QByteArray("12*4567") << 1;
        QTest::newRow("80 plain") << false << QByteArray("1234567") << 2;
        QTest::newRow("80 question mark") << false << QByteArray("12?4567") << 0;
        QTest::newRow("80 quote") << false << QByteArray("O'B1234") << 3;
        QTest::newRow("80 star alone") << false << QByteArray("*") << 0;
        QTest::newRow("80 bracket") << false << QByteArray("AB[C]DE") << 0;
        QTest::newRow("80 percent") << false << QByteArray("10%20_3") << 5;
    }
    void barcodesMatchLiterally()
    {
        QFETCH(bool, rk40);
        QFETCH(QByteArray, sent);
        QFETCH(int, found);
        LinkRig rig(rk40);
        for (const char *b : {"12*45678", "12345678", "O'B12345", "AB[C]DEF", "10%20_30", "ABCDEF"})
            rig.article(QString::fromLatin1(b), QStringLiteral("X"), 1, 1, 1, 1);
        // Both models ask for one piece of the sent text; the RK80 gets it after "B01:".
        rig.a.input = rk40 ? itemFrame40('1', sent, "1000") : command80('1', "B01:" + sent + ":1");
        rig.link.tick(Cassa::A);
        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), found ? 1 : 0);
        if (found) QCOMPARE(lines[0].codArt.toInt(), found);
        // Six articles remain, so the text shaped like a statement changed nothing.
        QCOMPARE(rig.shop.value("select count(*) from magazzino").toInt(), 6);
    }

    // ---------------------------------------------------------------- ticket close
    void close_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::newRow("RK40") << true;
        QTest::newRow("RK80") << false;
    }
    void close()
    {
        QFETCH(bool, rk40);
        LinkRig rig(rk40);
        // numberText turns codes and values into the SQL text of the statements.
        auto n = [](double v) { return Regional::numberText(v); };
        const int x = rig.article("1111111111111", "X", 100, 121, 1, 1.21);
        const int y = rig.article("2222222222222", "Y", 100, 121, 1, 1.21);
        // x starts at 10 with previsto 0 and integrazione 5; y starts at 15.5 with previsto 10 and
        // integrazione 0.
        rig.shop.exec("update magazzino set giacenza=10, previsto=0, integrazione=5 where cod_art=" + n(x));
        rig.shop.exec("update magazzino set giacenza=15.5, previsto=10, integrazione=0 where cod_art=" + n(y));
        // A line of yesterday under the same number stays out of the close.
        rig.shop.exec("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti) values (100, 1, datevalue('12/12/2026'), 'A', " + n(x) + ", 7)");

        // Each sale or close takes the next tag, starting at '1'.
        char tag = '0';
        auto sell = [&](Cassa c, const char *barcode, const char *thousandths, const char *digits) {
            ++tag;
            rig.line(c).input = rk40 ? itemFrame40(tag, barcode, thousandths)
                                     : command80(tag, QByteArray("B01:") + QByteArray(barcode).left(12) + ":" + digits);
            rig.link.tick(c);
        };
        sell(Cassa::A, "1111111111111", "2000", "2");
        sell(Cassa::A, "1111111111111", "1000", "1");
        // "500" thousandths is half a piece. The RK80 sends 0 pieces instead, and the update below
        // turns that into 0.5.
        sell(Cassa::A, "1111111111111", "500", "0");   // RK80 sends whole pieces only
        sell(Cassa::A, "2222222222222", "3500", "3");
        sell(Cassa::B, "2222222222222", "1000", "1");
        if (!rk40) { // the half pieces the RK80 cannot send
            // Afterwards both models hold the same lines: A sells 2 + 1 + 0.5 = 3.5 of x and 3.5
            // of y, and B sells 1 of y.
            rig.shop.exec("update scontrino set quanti=0.5 where quanti=0");
            rig.shop.exec("update scontrino set quanti=3.5 where quanti=3 and flag_reg='A'");
        }
        // Earlier replies are cleared, so only the close's frame is left to check.
        rig.a.written.clear();

        // RK40 closes with closeFrame40 and RK80 with B17. Both close A's ticket 1 and name 2 as
        // the next number.
        rig.a.input = rk40 ? closeFrame40('Z') : command80('Z', "B17");
        rig.link.tick(Cassa::A);
        if (rk40) {
            QCOMPARE(rig.a.takeLast(), rk40::frame('Z', "*TSCASSA A- 2"));
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("*P"));
        } else {
            QVERIFY(rig.a.written.isEmpty());
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;$CASSA A- 2"));
        }
        // Only A's number moves; B's open ticket keeps 1.
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_b, 1.0);
        QVERIFY(!rig.shop.db().inTransaction());
        {   // committed before the answer: another connection sees the new stock
            auto other = Database::open(rig.shop.dbPath());
            // A second connection already reads the new stock, so the close had committed before
            // it answered.
            QCOMPARE(other->firstField("select giacenza from magazzino where cod_art=" + n(x)).toDouble(), 10 - 3.5);
        }
        // x is 10 less the 3.5 of today's ticket. Counting the other day's 7 pieces under ticket 1
        // as well would give -3.5.
        QCOMPARE(stock(rig.shop, x), 10 - 3.5);
        QCOMPARE(stock(rig.shop, x, "integrazione"), 5.0);   // previsto 0: unchanged
        // y is 15.5 less A's 3.5, which is 12. B's piece stays on B's open ticket.
        QCOMPARE(stock(rig.shop, y), 12.0);                   // B's line is not A's ticket
        // With previsto 10 and giacenza now 12, integrazione is expected at -2.
        QCOMPARE(stock(rig.shop, y, "integrazione"), -2.0);

        // The next sale goes on the new ticket; B's ticket is untouched.
        sell(Cassa::A, "1111111111111", "1000", "1");
        // The newest line, the one with the highest id_sco, carries ticket 2.
        QCOMPARE(rig.shop.value("select cod_sco from scontrino where id_sco=(select max(id_sco) from scontrino)").toInt(), 2);
        QCOMPARE(rig.shop.value("select count(*) from scontrino where flag_reg='B' and cod_sco=1").toInt(), 1);
    }

    void closeEmptyTicket_data() { close_data(); }
    void closeEmptyTicket()
    {
        QFETCH(bool, rk40);
        LinkRig rig(rk40);
        // Only B has a line on ticket 1, so A's ticket is empty. RK40 gets "*P" instead of a close
        // text, RK80 still stages "CASSA A- 1", and A keeps number 1.
        rig.shop.exec("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti) values (1, 1, datevalue('13/12/2026'), 'B', 1, 1)");
        rig.a.input = rk40 ? closeFrame40('3') : command80('3', "B17");
        rig.link.tick(Cassa::A);
        if (rk40) {
            QCOMPARE(rig.a.takeLast(), rk40::frame('3', "*P"));
        } else {
            QVERIFY(rig.a.written.isEmpty());
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;$CASSA A- 1"));
        }
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 1.0);
    }

    // ---------------------------------------------------------------- A and B apart
    void registersNeverTouchEachOther_data() { close_data(); }
    void registersNeverTouchEachOther()
    {
        QFETCH(bool, rk40);
        LinkRig rig(rk40);
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        // One poll on B gives its tags and staged reply values to compare against later.
        rig.b.input = rk40 ? QByteArray("\x03\x2a\x37\x04") : poll80('7');
        rig.link.tick(Cassa::B);
        rig.b.written.clear();
        const QString rB = rig.link.risposta(Cassa::B);
        const QChar sB = rig.link.sigla(Cassa::B), pB = rig.link.siglaPrec(Cassa::B);

        // A runs a whole ticket. RK40: an item, the close and a poll. RK80: polls, an item, the
        // close, B90 and a poll.
        const QList<QByteArray> frames = rk40
            ? QList<QByteArray>{itemFrame40('1', kBarcode.toLatin1(), "1000"), closeFrame40('2'), QByteArray("\x03\x2a\x39\x04")}
            : QList<QByteArray>{poll80('1'), command80('2', "B01:800123456789:1"), poll80('3'),
                                command80('4', "B17"), command80('5', "B90"), poll80('6')};
        for (const QByteArray &f : frames) {
            rig.a.input = f;
            rig.link.tick(Cassa::A);
        }
        // A ends on ticket 2, while everything of B stays as before: its number, staged reply,
        // tags, written frames, single clear, and no B line.
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_b, 1.0);
        QCOMPARE(rig.link.risposta(Cassa::B), rB);
        QCOMPARE(rig.link.sigla(Cassa::B), sB);
        QCOMPARE(rig.link.siglaPrec(Cassa::B), pB);
        QVERIFY(rig.b.written.isEmpty());
        QCOMPARE(rig.b.clears, 1);
        QCOMPARE(rig.shop.value("select count(*) from scontrino where flag_reg='B'").toInt(), 0);
    }

    // ---------------------------------------------------------------- database failures
    void missingVatRate()
    {
        LinkRig rig;
        // The seventh argument 7, where other tests pass 1, leaves the line's iva null and turns
        // the letter after the price from B to H.
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27, 7);
        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        QCOMPARE(payload40(rig.a.takeLast()), pad18("PAN") + "      1210H0000");
        const auto lines = saleLines(rig.shop);
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].iva.isNull());
    }

    void saleLineFailsReplyStillGoesOut_data() { close_data(); }
    void saleLineFailsReplyStillGoesOut()
    {
        QFETCH(bool, rk40);
        LinkRig rig(rk40);
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1250, 6.01, 7.27);
        // With scontrino renamed away the insert fails, yet the reply still carries the price.
        // Once the table is back it holds no line.
        rig.shop.db().executeNative("ALTER TABLE scontrino RENAME TO scontrino_away");
        rig.a.input = rk40 ? itemFrame40('1', kBarcode.toLatin1(), "1000") : command80('1', "B01:800123456789:1");
        rig.link.tick(Cassa::A);
        if (rk40)
            QCOMPARE(payload40(rig.a.takeLast()), pad18("PAN") + "      1250B0000");
        else
            QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;#S3: 49: 42: 49: 50: 53: 48: 65;*3;$PAN;#A"));
        rig.shop.db().executeNative("ALTER TABLE scontrino_away RENAME TO scontrino");
        QCOMPARE(rig.lines(), 0);
    }

    void closeSkipsFailingStatements()
    {
        LinkRig rig;
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        // With magazzino renamed away, the close is still answered and the ticket moves to 2. The
        // stock is not taken off afterwards: it reads 0, where closeInsideAnOpenTransaction reads
        // -1 for the same sale.
        rig.shop.db().executeNative("ALTER TABLE magazzino RENAME TO magazzino_away");
        rig.a.input = closeFrame40('2');
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame('2', "*TSCASSA A- 2"));
        rig.shop.db().executeNative("ALTER TABLE magazzino_away RENAME TO magazzino");
        QCOMPARE(stock(rig.shop, x), 0.0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
    }

    void closeInsideAnOpenTransaction()
    {
        // A window that holds a transaction open while ticks run: the close joins it.
        LinkRig rig;
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        // The close runs inside the transaction the test opened and leaves it open. Its stock
        // change is already seen inside it and stays after the commit.
        rig.shop.db().beginTransaction();
        rig.a.input = closeFrame40('2');
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame('2', "*TSCASSA A- 2"));
        QVERIFY(rig.shop.db().inTransaction());
        QCOMPARE(stock(rig.shop, x), -1.0);
        rig.shop.db().commit();
        QCOMPARE(stock(rig.shop, x), -1.0);
    }

    // The program stopped while register A had a ticket open; after the restart the register
    // goes on with that ticket, which the program numbers anew. The close takes every line of
    // both numbers off stock, once.
    void ticketOpenAcrossARestart_data() { close_data(); }
    void ticketOpenAcrossARestart()
    {
        QFETCH(bool, rk40);
        LinkRig rig(rk40);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        char tag = '0';
        // send drives whichever link it is given, always on register A's fake line.
        auto send = [&](RegisterLink &link, const QByteArray &frame) {
            rig.a.input = frame;
            link.tick(Cassa::A);
        };
        auto sell = [&](RegisterLink &link, const char *thousandths, const char *digits) {
            ++tag;
            send(link, rk40 ? itemFrame40(tag, kBarcode.toLatin1(), thousandths) : command80(tag, QByteArray("B01:800123456789:") + digits));
        };
        auto close = [&](RegisterLink &link) {
            ++tag;
            send(link, rk40 ? closeFrame40(tag) : command80(tag, "B17"));
        };
        // Ticket 1 gets 2 + 1 pieces before the restart.
        sell(rig.link, "2000", "2");
        sell(rig.link, "1000", "1");

        // The restart: a new link starts at the next number of the day.
        RegisterLink restarted(rig.shop.ctx);
        // The fake line moves to the new link and the old one is left without it, so only
        // restarted answers.
        restarted.setLine(Cassa::A, &rig.a);
        rig.link.setLine(Cassa::A, nullptr);
        // The start-up's numbering: one more than the day's highest ticket of the register.
        rig.shop.ctx.Prossimo_ticket_a = Prossimo_del_giorno(rig.shop.db(), rig.shop.ctx.today(), QStringLiteral("scontrino"),
                                                             QStringLiteral("cod_sco"), QStringLiteral("data"),
                                                             QStringLiteral(" and flag_reg='A'"));
        // The Avvio call must keep the number just computed, one above ticket 1.
        if (rk40) restarted.Avvio_rk40(); else restarted.Avvio_rk80();
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
        sell(restarted, "3000", "3");
        close(restarted);
        // 20 less ticket 1's 3 pieces and ticket 2's 3: the close took the lines of both numbers.
        QCOMPARE(stock(rig.shop, x), 20.0 - 6);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 3.0);
        // Nothing is taken off twice: the next ticket closes only its own line.
        sell(restarted, "1000", "1");
        close(restarted);
        // Only ticket 3's one piece comes off this time.
        QCOMPARE(stock(rig.shop, x), 20.0 - 7);
        // After both closes, no line is left with da_scaricare=1.
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where da_scaricare=1")).toInt(), 0);
    }

    // A database that refuses writes for a while (read-only, full disk): the registers are served
    // as always, every line and close is kept in order and written, with its own date and ticket
    // number, once writes are accepted again; nothing is written twice, even after a crash.
    void refusedWritesAreKeptUntilAccepted_data() { close_data(); }
    void refusedWritesAreKeptUntilAccepted()
    {
        QFETCH(bool, rk40);
        QTemporaryDir journalDir;
        const QString journal = journalDir.filePath(QStringLiteral("pendientes.txt"));
        LinkRig rig(rk40);
        // setJournal names the file that holds writes the database refused until they go in. The
        // file exists only while something is kept.
        rig.link.setJournal(journal);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        char tag = '0';
        auto sell = [&](const char *thousandths, const char *digits) {
            ++tag;
            rig.a.input = rk40 ? itemFrame40(tag, kBarcode.toLatin1(), thousandths) : command80(tag, QByteArray("B01:800123456789:") + digits);
            rig.link.tick(Cassa::A);
        };
        auto close = [&] {
            ++tag;
            rig.a.input = rk40 ? closeFrame40(tag) : command80(tag, "B17");
            rig.link.tick(Cassa::A);
        };

        sell("1000", "1");   // written at once
        // query_only makes this SQLite connection refuse every write while reads go on, so replies
        // can still be priced.
        rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = ON"));
        sell("2000", "2");
        if (rk40) QCOMPARE(payload40(rig.a.takeLast()), pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000"));
        else QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;#S3: 50: 42: 49: 50: 49: 48: 65;*3;$PAN;#A"));
        close();
        if (rk40) QCOMPARE(rig.a.takeLast(), rk40::frame(tag, "*TSCASSA A- 2"));
        else QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;$CASSA A- 2"));
        // This sale is numbered 2 because the close before it counts even though it is not written
        // yet.
        sell("3000", "3");   // ticket 2, kept behind the close
        // pendingSaleLines counts the two kept lines. The table holds only the line written before
        // the refusal, and the stock is untouched.
        QCOMPARE(rig.link.pendingSaleLines(), 2);
        QCOMPARE(rig.lines(), 1);
        QCOMPARE(stock(rig.shop, x), 20.0);
        QVERIFY(QFileInfo::exists(journal));

        // A crash now: a new link finds the journal; the database refuses still.
        const QString crashCopy = journalDir.filePath(QStringLiteral("copy.txt"));
        // The copy is the journal as a crash at this point would leave it.
        QVERIFY(QFile::copy(journal, crashCopy));
        // A flush while writes are still refused keeps everything.
        rig.link.flushPendingNow();
        QCOMPARE(rig.link.pendingSaleLines(), 2);

        rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = OFF"));
        // Once writes are accepted, one flush writes the lines and the close in order and removes
        // the journal.
        rig.link.flushPendingNow();
        QCOMPARE(rig.link.pendingSaleLines(), 0);
        QVERIFY(!QFileInfo::exists(journal));
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where cod_sco=1 and flag_reg='A' and data='2026-12-13'")).toInt(), 2);
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where cod_sco=2 and quanti=3")).toInt(), 1);
        // Ticket 1's 1 + 2 pieces are off (20 - 3). Ticket 2's 3 pieces stay marked da_scaricare=1
        // until its own close.
        QCOMPARE(stock(rig.shop, x), 20.0 - 3);   // ticket 1 closed; ticket 2 still open
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where da_scaricare=1")).toInt(), 1);
        // The ids follow the order of the sales.
        QCOMPARE(rig.shop.value(QStringLiteral("select quanti from scontrino where id_sco=3")).toDouble(), 3.0);

        // A crash between the write and the removal of the journal: the next start finds it,
        // but the database knows it was written.
        QVERIFY(QFile::rename(crashCopy, journal));
        // A new link given the old journal finds every entry already in the database and reports
        // none pending.
        RegisterLink next(rig.shop.ctx);
        next.setJournal(journal);
        QCOMPARE(next.pendingSaleLines(), 0);
        next.flushPendingNow();
        QCOMPARE(rig.lines(), 3);
        // The close, through rig.link, then takes ticket 2's 3 pieces, for 20 - 6.
        close();
        QCOMPARE(stock(rig.shop, x), 20.0 - 6);
    }

    // A shop on a server that goes away: the register is answered "unknown" for what cannot be
    // read, nothing is recorded meanwhile, and once the server is back the link connects again by
    // itself; a close that could not be made is made with the next one.
    void serverGoneAndBack()
    {
        using mercalo::test::PgServer;
        // The second argument runs the shop on a PostgreSQL server, so it can be shut out and
        // brought back.
        LinkRig rig(true, mercalo::test::Engine::Postgres);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        const QString name = rig.shop.value(QStringLiteral("select current_database()")).toString();
        char tag = '0';
        // Each sale takes the next tag and returns the frame written back.
        auto sell = [&](const char *thousandths) {
            rig.a.input = itemFrame40(++tag, kBarcode.toLatin1(), thousandths);
            rig.link.tick(Cassa::A);
            return rig.a.takeLast();
        };
        const QString priced = pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000");
        QCOMPARE(payload40(sell("1000")), priced);

        // While shut out, the article cannot be read, so the sale gets the unknown frame.
        PgServer::shared().shutOut(name, true);
        const QByteArray unknown = sell("2000");
        QCOMPARE(unknown, rk40::frame(tag, ""));   // unknown: no price, no line
        rig.a.input = closeFrame40(++tag);
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 1.0);   // the ticket could not be read: it keeps its number
        // Nothing is pending, because a sale that could not be read was never recorded.
        QCOMPARE(rig.link.pendingSaleLines(), 0);

        PgServer::shared().shutOut(name, false);
        // The register's timer reads its line meanwhile, as always (a frame read after a long
        // silence of the program is one the register may have given up on).
        QTRY_VERIFY_WITH_TIMEOUT((rig.link.tick(Cassa::A), rig.shop.db().serverReachable()), 10000);
        PgServer::shared().dropConnections(name);   // as a restart of the server: the link connects again
        // After dropConnections the next sale is priced again, so the link connected anew by
        // itself.
        QCOMPARE(payload40(sell("3000")), priced);
        rig.a.input = closeFrame40(++tag);
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.a.takeLast(), rk40::frame(tag, "*TSCASSA A- 2"));
        // Two lines stay on ticket 1, the 1 and the 3 pieces, and the refused 2 was never written.
        // This close also does the one that failed, taking 4 pieces.
        QCOMPARE(rig.lines(), 2);
        QCOMPARE(stock(rig.shop, x), 20.0 - 1 - 3);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
    }

    // On a server the register is answered once the line is sent. When the server then refuses
    // it for a while (another PC held scontrino past the lock timeout), the line is kept, with
    // the close after it, and both are written in order once the table is free.
    void lineRefusedAfterItWasSent()
    {
        LinkRig rig(true, mercalo::test::Engine::Postgres);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        auto other = Database::open(rig.shop.dbPath());   // the other PC
        // The second connection opens a transaction and takes scontrino's numbering lock, so A's
        // insert waits for it.
        other->beginTransaction();
        other->lockForNumbering({QStringLiteral("scontrino")});

        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "2000");
        rig.link.tick(Cassa::A);
        QCOMPARE(payload40(rig.a.takeLast()), pad18(QStringLiteral("PAN")) + QStringLiteral("      1210B0000"));
        rig.shop.db().settle();   // the server's answer, after its lock timeout
        // The line was answered, then refused, and is now kept.
        QCOMPARE(rig.link.pendingSaleLines(), 1);
        rig.a.input = closeFrame40('2');
        rig.link.tick(Cassa::A);
        QCOMPARE(payload40(rig.a.takeLast()), QStringLiteral("*TSCASSA A- 2"));

        // Once the lock is released, one flush writes the line and then the close: one line not
        // marked da_scaricare, and 2 pieces off the stock.
        other->commit();
        rig.link.flushPendingNow();
        QCOMPARE(rig.link.pendingSaleLines(), 0);
        QCOMPARE(rig.lines(), 1);
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where cod_sco=1 and quanti=2 and da_scaricare=0")).toInt(), 1);
        QCOMPARE(stock(rig.shop, x), 18.0);
    }

    // A close sent to a server and refused there for a while is kept and made later: the stock
    // is taken off once.
    void closeRefusedAfterItWasSent()
    {
        LinkRig rig(true, mercalo::test::Engine::Postgres);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        // The sale's insert finishes before the other connection takes the row.
        rig.shop.db().settle();
        // The other PC holds the article's row: the close's stock statement waits past the
        // lock timeout once its numbering lock is taken.
        auto other = Database::open(rig.shop.dbPath());
        other->beginTransaction();
        // An update that changes nothing, left in an open transaction, is enough to hold the
        // article's row.
        other->execute(QStringLiteral("update magazzino set giacenza=giacenza where cod_art=") + QString::number(x));

        rig.a.input = closeFrame40('2');
        rig.link.tick(Cassa::A);
        QCOMPARE(payload40(rig.a.takeLast()), QStringLiteral("*TSCASSA A- 2"));
        rig.shop.db().settle();
        QCOMPARE(stock(rig.shop, x), 20.0);   // refused: nothing taken off yet

        other->commit();
        rig.link.flushPendingNow();
        // After the commit the kept close takes one piece off once, leaving no line marked.
        QCOMPARE(stock(rig.shop, x), 19.0);
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where da_scaricare=1")).toInt(), 0);
        rig.a.input = itemFrame40('3', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        rig.a.input = closeFrame40('4');
        rig.link.tick(Cassa::A);
        // The next close answers ticket 2 as "A- 3" and takes only its own piece, for 20 - 2.
        QCOMPARE(payload40(rig.a.takeLast()), QStringLiteral("*TSCASSA A- 3"));
        rig.shop.db().settle();
        QCOMPARE(stock(rig.shop, x), 18.0);
    }

    // A close while earlier writes are kept: the ticket just closed counts as closed, whether its
    // line was written before the refusal or is kept too. A second close finds an empty ticket:
    // it keeps the number (never one already used today) and, RK40, is answered "*P".
    void closeWhileWritesAreKept_data()
    {
        QTest::addColumn<bool>("rk40");
        QTest::addColumn<bool>("lineWritten");
        QTest::newRow("RK40, line written") << true << true;
        QTest::newRow("RK40, line kept") << true << false;
        QTest::newRow("RK80, line written") << false << true;
        QTest::newRow("RK80, line kept") << false << false;
    }
    void closeWhileWritesAreKept()
    {
        QFETCH(bool, rk40);
        QFETCH(bool, lineWritten);
        LinkRig rig(rk40);
        const int x = rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.exec(QStringLiteral("update magazzino set giacenza=20"));
        char tag = '0';
        auto sell = [&](const char *thousandths, const char *digits) {
            ++tag;
            rig.a.input = rk40 ? itemFrame40(tag, kBarcode.toLatin1(), thousandths) : command80(tag, QByteArray("B01:800123456789:") + digits);
            rig.link.tick(Cassa::A);
        };
        // The close's answer: the RK40 frame's payload, or the RK80 staged reply.
        auto close = [&]() -> QString {
            ++tag;
            rig.a.input = rk40 ? closeFrame40(tag) : command80(tag, "B17");
            rig.link.tick(Cassa::A);
            return rk40 ? payload40(rig.a.takeLast()) : rig.link.risposta(Cassa::A);
        };
        const QString closed = rk40 ? QStringLiteral("*TSCASSA A- 2") : QStringLiteral("0;$CASSA A- 2");

        // lineWritten chooses whether ticket 1's one piece is written before the refusal or kept
        // behind it.
        if (lineWritten) sell("1000", "1");
        rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = ON"));
        if (!lineWritten) sell("1000", "1");
        QCOMPARE(close(), closed);
        // The second close finds ticket 2 empty. RK40 answers "*P", RK80 stages the same "CASSA A-
        // 2", and the number stays 2.
        QCOMPARE(close(), rk40 ? QStringLiteral("*P") : closed);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
        // Three pieces go on ticket 2, which stays open.
        sell("3000", "3");

        rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = OFF"));
        rig.link.flushPendingNow();
        QCOMPARE(rig.link.pendingSaleLines(), 0);
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where cod_sco=1 and quanti=1")).toInt(), 1);
        QCOMPARE(rig.shop.value(QStringLiteral("select count(*) from scontrino where cod_sco=2 and quanti=3")).toInt(), 1);
        QCOMPARE(rig.lines(), 2);
        // Only ticket 1 is closed (20 - 1). Closing ticket 2 then takes its 3 pieces and moves the
        // number to 3.
        QCOMPARE(stock(rig.shop, x), 19.0);
        close();
        QCOMPARE(stock(rig.shop, x), 16.0);
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 3.0);
    }

    // An RK80 line that comes back while writes are kept opens with a number no kept line holds.
    void rk80RestartWhileWritesAreKept()
    {
        LinkRig rig(false);
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        rig.shop.db().executeNative(QStringLiteral("PRAGMA query_only = ON"));
        rig.a.input = command80('1', "B01:800123456789:1");
        rig.link.tick(Cassa::A);
        rig.a.input = command80('2', "B17");
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;$CASSA A- 2"));
        QCOMPARE(rig.link.pendingSaleLines(), 1);
        // restart stages the opening text with 2, the number after the kept close, not 1, which
        // the kept line holds.
        rig.link.restart(Cassa::A);
        QCOMPARE(rig.link.risposta(Cassa::A), QStringLiteral("0;<OPEN;$N. A 2"));
        QCOMPARE(rig.shop.ctx.Prossimo_ticket_a, 2.0);
    }

    // A line the database refuses for good (not a passing refusal) is skipped as before.
    void lineRefusedForGoodIsNotKept()
    {
        LinkRig rig;
        rig.article(kBarcode, QStringLiteral("PAN"), 1000, 1210, 6.01, 7.27);
        // The trigger aborts every insert into scontrino, a refusal that waiting does not cure, so
        // nothing is kept and no line is written.
        rig.shop.db().executeNative(QStringLiteral("CREATE TRIGGER no_lines BEFORE INSERT ON scontrino BEGIN SELECT RAISE(ABORT, 'no'); END"));
        rig.a.input = itemFrame40('1', kBarcode.toLatin1(), "1000");
        rig.link.tick(Cassa::A);
        QCOMPARE(rig.link.pendingSaleLines(), 0);
        QCOMPARE(rig.lines(), 0);
    }

    void closedLineIsLeftAlone()
    {
        LinkRig rig;
        // With open false the fake line counts as closed, and the tick neither reads nor writes.
        rig.a.open = false;
        rig.a.input = QByteArray("\x03\x2a\x37\x04");
        rig.link.tick(Cassa::A);
        QVERIFY(rig.a.written.isEmpty());
        QCOMPARE(rig.a.input.size(), 4);   // not even read
        // With no line set, a tick for B has nothing to work on and must return quietly.
        rig.link.setLine(Cassa::B, nullptr);
        rig.link.tick(Cassa::B);            // no register: nothing to do
    }
};

QTEST_GUILESS_MAIN(TstRegisterLink)
#include "tst_register_link.moc"
