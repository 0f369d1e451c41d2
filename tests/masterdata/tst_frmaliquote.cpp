// The VAT rate window driven through its widgets, offscreen, with the recording messages.
#include "link/RegisterLink.h"
#include "masterdata/ui/FrmAliquote.h"
#include "stock/StockBooking.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "support/TestShop.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace mercalo;
using mercalo::masterdata::FrmAliquote;

// Tests of the VAT rate window. Each slot builds a new TestShop and window, drives the list, line
// edits and buttons, and checks three things: the texts recorded by shop->messages, the list
// entries, and the rows left in aliquote and magazzino.
class TstFrmAliquote : public QObject {
    Q_OBJECT

private:
    // Created again in init and dropped in cleanup, so each test function, and each data row,
    // starts from empty tables and empty message queues.
    std::unique_ptr<test::TestShop> shop;
    // A QPointer, so cleanup can delete it even when a slot never opened the window; it then holds
    // null.
    QPointer<FrmAliquote> win;

    // Building the window fills its list and sets ctx.Messaggio_guida, as loadListsRates checks.
    // The window has no parent, so cleanup owns its deletion.
    FrmAliquote &open()
    {
        win = new FrmAliquote(shop->ctx);
        win->show();
        return *win;
    }
    // Looks a widget up by objectName and returns null when no child has that name.
    template <class T> T *child(const char *name) { return win->findChild<T *>(QString::fromLatin1(name)); }
    QListWidget *list() { return child<QListWidget>("List1"); }
    // Joins each entry's text with its Qt::UserRole code, as in " 16%=1", so one comparison checks
    // both the shown rate and the code behind it.
    QStringList items()
    {
        QStringList t;
        for (int i = 0; i < list()->count(); ++i)
            t << list()->item(i)->text() + QLatin1Char('=') + list()->item(i)->data(Qt::UserRole).toString();
        return t;
    }

private slots:
    void init() { shop = std::make_unique<test::TestShop>(); }
    // The window was built on shop->ctx, so it is deleted before the shop.
    void cleanup()
    {
        delete win.data();
        shop.reset();
    }

