// Two PCs on one database: each its own connection (its own Context), posting documents and
// selling at a register at the same moment. Every number taken by max + 1 is taken once: invoice
// and delivery-note numbers n and n + 1, one register-F number per document, one id per sale
// line; the stock falls by exactly what was sold. On SQLite and on PostgreSQL.
#include "documents/ArticleSnapshot.h"
#include "documents/DocumentPosting.h"
#include "link/RegisterLink.h"
#include "store/Solvara.h"
#include "support/BothEngines.h"
#include "Fixture.h"

#include <QSet>
#include <QThread>

#include <atomic>
#include <latch>

using namespace mercalo;
using namespace mercalo::documents;
using namespace mercalo::test;

namespace {

// A second PC: its own connection to the shop's database, its own clock and messages.
struct OtherPc {
    explicit OtherPc(const QString &location, QDate today) : clock(today)
    {
        ctx.Base_dati = Database::open(location);
        ctx.clock = &clock;
        ctx.messages = &messages;
        ctx.Usa_euro = true;
        ctx.Elenco_aliquote = ctx.db().openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
    }
    ~OtherPc()
    {
        ctx.Elenco_aliquote.reset();
        ctx.Base_dati.reset();
    }
    // The number the entry window shows when it opens.
    int proposed(DocumentKind kind)
    {
        return kind == DocumentKind::DeliveryNote
                   ? Prossimo_dell_anno(ctx.db(), ctx.today(), QStringLiteral("new_ddt"), QStringLiteral("cod_ddt"), QStringLiteral("data_ddt"))
                   : Prossimo_dell_anno(ctx.db(), ctx.today(), QStringLiteral("new_fattura"), QStringLiteral("cod_fat"), QStringLiteral("data_fat"));
    }
    PostingResult post(DocumentForm &f)
    {
        ArticleSnapshot articles(ctx.db());
        DocumentPosting posting(ctx, articles);
        return posting.post(f);
    }

    FixedClock clock;
    RecordingMessages messages;
    Context ctx;
};

QVector<int> column(DocumentShop &s, const QString &statement)
{
    QVector<int> out;
    auto rs = s.shop.db().openRecordset(statement, dbOpenSnapshot);
    for (; !rs->eof(); rs->moveNext())
        out.append(int(Regional::toNumber(rs->field(0))));
    return out;
}

bool allDifferent(const QVector<int> &v) { return QSet<int>(v.begin(), v.end()).size() == v.size(); }

} // namespace

class TstTwoPcs : public QObject {
    Q_OBJECT
private slots:
    void windowNumberTakenMeanwhile_data();
    void windowNumberTakenMeanwhile();
    void ticketInvoicedMeanwhileOnTheOtherPc();
    void postingAndSellingAtTheSameMoment();
};

// Both entry windows show the same next number; the second posting gets the next one, and the
// user is told which.
void TstTwoPcs::windowNumberTakenMeanwhile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("direct invoice") << int(DocumentKind::DirectInvoice)
                                    << QStringLiteral("El N° 1 ya fue usado en otro puesto: la factura se registro con el N° 2");
    QTest::newRow("delivery note") << int(DocumentKind::DeliveryNote)
                                   << QStringLiteral("El N° 1 ya fue usado en otro puesto: el D.d.t. se registro con el N° 2");
    QTest::newRow("ticket invoice") << int(DocumentKind::TicketInvoice)
                                    << QStringLiteral("El N° 1 ya fue usado en otro puesto: la factura se registro con el N° 2");
}

