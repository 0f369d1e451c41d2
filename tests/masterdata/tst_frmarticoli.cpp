// The article register driven through its widgets, offscreen, with the recording messages.
#include "masterdata/ui/FrmArticoli.h"
#include "store/Regional.h"
#include "store/Solvara.h"
#include "support/TestShop.h"
#include "uikit/DataControl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace mercalo;
using mercalo::masterdata::FrmArticoli;

namespace {

// The first delete question; %1 takes the article name.
const QString kDelete1 = QStringLiteral("Es cierto de eliminar el record %1?");
// The second delete question. It is asked only when the quantity field holds a non-zero amount.
const QString kDelete2 = QStringLiteral("Esta presente una cantidad en el almacen.\nEliminar?");
// Shown when a barcode shorter than four characters is left, an empty one included.
const QString kShortBarcode = QStringLiteral("Introducir codigo de barra\nde almenos 4 numeros!");

} // namespace

// Tests of the article register. Each slot seeds rates and articles into a new TestShop, opens the
// window as the main window would, and drives focus, typing, Return keys and buttons. It checks
// the recorded messages, the field texts and the stored magazzino, fornitori and for_art rows.
class TstFrmArticoli : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestShop> shop;
    QPointer<FrmArticoli> win;

    // Codes 1, 2 and 3 hold 4, 7 and 16%. Combo1 shows code n at index n - 1, so code 3 is index
    // 2.
    void rates()
    {
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 4)"));
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7)"));
        shop->exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 16)"));
    }
    // Opens the window as the main window does: shown, active, then its activation.
    FrmArticoli &open()
    {
        win = new FrmArticoli(shop->ctx);
        win->show();
        win->activateWindow();
        if (!QTest::qWaitForWindowActive(win)) qWarning("window not active");
        win->activated();
        return *win;
    }
    // Field i of the window. Its objectName is "txtFields(i)", as enterOrder shows.
    QLineEdit *f(int i) { return win->field(i); }
    template <class T> T *child(const char *name) { return win->findChild<T *>(QString::fromLatin1(name)); }
    // Focus from one control to another: the first one's leaving rules run.
    void leave(QWidget *from, QWidget *to = nullptr)
    {
        from->setFocus();
        QCOMPARE(QApplication::focusWidget(), from);
        (to ? to : child<QLineEdit>("Text2"))->setFocus();
    }
    // A Return key press, which moves focus along the entry chain or, on some fields, saves.
    void enter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
    int count(const QString &statement) { return shop->value(statement).toInt(); }

