// The price-list import: fixed columns, new codes in file order, the VAT code by its rate,
// the closing messages, and what stays when a line is refused.
#include "stock/PriceList.h"
#include "store/Regional.h"
#include "support/BothEngines.h"
#include "support/TestShop.h"

#include <QtTest>

using namespace mercalo;
using namespace mercalo::stock;
using mercalo::test::TestShop;

namespace {

// The three dialogue texts the import is expected to show, in order: the prompt to insert the
// medium, the closing message on success, and the one on any failure.
const QString kDiskette = QStringLiteral("Introducir el floppy con el file LISTINO.TXT");
const QString kDone = QStringLiteral("Introducion listin completada");
const QString kError = QStringLiteral("Error introducion automatica. Verificar el file!!");

// Stands in for the file dialog: it records the folder and preselected path it was offered, counts
// its calls, and returns `answer`, so an empty answer acts as a cancel.
class FakeChooser : public FileChooser {
public:
    QString answer;
    QString folder, preselected;
    int calls = 0;
    QString choosePriceList(const QString &f, const QString &p) override
    {
        ++calls;
        folder = f;
        preselected = p;
        return answer;
    }
};

// Pads with blanks to `width` and, because the third argument is true, cuts anything longer, so
// every field keeps its exact column width.
QString pad(const QString &s, int width) { return s.leftJustified(width, QLatin1Char(' '), true); }
// Numbers are right-aligned in ten columns, so a price such as "10.50" becomes six blanks followed
// by the digits.
QString padNumber(const QString &s) { return s.rightJustified(10, QLatin1Char(' '), true); }

// One line of the file, every field in its columns.
QString line(const QString &codbar, const QString &nome, const QString &rate = QStringLiteral("21"),
             const QString &price = QStringLiteral("10.50"))
{
    // The layout is fixed, with one blank between fields: code 20, unit 10, name 20, description
    // 50, size 5, colour 15, then six numbers of 10 each, then the rate. The total is 192 columns
    // plus the rate, so 194 with a two-character rate.
    return pad(codbar, 20) + QLatin1Char(' ') + pad(QStringLiteral("UN"), 10) + QLatin1Char(' ') + pad(nome, 20)
           + QLatin1Char(' ') + pad(QStringLiteral("PRODUCTOR ") + nome, 50) + QLatin1Char(' ') + pad(QStringLiteral("XL"), 5)
           + QLatin1Char(' ') + pad(QStringLiteral("ROJO"), 15) + QLatin1Char(' ') + padNumber(price) + QLatin1Char(' ')
           + padNumber(QStringLiteral("6.25")) + QLatin1Char(' ') + padNumber(QStringLiteral("12.71")) + QLatin1Char(' ')
           + padNumber(QStringLiteral("1747")) + QLatin1Char(' ') + padNumber(QStringLiteral("1040")) + QLatin1Char(' ')
           + padNumber(QStringLiteral("2114")) + QLatin1Char(' ') + rate;
}

// Four VAT rows: rate 21 is code 1, rate 7 appears twice (codes 2 and 4), and rate 4 is code 3.
// The import's lookup by rate is tested against this table.
struct Shop : TestShop {
    FakeChooser chooser;
    Shop()
    {
        exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7)"));
        exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 4)"));
        exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (4, 7)"));
    }
    // Writes the file (lines joined by CR LF, each ended by it unless `lastEnded` is false).
    QString write(const QStringList &lines, bool lastEnded = true, const QByteArray &raw = QByteArray())
    {
        // The file always has the same name in the fixture's folder, so each `write` overwrites
        // what the previous call wrote.
        const QString path = folder() + QStringLiteral("/LISTINO.TXT");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        // A non-null `raw` replaces `lines` entirely. This lets a test write bytes that are not
        // UTF-8 text.
        if (!raw.isNull()) {
            f.write(raw);
        } else {
            for (int i = 0; i < lines.size(); ++i) {
                f.write(lines[i].toUtf8());
                // CR LF goes between lines and also after the last one unless `lastEnded` is
                // false. An empty string in `lines` therefore becomes a real blank line in the
                // file.
                if (i + 1 < lines.size() || lastEnded) f.write("\r\n");
            }
        }
        // The fake dialog will hand back this path, so a following `run` reads exactly this file.
        chooser.answer = path;
        return path;
    }
    // Runs the import through the fake chooser. The outcome carries the status, the count
    // imported, the refused line and the resume point.
    PriceListOutcome run() { return Carica_listino(ctx, chooser); }
    int count() { return int(Regional::toNumber(value(QStringLiteral("select count(*) from magazzino")))); }
    QVariant col(int code, const QString &column)
    {
        // The code is turned into text with `Regional::numberText` and put straight into the
        // query.
        return value(QStringLiteral("select ") + column + QStringLiteral(" from magazzino where cod_art=") + Regional::numberText(code));
    }
};

} // namespace