void TstTwoPcs::windowNumberTakenMeanwhile()
{
    QFETCH(int, kind);
    QFETCH(QString, told);
    const auto k = DocumentKind(kind);
    DocumentShop s;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("PAN"), 100, 0.6);
    OtherPc pc1(s.shop.dbPath(), s.shop.clock.today()), pc2(s.shop.dbPath(), s.shop.clock.today());
    const QString today = Regional::formatDate(s.shop.clock.today());
    s.ticketLine(1, QStringLiteral("A"), 1, today, art);
    s.ticketLine(2, QStringLiteral("A"), 2, today, art);

    auto form = [&](int ticket) {
        DocumentForm f = s.form(k);
        if (k == DocumentKind::TicketInvoice) {
            f.sourceNumber = QString::number(ticket);
            f.registerLetter = QStringLiteral("A");
        } else {
            s.addLine(f, QStringLiteral("2"), art);
        }
        return f;
    };
    DocumentForm f1 = form(1), f2 = form(2);
    f1.number = QString::number(pc1.proposed(k));
    f2.number = QString::number(pc2.proposed(k));
    QCOMPARE(f1.number, QStringLiteral("1"));
    QCOMPARE(f2.number, QStringLiteral("1"));

    QVERIFY(pc1.post(f1).posted);
    QVERIFY(pc2.post(f2).posted);
    QCOMPARE(f1.number, QStringLiteral("1"));
    QCOMPARE(f2.number, QStringLiteral("2"));
    QVERIFY(!pc1.messages.texts().join(QLatin1Char('|')).contains(QStringLiteral("otro puesto")));
    QCOMPARE(pc2.messages.texts().value(0), told);

    const bool note = k == DocumentKind::DeliveryNote;
    const QString numbers = note ? QStringLiteral("select cod_ddt from new_ddt order by cod_ddt")
                                 : QStringLiteral("select cod_fat from new_fattura order by cod_fat");
    QCOMPARE(column(s, numbers), (QVector<int>{1, 2}));
    if (k == DocumentKind::TicketInvoice) {
        // Each ticket carries the number of its own invoice.
        QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where cod_sco=2")), 2.0);
        QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where cod_sco=1")), 1.0);
    } else {
        // Two documents, two register-F numbers: each one's stock taken off once.
        QCOMPARE(column(s, QStringLiteral("select cod_sco from scontrino where flag_reg='F' order by cod_sco")), (QVector<int>{1, 2}));
        QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(art)), 6.0);
    }
}

// Two PCs invoicing the same ticket: the one that comes second is refused, nothing written.
void TstTwoPcs::ticketInvoicedMeanwhileOnTheOtherPc()
{
    DocumentShop s;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("PAN"), 100, 0.6);
    s.ticketLine(1, QStringLiteral("B"), 4, Regional::formatDate(s.shop.clock.today()), art);
    OtherPc pc1(s.shop.dbPath(), s.shop.clock.today()), pc2(s.shop.dbPath(), s.shop.clock.today());
    DocumentForm f1 = s.form(DocumentKind::TicketInvoice), f2 = s.form(DocumentKind::TicketInvoice);
    for (DocumentForm *f : {&f1, &f2}) {
        f->sourceNumber = QStringLiteral("4");
        f->registerLetter = QStringLiteral("B");
        f->number = QStringLiteral("1");
    }
    // The second PC read the ticket as not invoiced before the first one posted.
    ArticleSnapshot articles2(pc2.ctx.db());
    DocumentPosting posting2(pc2.ctx, articles2);
    QVERIFY(pc1.post(f1).posted);
    const PostingResult r = posting2.post(f2);
    QVERIFY(!r.posted);
    QCOMPARE(r.message, QStringLiteral("Ticket ya facturado"));
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 1.0);
    QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where cod_sco=4")), 1.0);
}