    // Three rates are inserted in the order of codes 2, 0 and 1. Only codes 2 and 1 reach the
    // list.
    void loadListsRates()
    {
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7.5)"));
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (0, 99)"));
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 16)"));
        open();
        QCOMPARE(shop->ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir las aliquotas I.V.A.."));
        // Code 0 (99%) is absent. Loaded entries carry a leading space before the rate.
        QCOMPARE(items(), (QStringList{QStringLiteral(" 7.5%=2"), QStringLiteral(" 16%=1")}));
        QVERIFY(child<QPushButton>("Command2")->isHidden());
        list()->setCurrentRow(1);
        // Selecting a row copies its rate into Text3 in the same spaced form.
        QCOMPARE(child<QLineEdit>("Text3")->text(), QStringLiteral(" 16"));
    }

    // A zero rate and a decimal comma are accepted. A negative number, letters and an empty box
    // are refused.
    void add_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0 is a rate") << QStringLiteral("0") << true;
        QTest::newRow("7,5") << QStringLiteral("7,5") << true;
        QTest::newRow("-4") << QStringLiteral("-4") << false;
        QTest::newRow("letters") << QStringLiteral("abc") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void add()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        open();
        auto *text1 = child<QLineEdit>("Text1");
        text1->setText(typed);
        // The Yes is queued before the click because the recording messages hand out queued
        // answers in order. On a refused value the question is never asked, so the Yes stays
        // unused.
        shop->messages.answers.enqueue(Messages::AnswerYes);
        child<QPushButton>("Command1")->click();
        if (!valid) {
            // A refusal shows only the error, selects the typed text for retyping and stores
            // nothing.
            QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Valor Errado!")});
            QCOMPARE(text1->selectedText(), typed);
            QCOMPARE(shop->value(QStringLiteral("select count(*) from aliquote")).toInt(), 0);
            return;
        }
        // The confirmation question repeats the text exactly as typed.
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("introducir nueva aliquota de ") + typed + QStringLiteral("% ?")});
        // The first rate of an empty table gets code 1.
        QCOMPARE(shop->value(QStringLiteral("select cod_aliquota from aliquote")).toInt(), 1);
        // Compared with Regional::valueReading of the same text rather than a fixed number, so
        // "7,5" is checked through the same regional reading the window uses.
        QCOMPARE(shop->value(QStringLiteral("select iva from aliquote")).toDouble(), *Regional::valueReading(typed));
        // A freshly added entry has no leading space, unlike the entries loaded at opening.
        QCOMPARE(items(), QStringList{typed + QStringLiteral("%=1")});
        // The next one gets 2; a No stores nothing.
        text1->setText(QStringLiteral("21"));
        shop->messages.answers.enqueue(Messages::AnswerYes);
        child<QPushButton>("Command1")->click();
        QCOMPARE(shop->value(QStringLiteral("select iva from aliquote where cod_aliquota=2")).toDouble(), 21.0);
        // A No answer leaves the table at the two rows stored by the two Yes answers.
        shop->messages.answers.enqueue(Messages::AnswerNo);
        child<QPushButton>("Command1")->click();
        QCOMPARE(shop->value(QStringLiteral("select count(*) from aliquote")).toInt(), 2);
    }

    // Includes a change to the same rate, which must still rewrite the net prices.
    void change_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rate");
        QTest::newRow("16 to 7") << QStringLiteral("7") << 7.0;
        QTest::newRow("16 to 16 still re-prices") << QStringLiteral("16") << 16.0;
        QTest::newRow("16 to 4,5") << QStringLiteral("4,5") << 4.5;
    }
    // Article a uses rate code 2 (16%) and `other` uses rate code 1 (4%). The fifth argument of
    // addArticle is the rate code.
    void change()
    {
        QFETCH(QString, typed);
        QFETCH(double, rate);
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 4)"));
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 16)"));
        const int a = shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 2);
        const int other = shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 1040, 6.25, 1);
        // Stored nets that the re-pricing must replace.
        shop->exec(QStringLiteral("update magazzino set prezzo_vendita=1, prezzo_vendita_e=1, prezzo_acquisto=500 where cod_art=")
                   + QString::number(a));
        open();
        // Row 1 is the 16% rate, code 2, and Command3 applies the text in Text2 to it.
        list()->setCurrentRow(1);
        child<QLineEdit>("Text2")->setText(typed);
        shop->messages.answers.enqueue(Messages::AnswerYes);
        child<QPushButton>("Command3")->click();
        // The old rate comes from the spaced list text, hence the two spaces after "da".
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Aplaza aliquota da  16% a ") + typed + QStringLiteral("% ?")});
        QCOMPARE(shop->value(QStringLiteral("select iva from aliquote where cod_aliquota=2")).toDouble(), rate);
        // The changed entry is written without the leading space.
        QCOMPARE(list()->item(1)->text(), typed + QLatin1Char('%'));
        const QString where = QStringLiteral(" from magazzino where cod_art=") + QString::number(a);
        // Unrounded, exactly what the helper gives.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita") + where).toDouble(), Scorporo_iva(1160, rate));
        // Both nets come from the unchanged gross prices. The 1 and 1 written just before are
        // replaced, while the purchase price of 500 is kept.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_e") + where).toDouble(), Scorporo_iva(6.97, rate));
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva") + where).toDouble(), 1160.0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e") + where).toDouble(), 6.97);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_acquisto") + where).toDouble(), 500.0);
        // At 7% the nets are 1160 / 1.07 = 1084.1121495327 and 6.97 / 1.07 = 6.5140186916, stored
        // without rounding.
        if (rate == 7) {
            QVERIFY(qAbs(shop->value(QStringLiteral("select prezzo_vendita") + where).toDouble() - 1084.1121495327) < 1e-9);
            QVERIFY(qAbs(shop->value(QStringLiteral("select prezzo_vendita_e") + where).toDouble() - 6.5140186916) < 1e-9);
        }
        // An article of another rate is left alone.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita from magazzino where cod_art=") + QString::number(other)).toDouble(),
                 Scorporo_iva(1040, 4));
    }

    // The register link and the stock loads use a rate from the moment the window stores it.
    void ratesTakeEffectAtOnce()
    {
        shop->openRates();   // the start of a shop's first day: no rate yet
        // The last argument is the stock quantity. The article uses rate code 1, which does not
        // exist yet.
        const int art = shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1210, 7.26, 1, 10);
        shop->exec(QStringLiteral("update magazzino set prezzo_acquisto=1000, prezzo_acquisto_e=6 where cod_art=") + QString::number(art));
        link::RegisterLink link(shop->ctx);
        // The VAT of the newest sale line, found through the highest id_sco.
        auto lastLineVat = [&] { return shop->value(QStringLiteral("select iva from scontrino where id_sco=(select max(id_sco) from scontrino)")); };
        // bookStock is given the article row as a hash with lower-case field names. The "2" is the
        // quantity; with 6 euro and 21% it gives the 14.52 checked below.
        auto bookOne = [&] {
            auto rs = shop->db().openRecordset(QStringLiteral("select * from magazzino where cod_art=") + QString::number(art), dbOpenSnapshot);
            QVariantHash row;
            for (const QString &f : rs->fieldNames()) row.insert(f.toLower(), rs->field(f));
            QVERIFY(stock::bookStock(shop->ctx, row, QStringLiteral("2")).purchaseWritten);
        };

        // Without any rate a sale line is still written, but its iva is null.
        QVERIFY(!link.Articolo_rk40(link::Cassa::A, QStringLiteral("1111"), 1).isEmpty());
        QVERIFY(lastLineVat().isNull());

        open();
        // The first rate of an empty table gets code 1, which is the article's code, so the next
        // sale line carries 21.
        child<QLineEdit>("Text1")->setText(QStringLiteral("21"));
        shop->messages.answers.enqueue(Messages::AnswerYes);
        child<QPushButton>("Command1")->click();
        QVERIFY(!link.Articolo_rk40(link::Cassa::A, QStringLiteral("1111"), 1).isEmpty());
        QCOMPARE(lastLineVat().toDouble(), 21.0);
        bookOne();
        // 2 x 6 euro with 21 % VAT.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_e from acquisti")).toDouble(), 14.52);

        // A legal change applies to the next sale line.
        list()->setCurrentRow(0);
        child<QLineEdit>("Text2")->setText(QStringLiteral("18"));
        shop->messages.answers.enqueue(Messages::AnswerYes);
        child<QPushButton>("Command3")->click();
        // The changed rate reaches a line from the other register, B, with no reopening of the
        // link.
        QVERIFY(!link.Articolo_rk40(link::Cassa::B, QStringLiteral("1111"), 1).isEmpty());
        QCOMPARE(lastLineVat().toDouble(), 18.0);
    }

    // Three refused changes, in order: a negative value, no selected rate, and a No answer. None
    // of them may touch the rate, the net price or the list text.
    void changeRefusals()
    {
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 16)"));
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 1);
        open();
        auto *text2 = child<QLineEdit>("Text2");
        text2->setText(QStringLiteral("-4"));
        // Nothing is selected yet, but the first message is the value error, so the value is
        // checked before the selection.
        child<QPushButton>("Command3")->click();
        text2->setText(QStringLiteral("7"));
        child<QPushButton>("Command3")->click();   // no rate selected
        list()->setCurrentRow(0);
        shop->messages.answers.enqueue(Messages::AnswerNo);
        child<QPushButton>("Command3")->click();   // answered No
        QCOMPARE(shop->messages.texts(), (QStringList{QStringLiteral("Valor Errado!"), QStringLiteral("Seleccionar aliquota modificar!"),
                                                     QStringLiteral("Aplaza aliquota da  16% a 7% ?")}));
        QCOMPARE(shop->value(QStringLiteral("select iva from aliquote")).toDouble(), 16.0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita from magazzino")).toDouble(), Scorporo_iva(1160, 16));
        // The entry keeps its loaded text with the leading space.
        QCOMPARE(list()->item(0)->text(), QStringLiteral(" 16%"));
    }
};

QTEST_MAIN(TstFrmAliquote)
#include "tst_frmaliquote.moc"