class TestPriceList : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void emptyFile();
    void threeLinesAfter120();
    void fieldsByColumn();
    void apostropheImports();
    void vatCodeByRate_data();
    void vatCodeByRate();
    void unknownRateRefusesTheLine();
    void blankLastLine();
    void thirdOfFiveRefused_data();
    void thirdOfFiveRefused();
    void refusalAfterSeveralBatches();
    void importAgainAfterARefusedLine_data();
    void importAgainAfterARefusedLine();
    void fileImportedToItsEndImportsAgainInFull();
    void lineRefusedByTheDatabase();
    void shortLineFails();
    void latin1Line();
    void cancelChangesNothing();
    void missingFile();
    void chooserStartsWhereTheMediumIs();
    void exampleOfTheHelpFileImports();
};

void TestPriceList::numbers_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("decimals") << "     12.50" << true << 12.5;
    QTest::newRow("whole") << "1747      " << true << 1747.0;
    QTest::newRow("sign") << "  -3" << true << -3.0;
    // A leading plus sign, and a point with no digit before it, are both accepted.
    QTest::newRow("plus, point first") << "+.5" << true << 0.5;
    QTest::newRow("trailing point") << "7." << true << 7.0;
    // Empty and all-blank fields return no value rather than zero, which is why a missing price
    // refuses its line.
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << "          " << false << 0.0;
    QTest::newRow("decimal comma") << "12,50" << false << 0.0;
    // Only a single plain number is accepted: no arithmetic, no comma decimal and no trailing
    // text.
    QTest::newRow("expression") << "1-1" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("statement text") << "1);drop" << false << 0.0;
}

void TestPriceList::numbers()
{
    QFETCH(QString, field);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const auto v = priceListNumber(field);
    QCOMPARE(v.has_value(), ok);
    if (ok) QCOMPARE(*v, value);
}

void TestPriceList::emptyFile()
{
    Shop shop;
    // A file with no lines at all still completes and shows both messages.
    shop.write({});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Completed);
    QCOMPARE(shop.count(), 0);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kDone}));
}

void TestPriceList::threeLinesAfter120()
{
    Shop shop;
    // An article already holds code 120, so the imported lines get 121, 122 and 123: new codes
    // follow the highest existing one, in file order.
    shop.exec(QStringLiteral("insert into magazzino (cod_art, codbar, nome) values (120, '1', 'OLD')"));
    shop.write({line("A1", "UNO"), line("A2", "DOS"), line("A3", "TRES")});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Completed);
    QCOMPARE(out.imported, 3);
    QCOMPARE(shop.col(121, "codbar").toString().trimmed(), QStringLiteral("A1"));
    QCOMPARE(shop.col(122, "codbar").toString().trimmed(), QStringLiteral("A2"));
    QCOMPARE(shop.col(123, "codbar").toString().trimmed(), QStringLiteral("A3"));
    QCOMPARE(shop.count(), 4);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kDone}));
    // The import must not leave a transaction open, even after a success.
    QVERIFY(!shop.db().inTransaction());
}