private slots:
    // Cambio_euro is set for every test. With it, 1160 pesetas shows as 1160 / 166.386 = 6,97
    // euro.
    void init()
    {
        shop = std::make_unique<test::TestShop>();
        shop->ctx.Cambio_euro = 166.386;
    }
    void cleanup()
    {
        delete win.data();
        shop.reset();
    }

    // An empty filter reads the whole table and starts a new article. A filter that matches
    // nothing shows the same message but does not start one.
    void emptyTable_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("beginsNew");
        QTest::newRow("whole table") << QString() << true;
        QTest::newRow("filter finding nothing") << QStringLiteral("select * from magazzino where codbar='NONE'") << false;
    }
    void emptyTable()
    {
        QFETCH(QString, filter);
        QFETCH(bool, beginsNew);
        rates();
        // Sottoscorta_default is the value expected in f(9) of the new row.
        shop->ctx.Sottoscorta_default = 4;
        shop->ctx.Sql_articoli = filter;
        open();
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Ningun record encontrado!")});
        QCOMPARE(win->dataControl()->isAdding(), beginsNew);
        QCOMPARE(QApplication::focusWidget(), f(1));
        QCOMPARE(shop->ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir los articulos en almacen."));
        // The new row shows code " 1" with a leading space, zero stock, the default minimum, 1 in
        // f(12) and supplier 0. Delete and Text1 stay disabled while adding.
        if (beginsNew) {
            QCOMPARE(f(0)->text(), QStringLiteral(" 1"));
            QCOMPARE(f(10)->text(), QStringLiteral("0"));
            QCOMPARE(f(9)->text(), QStringLiteral("4"));
            QCOMPARE(f(12)->text(), QStringLiteral("1"));
            QCOMPARE(f(14)->text(), QStringLiteral("0"));
            QVERIFY(!child<QPushButton>("cmdDelete")->isEnabled());
            QVERIFY(!child<QLineEdit>("Text1")->isEnabled());
        }
        // Each activation says it again.
        win->activated();
        QCOMPARE(shop->messages.shown.size(), 2);
    }

    // A half-typed first article survives a look at another window; an edit survives "&Nuevo".
    void typingNeverThrownAway()
    {
        rates();
        open();
        QVERIFY(win->dataControl()->isAdding());
        f(1)->setFocus();
        QTest::keyClicks(f(1), QStringLiteral("PAN"));
        // A second top-level window takes activation and gives it back. The activated() that
        // follows must not restart the new row that was being typed.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        win->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win));
        win->activated();
        QCOMPARE(f(1)->text(), QStringLiteral("PAN"));
        QCOMPARE(f(0)->text(), QStringLiteral(" 1"));
        // cmdUpdate stores the new row with its name.
        child<QPushButton>("cmdUpdate")->click();
        QCOMPARE(shop->value(QStringLiteral("select nome from magazzino")).toString(), QStringLiteral("PAN"));

        // The producer edited, then New: the edit is stored before the new row begins.
        f(5)->setFocus();
        f(5)->selectAll();
        QTest::keyClicks(f(5), QStringLiteral("HORNO SOL"));
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(shop->value(QStringLiteral("select descrizione from magazzino")).toString(), QStringLiteral("HORNO SOL"));
        QCOMPARE(count(QStringLiteral("select count(*) from magazzino")), 1);
        QVERIFY(win->dataControl()->isAdding());
        // A new row nobody typed into is not stored by the next New.
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(count(QStringLiteral("select count(*) from magazzino")), 1);
    }

    void firstRowAndMoves()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        shop->addArticle(QStringLiteral("3333"), QStringLiteral("TRES"), 100, 0.6, 2, 0);
        open();
        QVERIFY(shop->messages.shown.isEmpty());
        // When rows exist, focus starts in Text2, not in f(1) as on an empty table.
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>("Text2"));
        auto *caption = win->dataControl()->findChild<QLabel *>(QStringLiteral("caption"));
        QCOMPARE(caption->text(), QStringLiteral("Record: 1"));
        QCOMPARE(f(1)->text(), QStringLiteral("UNO"));
        // Pesetas use a dot for thousands and a comma for decimals. Code 3 selects index 2.
        QCOMPARE(f(15)->text(), QStringLiteral("1.160,00"));
        QCOMPARE(f(16)->text(), QStringLiteral("6,97"));
        QCOMPARE(child<QComboBox>("Combo1")->currentIndex(), 2);
        // An edit is written back by the move.
        f(5)->setText(QStringLiteral("acme"));
        // The field turns text to upper case as soon as it is set.
        QCOMPARE(f(5)->text(), QStringLiteral("ACME"));
        // moveNext first writes the edited row back, then shows the next one.
        QVERIFY(win->dataControl()->moveNext());
        QCOMPARE(caption->text(), QStringLiteral("Record: 2"));
        QCOMPARE(f(1)->text(), QStringLiteral("DOS"));
        QCOMPARE(shop->value(QStringLiteral("select descrizione from magazzino where codbar='1111'")).toString(),
                 QStringLiteral("ACME"));
        // A shown price in another format is no change: the row is left as stored.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino where codbar='1111'")).toDouble(), 6.97);
        // The third article uses rate code 2, so index 1 is selected.
        win->dataControl()->moveLast();
        QCOMPARE(caption->text(), QStringLiteral("Record: 3"));
        QCOMPARE(child<QComboBox>("Combo1")->currentIndex(), 1);
    }

    // Code 2 selects index 1. Code 0, NULL and a code with no rate (9) leave Combo1 with no
    // selection (-1).
    void rateSelection_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("position");
        QTest::newRow("code 2") << QStringLiteral("2") << 1;
        QTest::newRow("code 0") << QStringLiteral("0") << -1;
        QTest::newRow("empty") << QStringLiteral("null") << -1;
        QTest::newRow("beyond the list") << QStringLiteral("9") << -1;
    }
    void rateSelection()
    {
        QFETCH(QString, code);
        QFETCH(int, position);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        // The text is spliced into the SQL, so "null" stores NULL.
        shop->exec(QStringLiteral("update magazzino set aliquota=") + code);
        open();
        QCOMPARE(child<QComboBox>("Combo1")->currentIndex(), position);
        // Leaving the list and saving with no rate selected keeps the stored code and goes on.
        child<QComboBox>("Combo1")->setFocus();
        f(11)->setFocus();
        // No message appears, and the stored code, whether 0, 9 or NULL, is kept.
        QVERIFY(shop->messages.shown.isEmpty());
        const QVariant stored = shop->value(QStringLiteral("select aliquota from magazzino"));
        if (code == QLatin1String("null")) QVERIFY(stored.isNull());
        else QCOMPARE(stored.toInt(), code.toInt());
    }

    // The name and barcode are cut to 20 characters and the colour (f(17)) to 50. A barcode of 3
    // characters or an empty one is kept, but it brings a message and focus back.
    void cuts_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("message");
        QTest::newRow("name 25") << 1 << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXY") << QStringLiteral("ABCDEFGHIJKLMNOPQRST") << false;
        QTest::newRow("barcode 25") << 7 << QStringLiteral("1234567890123456789012345") << QStringLiteral("12345678901234567890") << false;
        QTest::newRow("barcode 3") << 7 << QStringLiteral("123") << QStringLiteral("123") << true;
        QTest::newRow("barcode empty") << 7 << QString() << QString() << true;
        QTest::newRow("colour 60") << 17 << QString(60, QLatin1Char('C')) << QString(50, QLatin1Char('C')) << false;
    }
    void cuts()
    {
        QFETCH(int, index);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, message);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        open();
        f(index)->setFocus();
        f(index)->selectAll();
        // Delete clears the selected text. Typing over a selection replaces it.
        if (typed.isEmpty()) QTest::keyClick(f(index), Qt::Key_Delete);
        else QTest::keyClicks(f(index), typed);
        // Leaving the field runs its length rules.
        f(5)->setFocus();
        QCOMPARE(f(index)->text(), kept);
        if (message) {
            QCOMPARE(shop->messages.texts(), QStringList{kShortBarcode});
            // Focus is put back on the barcode field.
            QCOMPARE(QApplication::focusWidget(), f(7));
        } else {
            QVERIFY(shop->messages.shown.isEmpty());
            QCOMPARE(QApplication::focusWidget(), f(5));
        }
    }

    // Text3 upper-cases what is typed and searches supplier names by prefix. A match sets f(14) to
    // " 7". "X" finds and creates nothing and leaves 0. "XYZ" creates supplier 8, one above the
    // highest code 7. The apostrophe is matched and stored, and "#" is taken literally, so N#1
    // does not find N11.
    void supplierBox_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("codFor");
        QTest::addColumn<int>("suppliers");
        QTest::addColumn<QString>("newName");
        QTest::newRow("AB finds ABCD SL") << QStringLiteral("AB") << QStringLiteral(" 7") << 3 << QString();
        QTest::newRow("lower case finds too") << QStringLiteral("ab") << QStringLiteral(" 7") << 3 << QString();
        QTest::newRow("X creates nothing") << QStringLiteral("X") << QStringLiteral("0") << 3 << QString();
        QTest::newRow("XYZ is created") << QStringLiteral("XYZ") << QStringLiteral(" 8") << 4 << QStringLiteral("XYZ");
        QTest::newRow("apostrophe is created") << QStringLiteral("D'ORO") << QStringLiteral(" 8") << 4 << QStringLiteral("D'ORO");
        QTest::newRow("apostrophe is found") << QStringLiteral("L'AR") << QStringLiteral(" 3") << 3 << QString();
        QTest::newRow("hash is no wildcard") << QStringLiteral("N#1") << QStringLiteral(" 8") << 4 << QStringLiteral("N#1");
        QTest::newRow("empty box: none") << QString() << QStringLiteral("0") << 3 << QString();
    }
    void supplierBox()
    {
        QFETCH(QString, typed);
        QFETCH(QString, codFor);
        QFETCH(int, suppliers);
        QFETCH(QString, newName);
        rates();
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (3, 'L''ARTE')"));
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'ABCD SL')"));
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (5, 'N11')"));
        const int art = shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        open();
        auto *text3 = child<QLineEdit>("Text3");
        text3->setFocus();
        text3->clear();
        QTest::keyClicks(text3, typed);
        QCOMPARE(text3->text(), typed.toUpper());
        leave(text3);
        // On failure this prints the recorded messages joined by '|'.
        QVERIFY2(shop->messages.shown.isEmpty(), qPrintable(shop->messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(f(14)->text(), codFor);
        QCOMPARE(count(QStringLiteral("select count(*) from fornitori")), suppliers);
        const int links = count(QStringLiteral("select count(*) from for_art where cod_art=") + QString::number(art));
        // A for_art link exists only when a supplier code was set.
        QCOMPARE(links, codFor == QLatin1String("0") ? 0 : 1);
        if (!newName.isEmpty()) {
            QCOMPARE(shop->value(QStringLiteral("select nome from fornitori where cod_for=8")).toString(), newName);
            // The reopened snapshot finds the new supplier the next time: nothing more is created.
            text3->setFocus();
            leave(text3);
            QCOMPARE(count(QStringLiteral("select count(*) from fornitori")), suppliers);
        }
    }

    // The link made on leaving Text3 must survive two saves by Return on f(19) as one for_art row.
    // Text3 then shows the full name.
    void repeatedLinkIsStoredOnce()
    {
        rates();
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'ABCD SL')"));
        const int art = shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        open();
        auto *text3 = child<QLineEdit>("Text3");
        text3->setText(QStringLiteral("ABCD"));
        leave(text3);
        f(19)->setFocus();
        enter(f(19));       // save: the link again
        enter(f(19));
        QVERIFY(shop->messages.shown.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=7 and cod_art=") + QString::number(art)), 1);
        QCOMPARE(shop->value(QStringLiteral("select cod_for from magazzino")).toInt(), 7);
        QCOMPARE(text3->text(), QStringLiteral("ABCD SL"));
    }

    // Another PC stored an article with the code the new one showed: the new one is stored with
    // the next code, silently (the code is not shown), and the supplier link made while it was
    // typed follows it; the other PC's article keeps its own link.
    void codeTakenByAnotherPcMeanwhile()
    {
        rates();
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (3, 'L''ARTE')"));
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'ABCD SL')"));
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        open();
        // New shows the next free code, 2.
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(f(0)->text(), QStringLiteral(" 2"));
        QTest::keyClicks(f(1), QStringLiteral("camisa"));
        auto *text3 = child<QLineEdit>("Text3");
        text3->setText(QStringLiteral("ABCD"));
        leave(text3);
        // The link to the shown code 2 is written while typing, before any save.
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=7 and cod_art=2")), 1);
        {
            // A second connection to the same database file takes code 2. The block ends it before
            // the save.
            auto otherPc = Database::open(shop->dbPath());
            otherPc->execute(QStringLiteral("insert into magazzino (cod_art, nome, cod_for) values (2, 'OTRO', 3)"));
            otherPc->execute(QStringLiteral("insert into for_art (cod_for, cod_art) values (3, 2)"));
        }
        f(19)->setFocus();
        enter(f(19));
        QVERIFY2(shop->messages.shown.isEmpty(), qPrintable(shop->messages.texts().join(QLatin1Char('|'))));
        // After a save, f(0) shows the stored code without the leading space of a new row.
        QCOMPARE(f(0)->text(), QStringLiteral("3"));   // the stored row, as shown after every save
        QCOMPARE(shop->value(QStringLiteral("select nome from magazzino where cod_art=3")).toString(), QStringLiteral("CAMISA"));
        QCOMPARE(shop->value(QStringLiteral("select cod_for from magazzino where cod_art=3")).toInt(), 7);
        QCOMPARE(shop->value(QStringLiteral("select nome from magazzino where cod_art=2")).toString(), QStringLiteral("OTRO"));
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=7 and cod_art=3")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=7 and cod_art=2")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=3 and cod_art=2")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from magazzino")), 3);
    }

    // A quantity of 0 or an empty quantity asks once. 5 or -2 asks twice. Either No keeps the row.
    void deleteQuestions_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("deleted");
        const QList<int> yes2 = {Messages::AnswerYes, Messages::AnswerYes};
        QTest::newRow("0") << QStringLiteral("0") << 1 << yes2 << true;
        QTest::newRow("empty") << QString() << 1 << yes2 << true;
        QTest::newRow("5") << QStringLiteral("5") << 2 << yes2 << true;
        QTest::newRow("-2") << QStringLiteral("-2") << 2 << yes2 << true;
        QTest::newRow("5, second No") << QStringLiteral("5") << 2 << QList<int>{Messages::AnswerYes, Messages::AnswerNo} << false;
        QTest::newRow("first No") << QStringLiteral("5") << 1 << QList<int>{Messages::AnswerNo} << false;
    }
    void deleteQuestions()
    {
        QFETCH(QString, quantity);
        QFETCH(int, questions);
        QFETCH(QList<int>, answers);
        QFETCH(bool, deleted);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        open();
        // Only the shown field changes, while the stored stock stays 5. With "0" there is a single
        // question, so the count of questions follows the field text.
        f(10)->setText(quantity);
        for (int a : answers) shop->messages.answers.enqueue(Messages::Answer(a));
        child<QPushButton>("cmdDelete")->click();
        QCOMPARE(shop->messages.shown.size(), questions);
        QCOMPARE(shop->messages.shown[0].text, kDelete1.arg(QStringLiteral("UNO")));
        if (questions == 2) QCOMPARE(shop->messages.shown[1].text, kDelete2);
        QCOMPARE(count(QStringLiteral("select count(*) from magazzino where codbar='1111'")), deleted ? 0 : 1);
        if (deleted) {
            QCOMPARE(f(1)->text(), QStringLiteral("DOS"));   // the next row is shown
            // Deleting the last row left shows the row before.
            shop->messages.answers.enqueue(Messages::AnswerYes);
            child<QPushButton>("cmdDelete")->click();
            QCOMPARE(count(QStringLiteral("select count(*) from magazzino")), 0);
            QCOMPARE(f(1)->text(), QString());
        }
    }

    // Text1's amount is added to the stock of 10: -3 gives 7, letters add nothing, and "12,5" adds
    // 12. integrazione follows as 30 minus the stock.
    void loadStock_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("stock");
        QTest::newRow("-3 on the first row") << QStringLiteral("-3") << 0 << 7.0;
        QTest::newRow("-3 on the second row") << QStringLiteral("-3") << 1 << 7.0;
        QTest::newRow("letters add nothing") << QStringLiteral("abc") << 0 << 10.0;
        QTest::newRow("12,5 reads 12") << QStringLiteral("12,5") << 1 << 22.0;
    }
    void loadStock()
    {
        QFETCH(QString, typed);
        QFETCH(int, row);
        QFETCH(double, stock);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 10);
        shop->exec(QStringLiteral("update magazzino set previsto=30"));
        open();
        if (row == 1) win->dataControl()->moveNext();
        // The name identifies the row in SQL after the load.
        const QString name = f(1)->text();
        auto *text1 = child<QLineEdit>("Text1");
        text1->setText(typed);
        child<QPushButton>("Command1")->click();
        const QString where = QStringLiteral(" from magazzino where nome='") + name + QLatin1Char('\'');
        QCOMPARE(shop->value(QStringLiteral("select giacenza") + where).toDouble(), stock);
        QCOMPARE(shop->value(QStringLiteral("select integrazione") + where).toDouble(), 30 - stock);
        QCOMPARE(f(1)->text(), name);                                    // the same row is shown again
        QCOMPARE(f(10)->text(), Regional::regionalNumber(stock));       // with its new quantity
        QCOMPARE(text1->text(), QString());
        // Loading stock writes no purchase row.
        QCOMPARE(count(QStringLiteral("select count(*) from acquisti")), 0);
    }

    // The article starts with zero prices at rate 16.
    void pesetasDerivations()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 0, 0, 3, 5);
        open();
        QVERIFY(!f(15)->isHidden());
        f(15)->setFocus();
        f(15)->setText(QStringLiteral("1160"));
        f(16)->setFocus();
        // Leaving f(15) derives the euro price 1160 / 166.386 = 6,97 and the net 1160 / 1.16 =
        // 1000,00.
        QCOMPARE(f(16)->text(), Regional::formatMask(1160 / 166.386, QStringLiteral("##,###,###,##0.00")));
        QCOMPARE(f(16)->text(), QStringLiteral("6,97"));
        QCOMPARE(f(6)->text(), QStringLiteral("1000,00"));
        // The purchase price: whole pesetas to euro.
        f(3)->setFocus();
        // With its decimals the amount would give 10,00 euro. 9,99 shows that only whole pesetas
        // are converted.
        f(3)->setText(QStringLiteral("1.663,86"));
        f(13)->setFocus();
        QCOMPARE(f(13)->text(), QStringLiteral("9,99"));   // 1663 / 166.386
        // Leaving the rate list saves: the net pesetas price becomes whole pesetas.
        child<QComboBox>("Combo1")->setFocus();
        f(11)->setFocus();
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita from magazzino")).toDouble(), 1000.0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva from magazzino")).toDouble(), 1160.0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_e from magazzino")).toDouble(), 6.01);
        QVERIFY(shop->messages.shown.isEmpty());
    }

    // In euro mode the pesetas fields and their label are hidden, and the euro ones take their
    // positions.
    void euroDerivations()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        shop->ctx.Usa_euro = true;
        open();
        QVERIFY(f(3)->isHidden());
        QVERIFY(f(15)->isHidden());
        QVERIFY(child<QLabel>("lblPts(3)")->isHidden());
        QCOMPARE(f(13)->x(), f(3)->x());
        QCOMPARE(f(16)->x(), f(15)->x());
        QCOMPARE(child<QLabel>("lblEuro(16)")->x(), child<QLabel>("lblPts(15)")->x());
        const QString net = f(6)->text();
        f(16)->setFocus();
        f(16)->setText(QStringLiteral("8,5"));
        child<QComboBox>("Combo1")->setFocus();
        // The new gross of 8,5 gives the net 8.5 / 1.16 = 7,33 and is shown back as 8,50. Pesetas
        // are left alone.
        QCOMPARE(f(2)->text(), QStringLiteral("7,33"));        // 8.5 / 116 * 100
        QCOMPARE(f(16)->text(), QStringLiteral("8,50"));
        QCOMPARE(f(15)->text(), QStringLiteral("1.160,00"));    // pesetas untouched
        QCOMPARE(f(6)->text(), net);
        // Leaving the rate list with rate 7: both nets follow, the pesetas one from the hidden price.
        child<QComboBox>("Combo1")->setCurrentIndex(1);
        f(11)->setFocus();
        // The hidden 1160 pesetas at 7% gives 1160 / 1.07 = 1084.11, stored as whole pesetas. 8.5
        // / 1.07 = 7.94.
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita from magazzino")).toDouble(), 1084.0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_e from magazzino")).toDouble(), 7.94);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), 8.5);
        QCOMPARE(shop->value(QStringLiteral("select aliquota from magazzino")).toInt(), 2);
    }

    // Text that is not a number is reported as soon as it is set. The save afterwards fails, but
    // the window stays open and the stored gross is unchanged.
    void nonNumericPrice()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        open();
        const QString net = f(6)->text();
        f(15)->setFocus();
        f(15)->setText(QStringLiteral("12x"));
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Introducir numeros")});
        f(16)->setFocus();
        QCOMPARE(f(6)->text(), net);                              // no net price from a non-number
        // Reading "12x" gives 12, and 12 / 166.386 = 0,07. The net is not derived.
        QCOMPARE(f(16)->text(), QStringLiteral("0,07"));          // the whole reading of 12x is 12
        child<QComboBox>("Combo1")->setFocus();
        f(11)->setFocus();                                        // the save refuses the text
        QCOMPARE(shop->messages.shown.size(), 2);
        QVERIFY(shop->messages.shown[1].text.startsWith(QStringLiteral("Errore di Database: ")));
        QVERIFY(shop->messages.shown[1].text.endsWith(QStringLiteral("\nChiudere la maschera e riprovare.")));
        QVERIFY(win->isVisible());
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva from magazzino")).toDouble(), 1160.0);
    }

    // f(11) is reparto. A non-number makes the write-back fail, so moveNext returns false after
    // one database message. Once corrected, the move writes 3.
    void databaseErrorOnMove()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        open();
        f(11)->setText(QStringLiteral("tres"));
        // Drops earlier messages, so only the failure is counted.
        shop->messages.clear();
        QVERIFY(!win->dataControl()->moveNext());
        QCOMPARE(shop->messages.shown.size(), 1);
        QVERIFY(shop->messages.shown[0].text.startsWith(QStringLiteral("Errore di Database: ")));
        QVERIFY(shop->messages.shown[0].text.endsWith(QStringLiteral("\nChiudere la maschera e riprovare.")));
        QCOMPARE(f(1)->text(), QStringLiteral("UNO"));     // the window goes on, on the same row
        f(11)->setText(QStringLiteral("3"));
        QVERIFY(win->dataControl()->moveNext());
        QCOMPARE(f(1)->text(), QStringLiteral("DOS"));
        QCOMPARE(shop->value(QStringLiteral("select reparto from magazzino where codbar='1111'")).toInt(), 3);
    }

    // Each list gives the focus order that Return follows from f(1). The pesetas chain includes
    // f(3) and f(15) and goes back to f(1) after f(19). The euro chain skips them and is checked
    // as far as f(11).
    void enterOrder_data()
    {
        QTest::addColumn<bool>("euro");
        QTest::addColumn<QStringList>("order");
        const QStringList common = {QStringLiteral("txtFields(1)"), QStringLiteral("txtFields(5)"), QStringLiteral("Text3"),
                                    QStringLiteral("txtFields(7)")};
        QTest::newRow("pesetas") << false
                                 << (common + QStringList{QStringLiteral("txtFields(3)"), QStringLiteral("txtFields(13)"),
                                                          QStringLiteral("txtFields(15)"), QStringLiteral("txtFields(16)"),
                                                          QStringLiteral("Combo1"), QStringLiteral("txtFields(11)"),
                                                          QStringLiteral("txtFields(10)"), QStringLiteral("txtFields(9)"),
                                                          QStringLiteral("txtFields(8)"), QStringLiteral("txtFields(19)"),
                                                          QStringLiteral("txtFields(1)")});
        QTest::newRow("euro") << true
                              << (common + QStringList{QStringLiteral("txtFields(13)"), QStringLiteral("txtFields(16)"),
                                                       QStringLiteral("Combo1"), QStringLiteral("txtFields(11)")});
    }
    void enterOrder()
    {
        QFETCH(bool, euro);
        QFETCH(QStringList, order);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 5);
        shop->ctx.Usa_euro = euro;
        open();
        f(1)->setFocus();
        // Starts at 1 because focus is already on order[0].
        for (int i = 1; i < order.size(); ++i) {
            enter(QApplication::focusWidget());
            QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
        }
        // The side entries.
        for (const auto &[from, to] : {std::pair{4, 1}, std::pair{17, 18}, std::pair{18, 1}}) {
            f(from)->setFocus();
            enter(f(from));
            QCOMPARE(QApplication::focusWidget(), f(to));
        }
        QVERIFY(shop->messages.shown.isEmpty());
    }

    // Return on f(19) saves the forecast before moving to f(1).
    void forecastEnterSavesFirst()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        open();
        f(19)->setFocus();
        f(19)->setText(QStringLiteral("30"));
        enter(f(19));
        QCOMPARE(QApplication::focusWidget(), f(1));
        QCOMPARE(shop->value(QStringLiteral("select previsto from magazzino")).toDouble(), 30.0);
        // integrazione was worked out after the save: on screen now, stored by the next write.
        QCOMPARE(f(20)->text(), QStringLiteral(" 20"));
        QCOMPARE(shop->value(QStringLiteral("select integrazione from magazzino")).toDouble(), 0.0);
        win->dataControl()->moveNext();
        QCOMPARE(shop->value(QStringLiteral("select integrazione from magazzino")).toDouble(), 20.0);
    }

    void newArticleSaved()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        shop->ctx.Sottoscorta_default = 2;
        open();
        // New gets code 2 and puts focus on the name.
        child<QPushButton>("cmdAdd")->click();
        QCOMPARE(f(0)->text(), QStringLiteral(" 2"));
        QCOMPARE(QApplication::focusWidget(), f(1));
        QTest::keyClicks(f(1), QStringLiteral("camisa"));
        f(7)->setText(QStringLiteral("AB'12"));
        f(15)->setFocus();
        f(15)->setText(QStringLiteral("107"));
        child<QComboBox>("Combo1")->setFocus();
        child<QComboBox>("Combo1")->setCurrentIndex(1);
        // Rate code 2 (7%) on a gross of 107 stores a net of 107 / 1.07 = 100. The barcode keeps
        // its apostrophe, and a link to supplier 0 is written.
        f(11)->setFocus();                  // leaving the list saves
        QVERIFY(shop->messages.shown.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from magazzino")), 2);
        QCOMPARE(shop->value(QStringLiteral("select nome from magazzino where cod_art=2")).toString(), QStringLiteral("CAMISA"));
        QCOMPARE(shop->value(QStringLiteral("select codbar from magazzino where cod_art=2")).toString(), QStringLiteral("AB'12"));
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita from magazzino where cod_art=2")).toDouble(), 100.0);
        QCOMPARE(shop->value(QStringLiteral("select aliquota from magazzino where cod_art=2")).toInt(), 2);
        QCOMPARE(shop->value(QStringLiteral("select sottoscorta from magazzino where cod_art=2")).toDouble(), 2.0);
        QCOMPARE(count(QStringLiteral("select count(*) from for_art where cod_for=0 and cod_art=2")), 1);
        auto *caption = win->dataControl()->findChild<QLabel *>(QStringLiteral("caption"));
        QCOMPARE(caption->text(), QStringLiteral("Record: 2"));
        // The save is no move: the three stay disabled until one.
        QVERIFY(!child<QPushButton>("cmdDelete")->isEnabled());
        win->dataControl()->moveFirst();
        QVERIFY(child<QPushButton>("cmdDelete")->isEnabled());
        QVERIFY(child<QPushButton>("Command1")->isEnabled());
        // The barcode with an apostrophe is found.
        auto *text2 = child<QLineEdit>("Text2");
        text2->setText(QStringLiteral("AB'12"));
        enter(text2);
        QCOMPARE(f(1)->text(), QStringLiteral("CAMISA"));
        QVERIFY(shop->messages.shown.isEmpty());
    }

    // A found barcode shows its row. A missing one asks. No stays on the current row with focus
    // back in Text2. Yes starts a new row holding the barcode in f(7).
    void barcodeSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("adding");
        QTest::newRow("found") << QStringLiteral("2222") << int(Messages::AnswerNo) << QStringLiteral("DOS") << false;
        QTest::newRow("missing, No") << QStringLiteral("9999") << int(Messages::AnswerNo) << QStringLiteral("UNO") << false;
        QTest::newRow("missing, Yes") << QStringLiteral("9999") << int(Messages::AnswerYes) << QString() << true;
    }
    void barcodeSearch()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, name);
        QFETCH(bool, adding);
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        open();
        auto *text2 = child<QLineEdit>("Text2");
        QCOMPARE(QApplication::focusWidget(), text2);
        QTest::keyClicks(text2, typed);
        shop->messages.answers.enqueue(Messages::Answer(answer));
        enter(text2);
        QCOMPARE(f(1)->text(), name);
        QCOMPARE(win->dataControl()->isAdding(), adding);
        // The search box is emptied in every case.
        QCOMPARE(text2->text(), QString());
        const bool found = typed == QLatin1String("2222");
        QCOMPARE(shop->messages.shown.size(), found ? 0 : 1);
        if (!found) {
            QCOMPARE(shop->messages.shown[0].text, QStringLiteral("Articulo no existiente.\nIntroducirlo ahora?"));
            QCOMPARE(shop->messages.shown[0].title, QStringLiteral("Listino Articoli"));
            QCOMPARE(shop->messages.shown[0].buttons, Messages::YesNo);
        }
        // Focus returns to Text2 only after a No; otherwise it goes to the name.
        QCOMPARE(QApplication::focusWidget(), answer == Messages::AnswerNo && !found ? static_cast<QWidget *>(text2) : f(1));
        if (adding) QCOMPARE(f(7)->text(), QStringLiteral("9999"));
    }

    // Checking Check1 empties and disables the discount field, and unchecking enables it again. A
    // row stored with offerta true opens with no discount shown, although sconto is 5.
    void offerEmptiesDiscount()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        shop->exec(QStringLiteral("update magazzino set sconto=5, offerta=true where codbar='2222'"));
        shop->exec(QStringLiteral("update magazzino set sconto=5 where codbar='1111'"));
        open();
        QCOMPARE(f(4)->text(), QStringLiteral("5"));
        QVERIFY(f(4)->isEnabled());
        child<QCheckBox>("Check1")->click();
        QCOMPARE(f(4)->text(), QString());
        QVERIFY(!f(4)->isEnabled());
        child<QCheckBox>("Check1")->click();
        QVERIFY(f(4)->isEnabled());
        win->dataControl()->moveNext();        // a row on offer shows no discount
        QVERIFY(child<QCheckBox>("Check1")->isChecked());
        QCOMPARE(f(4)->text(), QString());
        QVERIFY(!f(4)->isEnabled());
    }

    void label_data()
    {
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("opens");
        QTest::newRow("3 characters") << QStringLiteral("123") << false;
        // The trailing space is part of the stored barcode. The label gets the trimmed text and
        // opens fr_barcode, as recorded by shop->windows.
        QTest::newRow("4 characters") << QStringLiteral("1234 ") << true;
    }
    void label()
    {
        QFETCH(QString, barcode);
        QFETCH(bool, opens);
        rates();
        shop->addArticle(barcode, QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        open();
        child<QPushButton>("Command2")->click();
        if (opens) {
            QCOMPARE(shop->ctx.Barcode_etichetta, barcode.trimmed());
            QCOMPARE(shop->windows.opened, QStringList{QStringLiteral("fr_barcode")});
            QVERIFY(shop->messages.shown.isEmpty());
        } else {
            QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Introducir codigo de barra\npara imprentar etiqueta!")});
            QVERIFY(shop->windows.opened.isEmpty());
        }
    }

    // Sql_articoli limits the window to one row. Closing empties it, so the next opening reads the
    // whole table.
    void closeEmptiesHandOver()
    {
        rates();
        shop->addArticle(QStringLiteral("1111"), QStringLiteral("UNO"), 1160, 6.97, 3, 10);
        shop->addArticle(QStringLiteral("2222"), QStringLiteral("DOS"), 100, 0.6, 1, 0);
        shop->ctx.Sql_articoli = QStringLiteral("select * from magazzino where codbar='2222'");
        open();
        QCOMPARE(f(1)->text(), QStringLiteral("DOS"));
        QCOMPARE(win->dataControl()->recordset()->recordCount(), 1);
        child<QPushButton>("cmdClose")->click();
        QVERIFY(shop->ctx.Sql_articoli.isEmpty());
        // The window deletes itself after closing, perhaps later, so the check polls until the
        // QPointer is null.
        QTRY_VERIFY(win.isNull());
    }

    void screenshot()
    {
        rates();
        shop->exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'ABCD SL')"));
        shop->addArticle(QStringLiteral("8001234567890"), QStringLiteral("CAMISA AZUL"), 1160, 6.97, 3, 12);
        shop->exec(QStringLiteral("update magazzino set cod_for=7, descrizione='TEXTILES SUR', un_misura='PZ', "
                                  "colore='AZUL', taglia='M', previsto=20, reparto=3, sottoscorta=4, prezzo_acquisto=600, prezzo_acquisto_e=3.61"));
        open();
        // A grab is saved only when MERCALO_SCREENSHOT is set. Otherwise only the supplier name
        // shown from cod_for 7 is checked.
        const QString out = qEnvironmentVariable("MERCALO_SCREENSHOT");
        if (!out.isEmpty()) QVERIFY(win->grab().save(out));
        QCOMPARE(child<QLineEdit>("Text3")->text(), QStringLiteral("ABCD SL"));
    }
};

QTEST_MAIN(TstFrmArticoli)
#include "tst_frmarticoli.moc"