// Two PCs, each in its own thread, at once: direct invoices and delivery notes proposed from
// what each window saw, and a register of each PC selling and closing tickets.
void TstTwoPcs::postingAndSellingAtTheSameMoment()
{
    DocumentShop s;
    const int pan = s.article(QStringLiteral("8001"), QStringLiteral("PAN"), 100, 0.6, false, QStringLiteral("Null"), 1000, 0);
    const int leche = s.article(QStringLiteral("8002"), QStringLiteral("LECHE"), 50, 0.3, false, QStringLiteral("Null"), 1000, 0);
    const QString location = s.shop.dbPath();
    const QDate today = s.shop.clock.today();
    constexpr int kRounds = 12;

    std::latch start(2);
    std::atomic<int> failures{0};
    QStringList errors[2];
    auto pcWork = [&](int index) {
        try {
            OtherPc pc(location, today);
            link::RegisterLink link(pc.ctx);
            const link::Cassa cassa = index == 0 ? link::Cassa::A : link::Cassa::B;
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                const DocumentKind kind = round % 2 ? DocumentKind::DeliveryNote : DocumentKind::DirectInvoice;
                DocumentForm f = s.form(kind);
                f.number = QString::number(pc.proposed(kind));
                s.addLine(f, QStringLiteral("2"), pan);
                s.addLine(f, QStringLiteral("1"), leche);
                const PostingResult r = pc.post(f);
                if (!r.posted) errors[index] << r.message;
                // A ticket of two lines at the register, then its close.
                if (link.Articolo_rk40(cassa, QStringLiteral("8001"), 1).isEmpty()) errors[index] << QStringLiteral("no answer");
                if (link.Articolo_rk40(cassa, QStringLiteral("8002"), 3).isEmpty()) errors[index] << QStringLiteral("no answer");
                link.Chiusura_scontrino(cassa, true);
            }
            if (link.pendingSaleLines() != 0) errors[index] << QStringLiteral("sale lines kept back");
        } catch (const std::exception &e) {
            errors[index] << QString::fromLocal8Bit(e.what());
        }
        if (!errors[index].isEmpty()) ++failures;
    };
    QThread *threads[2] = {QThread::create(pcWork, 0), QThread::create(pcWork, 1)};
    for (QThread *t : threads) t->start();
    for (QThread *t : threads) {
        QVERIFY(t->wait(120000));
        delete t;
    }
    QVERIFY2(failures == 0, qPrintable(errors[0].join(QLatin1Char('|')) + QLatin1Char('/') + errors[1].join(QLatin1Char('|'))));

    // Invoices 1..2k and delivery notes 1..2k, each number once.
    QVector<int> expected;
    for (int i = 1; i <= kRounds; ++i) expected << i;
    QCOMPARE(column(s, QStringLiteral("select cod_fat from new_fattura order by cod_fat")), expected);
    QCOMPARE(column(s, QStringLiteral("select cod_ddt from new_ddt order by cod_ddt")), expected);
    // One register-F number per document, two lines under each.
    const QVector<int> groups = column(s, QStringLiteral("select cod_sco from new_fattura union all select cod_sco from new_ddt"));
    QCOMPARE(groups.size(), 2 * kRounds);
    QVERIFY(allDifferent(groups));
    for (int n : groups)
        QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino where flag_reg='F' and cod_sco=") + QString::number(n)), 2.0);
    // Every sale line is there, each with an id of its own.
    const QVector<int> ids = column(s, QStringLiteral("select id_sco from scontrino"));
    QCOMPARE(ids.size(), 2 * kRounds * 2 + 2 * kRounds * 2);
    QVERIFY(allDifferent(ids));
    // Each register's tickets numbered 1..k, two lines each.
    for (const char *reg : {"A", "B"}) {
        const QString r = QString::fromLatin1(reg);
        QCOMPARE(column(s, QStringLiteral("select distinct cod_sco from scontrino where flag_reg='") + r + QStringLiteral("' order by cod_sco")),
                 expected);
        QCOMPARE(s.number(QStringLiteral("select count(*) from scontrino where flag_reg='") + r + QStringLiteral("' and da_scaricare=1")), 0.0);
    }
    // Stock: documents 2 + 1 each, register tickets 1 + 3 each.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(pan)),
             1000.0 - 2 * kRounds * 2 - 2 * kRounds * 1);
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(leche)),
             1000.0 - 2 * kRounds * 1 - 2 * kRounds * 3);
}

MERCALO_TEST_MAIN_BOTH_ENGINES(TstTwoPcs)
#include "tst_two_pcs.moc"