void TestPriceList::fieldsByColumn()
{
    Shop shop;
    shop.write({line("8001234567890", "PAN", "21", "  10.50")});
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    // Texts with their trailing blanks, as wide as their columns.
    QCOMPARE(shop.col(1, "codbar").toString(), pad("8001234567890", 20));
    QCOMPARE(shop.col(1, "un_misura").toString(), pad("UN", 10));
    QCOMPARE(shop.col(1, "nome").toString(), QStringLiteral("PAN                 "));
    QCOMPARE(shop.col(1, "descrizione").toString(), pad("PRODUCTOR PAN", 50));
    QCOMPARE(shop.col(1, "taglia").toString(), QStringLiteral("XL   "));
    QCOMPARE(shop.col(1, "colore").toString(), pad("ROJO", 15));
    QCOMPARE(shop.col(1, "prezzo_vendita_e").toDouble(), 10.5);
    QCOMPARE(shop.col(1, "prezzo_acquisto_e").toDouble(), 6.25);
    QCOMPARE(shop.col(1, "prezzo_vendita_iva_e").toDouble(), 12.71);
    QCOMPARE(shop.col(1, "prezzo_vendita").toDouble(), 1747.0);
    QCOMPARE(shop.col(1, "prezzo_acquisto").toDouble(), 1040.0);
    QCOMPARE(shop.col(1, "prezzo_vendita_iva").toDouble(), 2114.0);
    // The line's rate "21" was stored as VAT code 1, the row of `aliquote` with that rate.
    QCOMPARE(shop.col(1, "aliquota").toInt(), 1);
    // Nothing else of the article is set.
    QVERIFY(shop.col(1, "giacenza").isNull());
}

void TestPriceList::apostropheImports()
{
    Shop shop;
    // The second name holds SQL text. It must be stored as a value, with only its first 20 columns
    // kept, and must not run: both rows are counted afterwards.
    shop.write({line("8001", "D'ORO"), line("8002", "L'ALBA'); delete from magazzino; --")});
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    QCOMPARE(shop.count(), 2);
    QCOMPARE(shop.col(1, "nome").toString(), pad("D'ORO", 20));
    QCOMPARE(shop.col(2, "nome").toString(), pad("L'ALBA'); delete from", 20));
}

void TestPriceList::vatCodeByRate_data()
{
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("code");
    QTest::newRow("21") << "21" << 1;
    // Blanks around the rate are ignored, so " 4" and "4 " both find code 3.
    QTest::newRow("blank first") << " 4" << 3;
    QTest::newRow("blank after") << "4 " << 3;
    // "07" reads as 7, which matches codes 2 and 4; the lower code, 2, is taken.
    QTest::newRow("first of two rows with 7") << "07" << 2;
}

void TestPriceList::vatCodeByRate()
{
    QFETCH(QString, rate);
    QFETCH(int, code);
    Shop shop;
    shop.write({line("8001", "PAN", rate)});
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    QCOMPARE(shop.col(1, "aliquota").toInt(), code);
}

void TestPriceList::unknownRateRefusesTheLine()
{
    Shop shop;
    shop.write({line("8001", "PAN", "21"), line("8002", "SAL", "16"), line("8003", "VINO", "21")});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, 2);
    QCOMPARE(shop.count(), 1);
    QCOMPARE(shop.col(1, "codbar").toString().trimmed(), QStringLiteral("8001"));
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
}

void TestPriceList::blankLastLine()
{
    Shop shop;
    shop.write({line("8001", "PAN"), line("8002", "SAL"), QString()});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, 3);
    QCOMPARE(shop.count(), 2);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
    QVERIFY(!shop.db().inTransaction());
}

void TestPriceList::thirdOfFiveRefused_data()
{
    QTest::addColumn<QString>("third");
    // Each case breaks the third of five lines in a different field. In every case the first two
    // stay in and the last two never get in.
    QTest::newRow("price not a number") << line("8003", "VINO", "21", "abc");
    QTest::newRow("decimal comma") << line("8003", "VINO", "21", "12,50");
    QTest::newRow("empty price") << line("8003", "VINO", "21", "");
    QTest::newRow("rate not a number") << line("8003", "VINO", "x1");
}

void TestPriceList::thirdOfFiveRefused()
{
    QFETCH(QString, third);
    Shop shop;
    shop.write({line("8001", "PAN"), line("8002", "SAL"), third, line("8004", "ACEITE"), line("8005", "ARROZ")});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, 3);
    QCOMPARE(out.imported, 2);
    QCOMPARE(shop.count(), 2);
    QCOMPARE(shop.col(1, "codbar").toString().trimmed(), QStringLiteral("8001"));
    QCOMPARE(shop.col(2, "codbar").toString().trimmed(), QStringLiteral("8002"));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from magazzino where codbar like '8004*' or codbar like '8005*'")).toInt(), 0);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
}

void TestPriceList::refusalAfterSeveralBatches()
{
    Shop shop;
    QStringList lines;
    // The bad line has at least two whole batches of good lines before it. This checks that
    // committed batches, and the good lines of the unfinished batch, all survive.
    const int bad = 2 * priceListBatch + 301;
    for (int i = 1; i <= bad + 50; ++i)
        lines << (i == bad ? line(QString::number(i), "MALO", "21", "x") : line(QString::number(i), QStringLiteral("ART %1").arg(i)));
    shop.write(lines);
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, bad);
    QCOMPARE(out.imported, bad - 1);
    QCOMPARE(shop.count(), bad - 1);
    // Codes run without gaps from 1 to `bad - 1`, and the refused line takes no code.
    QCOMPARE(shop.value(QStringLiteral("select max(cod_art) from magazzino")).toInt(), bad - 1);
    QCOMPARE(shop.col(bad - 1, "codbar").toString().trimmed(), QString::number(bad - 1));
    QVERIFY(!shop.db().inTransaction());
    // The connection is usable afterwards (no transaction left open).
    shop.exec(QStringLiteral("delete from magazzino"));
    QCOMPARE(shop.count(), 0);
}

// An import that stopped half-way (here at a refused line; a killed program is the same, see
// the end-to-end test) left its first lines in. Importing the file again, mended, goes on after
// them; a file that does not begin with exactly those lines is imported whole.
void TestPriceList::importAgainAfterARefusedLine_data()
{
    QTest::addColumn<QStringList>("again");
    QTest::addColumn<int>("resumedAfter");
    QTest::addColumn<QStringList>("barcodes");   // of the whole table, by code

    const QStringList mended{line("8001", "PAN"), line("8002", "SAL"), line("8003", "VINO"), line("8004", "ACEITE"), line("8005", "ARROZ")};
    const QStringList firstTwo{"8001", "8002"};
    QTest::newRow("mended: goes on at the refused line")
        << mended << 2 << QStringList{"8001", "8002", "8003", "8004", "8005"};
    // The same five lines joined by LF into a single string: the lines compare equal even though
    // the line ends differ.
    QTest::newRow("mended, other line ends: the same lines") << QStringList{mended.join(QLatin1Char('\n'))} << 2
                                                               << QStringList{"8001", "8002", "8003", "8004", "8005"};
    QStringList changed = mended;
    changed[1] = line("8002", "SAL GORDA");
    QTest::newRow("a line before it changed: another file") << changed << 0 << firstTwo + QStringList{"8001", "8002", "8003", "8004", "8005"};
    QTest::newRow("another file") << QStringList{line("9001", "TE"), line("9002", "CAFE"), line("9003", "LECHE")} << 0
                                  << firstTwo + QStringList{"9001", "9002", "9003"};
    // A file shorter than the imported part cannot be its continuation, so its single line is
    // added again.
    QTest::newRow("only its first line") << QStringList{line("8001", "PAN")} << 0 << firstTwo + QStringList{"8001"};
    QTest::newRow("just the lines that are in") << QStringList{line("8001", "PAN"), line("8002", "SAL")} << 2 << firstTwo;
}

void TestPriceList::importAgainAfterARefusedLine()
{
    QFETCH(QStringList, again);
    QFETCH(int, resumedAfter);
    QFETCH(QStringList, barcodes);
    Shop shop;
    shop.write({line("8001", "PAN"), line("8002", "SAL"), line("8003", "VINO", "21", "1O.50"), line("8004", "ACEITE"),
                line("8005", "ARROZ")});
    QCOMPARE(shop.run().status, PriceListOutcome::Failed);
    QCOMPARE(shop.count(), 2);

    shop.messages.clear();
    shop.write(again);
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Completed);
    QCOMPARE(out.resumedAfter, resumedAfter);
    // The two articles from the first attempt are not counted as imported by the second run.
    QCOMPARE(out.imported, int(barcodes.size()) - 2);
    QStringList found;
    auto rs = shop.db().openRecordset(QStringLiteral("select codbar from magazzino order by cod_art"), dbOpenSnapshot);
    for (; !rs->eof(); rs->moveNext()) found << rs->field(QStringLiteral("codbar")).toString().trimmed();
    QCOMPARE(found, barcodes);
    // Codes stay contiguous across both runs, so the highest code equals the number of rows.
    QCOMPARE(shop.value(QStringLiteral("select max(cod_art) from magazzino")).toInt(), int(barcodes.size()));
    if (resumedAfter > 0)
        QCOMPARE(shop.messages.texts(),
                 QStringList({kDiskette,
                              QStringLiteral("Este listin ya estaba introducido hasta la linea 2 (la introduccion anterior no termino): "
                                             "se ha seguido desde la linea 3, sin repetir los articulos ya introducidos."),
                              kDone}));
    else
        QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kDone}));
    // Imported to its end, the file leaves nothing to go on from.
    QCOMPARE(shop.value(QStringLiteral("select count(*) from importazione_listino")).toInt(), 0);
}

// The import keeps nothing once a file is all in: the same file imported again on purpose adds
// its articles again, with new codes, as it always has.
void TestPriceList::fileImportedToItsEndImportsAgainInFull()
{
    Shop shop;
    shop.write({line("8001", "PAN"), line("8002", "SAL"), line("8003", "VINO")});
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    // The same unchanged file run a second time starts over: `resumedAfter` is 0 and all three
    // articles get codes 4 to 6.
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Completed);
    QCOMPARE(out.resumedAfter, 0);
    QCOMPARE(out.imported, 3);
    QCOMPARE(shop.count(), 6);
    QCOMPARE(shop.col(4, "codbar").toString().trimmed(), QStringLiteral("8001"));
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kDone, kDiskette, kDone}));
}

void TestPriceList::lineRefusedByTheDatabase()
{
    Shop shop;
    if (shop.isPostgres()) {
        shop.db().executeNative(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                               "IF NEW.codbar LIKE 'BAD%' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $f$"));
        shop.db().executeNative(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON magazzino FOR EACH ROW EXECUTE FUNCTION refuse()"));
    } else {
        shop.exec(QStringLiteral("create trigger refuse before insert on magazzino when new.codbar like 'BAD*' "
                                 "begin select raise(abort, 'refused'); end"));
    }
    shop.write({line("8001", "PAN"), line("8002", "SAL"), line("BAD3", "VINO"), line("8004", "ACEITE")});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, 3);
    // The database's own error text is passed through in `reason`.
    QVERIFY(out.reason.contains(QStringLiteral("refused")));
    QCOMPARE(shop.count(), 2);
    // The insert refused by the trigger consumes no code: the highest code is still 2.
    QCOMPARE(shop.value(QStringLiteral("select max(cod_art) from magazzino")).toInt(), 2);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
    QVERIFY(!shop.db().inTransaction());
}

void TestPriceList::shortLineFails()
{
    Shop shop;
    // The fields beyond the end are empty, and an empty price fails.
    shop.write({line("8001", "PAN"), line("8002", "SAL").left(140)});
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Failed);
    QCOMPARE(out.failedLine, 2);
    QCOMPARE(shop.count(), 1);
}

void TestPriceList::latin1Line()
{
    Shop shop;
    QByteArray raw = line("8001", "CAFE").toLatin1();
    // Index 35 is the fourth character of the name field, which starts at index 32 (20 + 1 + 10 +
    // 1), so the E becomes the single Latin-1 byte 0xC9.
    raw[32 + 3] = char(0xC9);  // "CAFÉ" written by a Windows program
    raw += "\r\n";
    shop.write({}, true, raw);
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    QCOMPARE(shop.col(1, "nome").toString(), pad(QStringLiteral("CAF\u00C9"), 20));
    QCOMPARE(shop.col(1, "aliquota").toInt(), 1);
}

void TestPriceList::cancelChangesNothing()
{
    Shop shop;
    shop.write({line("8001", "PAN")});
    // An empty answer from the dialog means cancel: only the prompt is shown, and nothing is read
    // or written.
    shop.chooser.answer.clear();
    const PriceListOutcome out = shop.run();
    QCOMPARE(out.status, PriceListOutcome::Cancelled);
    QCOMPARE(shop.chooser.calls, 1);
    // The dialog is offered a LISTINO.TXT, in any letter case, inside the folder it opens on.
    QVERIFY(shop.chooser.preselected.endsWith(QStringLiteral("/listino.txt"), Qt::CaseInsensitive));
    QVERIFY(shop.chooser.preselected.startsWith(shop.chooser.folder));
    QCOMPARE(shop.count(), 0);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette}));
}

void TestPriceList::missingFile()
{
    Shop shop;
    // A path that does not exist and a folder both fail the import, and each shows the prompt and
    // the error text.
    shop.chooser.answer = shop.folder() + QStringLiteral("/nada/LISTINO.TXT");
    QCOMPARE(shop.run().status, PriceListOutcome::Failed);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
    shop.messages.clear();
    shop.chooser.answer = shop.folder();  // a folder is no file
    QCOMPARE(shop.run().status, PriceListOutcome::Failed);
    QCOMPARE(shop.messages.texts(), QStringList({kDiskette, kError}));
}

void TestPriceList::chooserStartsWhereTheMediumIs()
{
    QTemporaryDir dir;
    const QString media = dir.path() + QStringLiteral("/media");
    const QString stick = media + QStringLiteral("/PENDRIVE");
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(stick);
    QDir().mkpath(home);
    // The roots are tried in order, and the first does not exist, so it is skipped.
    const QStringList roots{dir.path() + QStringLiteral("/absent"), media, home};

    // No list anywhere: the first root that exists, LISTINO.TXT preselected there.
    PriceListLocation where = priceListLocation(roots);
    // With no list file anywhere, the first existing root is used, with the upper-case name
    // preselected.
    QCOMPARE(where.folder, media);
    QCOMPARE(where.file, media + QStringLiteral("/LISTINO.TXT"));

    // A mounted medium with the list in lower case.
    QFile f(stick + QStringLiteral("/listino.txt"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    where = priceListLocation(roots);
    // A folder under a root that holds the list, found whatever its letter case, wins over the
    // bare root, and its real file name is kept.
    QCOMPARE(where.folder, stick);
    QCOMPARE(where.file, stick + QStringLiteral("/listino.txt"));

    // Only the home folder.
    where = priceListLocation({dir.path() + QStringLiteral("/absent"), home});
    QCOMPARE(where.folder, home);

    // The home folder is always the last root offered.
    QVERIFY(removableMediaRoots().last() == QDir::homePath());
}

void TestPriceList::exampleOfTheHelpFileImports()
{
    // The help file's example lines sit between lines starting with "----- ". Each marker toggles
    // in and out of an example block and is not kept itself.
    QFile help(QStringLiteral(MERCALO_SOURCE_DIR "/resources/carico.txt"));
    QVERIFY(help.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList examples;
    bool inExample = false;
    for (const QString &l : QString::fromUtf8(help.readAll()).split(QLatin1Char('\n'))) {
        if (l.startsWith(QLatin1String("----- "))) { inExample = !inExample; continue; }
        if (inExample) examples << l;
    }
    QVERIFY(!examples.isEmpty());
    // Every example must be exactly 194 columns, the full width of a line with a two-character
    // rate.
    for (const QString &l : examples) QCOMPARE(l.size(), 194);
    Shop shop;
    shop.write(examples);
    QCOMPARE(shop.run().status, PriceListOutcome::Completed);
    // Every example line in the help file imports as one article.
    QCOMPARE(shop.count(), examples.size());
}

MERCALO_TEST_MAIN_BOTH_ENGINES(TestPriceList)
#include "tst_pricelist.moc"
