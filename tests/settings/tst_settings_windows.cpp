// The settings windows driven through their widgets, offscreen: "Razon Social",
// "Cantidad de seguridad" and "Pesetas y Euro".
#include "settings/Company.h"
#include "settings/Euro.h"
#include "settings/ui/FrmEuro.h"
#include "settings/ui/FrmRagione.h"
#include "settings/ui/FrmSotto.h"
#include "store/Regional.h"
#include "uikit/Twips.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace mercalo;
using namespace mercalo::settings;

namespace {

// Lets the closing shrink and the deferred delete of a closed window run.
void settle()
{
    // The loop runs several rounds because a closing shrink can post more events, and a deletion
    // can post further work, that only show up after the previous round. The DeferredDelete events
    // are sent explicitly because processEvents on its own does not run deleteLater requests.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Finds a descendant of the wanted type by object name, searching recursively. A missing control
// stops the whole run with qFatal instead of returning null, so a renamed or retyped control fails
// at once rather than crashing later on a null pointer.
template <class T> T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c) qFatal("no control %s", name);
    return c;
}

} // namespace

// Drives the settings windows offscreen against a fresh TestShop per test function, and checks
// both the stored configuration row and the shared context after each button or key.
class TstSettingsWindows : public QObject {
    Q_OBJECT

private:
    // Recreated in init and released in cleanup, after the window, so every test starts from a
    // fresh configuration row and an empty article table.
    std::unique_ptr<test::TestShop> shop;
    // Tracks the most recently opened window. QPointer becomes null once the window is deleted,
    // which lets the tests prove that Ok, Anula or Enter really closed and destroyed it.
    QPointer<QWidget> win;

    // Builds the window on the shop context, shows it and waits until it is exposed. It then calls
    // activated() by hand, after which the tests find the boxes filled, the title set and the
    // guide message in the context. A window that is never exposed only produces a warning, so
    // offscreen runs go on.
    template <class W> W *open()
    {
        auto *w = new W(shop->ctx);
        win = w;
        w->show();
        if (!QTest::qWaitForWindowExposed(w)) qWarning("window not exposed");
        QApplication::setActiveWindow(w);
        w->activated();
        return w;
    }
    // Reads one column of the configuration row cod_gen=1. The column name is pasted into the SQL
    // text, so callers pass fixed column names only.
    QVariant general(const char *column)
    {
        return shop->value(QStringLiteral("select %1 from generale where cod_gen=1").arg(QLatin1String(column)));
    }
    // Pastes the assignment text between "update generale set" and the key condition as it stands,
    // so quotes inside it must already be SQL-escaped.
    void setGeneral(const QString &assignments)
    {
        shop->exec(QStringLiteral("update generale set ") + assignments + QStringLiteral(" where cod_gen=1"));
    }

private slots:
    void init()
    {
        // The date text is set in the context before any window opens, because FrmEuro fills its
        // date box from the context, not from the table.
        shop = std::make_unique<test::TestShop>();
        // As start-up reads the fresh configuration row.
        shop->ctx.Data_euro_testo = QStringLiteral("01/01/2002");
    }
    void cleanup()
    {
        // Deletes the last opened window if it still exists; a window already destroyed gives
        // null, and deleting null does nothing. settle runs before the shop is reset so that the
        // window's deferred work still finds its context alive.
        delete win.data();
        settle();
        shop.reset();
    }

    // ---- the statements ----

    void euroStatement_data()
    {
        // Each row gives the typed date, the rate, the two tick states and the exact SQL text
        // expected.
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("usa");
        QTest::addColumn<bool>("ticket");
        QTest::addColumn<QString>("statement");
        // The typed rate 166.386 appears as 166.39, and the day-first date 31/12/2001 is written
        // as the month-first literal #12/31/2001#.
        QTest::newRow("ticket") << QStringLiteral("31/12/2001") << 166.386 << false << true
                                << QStringLiteral("update generale set data_euro=#12/31/2001#, cambio_euro=166.39, usa_euro=false, reg_euro=true where cod_gen=1");
        QTest::newRow("euro wins") << QStringLiteral("1/1/2002") << 166.0 << true << true
                                   << QStringLiteral("update generale set data_euro=#01/01/2002#, cambio_euro=166.00, usa_euro=true, reg_euro=false where cod_gen=1");
        // A rate of 0.005 becomes 0.01: it is rounded to two decimals with the half going up, and
        // "05/03/2035" becomes #03/05/2035#.
        QTest::newRow("none") << QStringLiteral("05/03/2035") << 0.005 << false << false
                              << QStringLiteral("update generale set data_euro=#03/05/2035#, cambio_euro=0.01, usa_euro=false, reg_euro=false where cod_gen=1");
    }
    void euroStatement()
    {
        QFETCH(QString, date);
        QFETCH(double, rate);
        QFETCH(bool, usa);
        QFETCH(bool, ticket);
        QFETCH(QString, statement);
        // The rows show that ticking "usa" forces reg_euro false even when the ticket box is
        // ticked, while without "usa" reg_euro follows the ticket box.
        QCOMPARE(euroUpdateStatement(date, rate, chooseSwitches(usa, ticket)), statement);
        // Every date keeps its century in the store.
        shop->exec(statement);
        // Running the statement and reading data_euro back must give the parsed date, so a date
        // typed as 1/1/2002 keeps 2002 and not a two-digit year.
        QCOMPARE(general("data_euro").toDate(), *Regional::parseDate(date));
    }

    void companyStatementKeepsEveryCharacter()
    {
        // Every field carries characters that matter in SQL text or in date literals: quotes, #, a
        // newline, --, *, ? and a word "true". All of them must come back unchanged.
        CompanyDetails d{QStringLiteral("TIENDA #1 'LA ROSA'\nSEGUNDA"), QStringLiteral("B-12/31/99#"), QStringLiteral("C/ MAYOR, 3 -- true"),
                         QStringLiteral("L'HOSPITALET"), QStringLiteral("93 * 555 ?")};
        shop->exec(companyUpdateStatement(d));
        // readCompany gives an empty result when no row can be read, so it is checked before being
        // dereferenced.
        const auto back = readCompany(shop->db());
        QVERIFY(back);
        QCOMPARE(back->nome, d.nome);
        QCOMPARE(back->cod_fisc, d.cod_fisc);
        QCOMPARE(back->indirizzo, d.indirizzo);
        QCOMPARE(back->citta, d.citta);
        QCOMPARE(back->telfax, d.telfax);
    }

    // ---- frmragione ----

    void ragioneLoadsTrimmedFields()
    {
        // Spaces around the stored values must be trimmed off when they are shown in the boxes.
        setGeneral(QStringLiteral("nome='  BAZAR SOL  ', cod_fisc=' B123 ', indirizzo='CALLE MAYOR 1 ', citta='TOLEDO', "
                                  "telfax='925 000 000'"));
        auto *w = open<FrmRagione>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Razon Social"));
        QCOMPARE(shop->ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir tu nombre y direccion para las imprentas."));
        // The name box is a QPlainTextEdit, unlike the other four boxes, because the name may span
        // two lines.
        QCOMPARE(child<QPlainTextEdit>(w, "Text1")->toPlainText(), QStringLiteral("BAZAR SOL"));
        QCOMPARE(child<QLineEdit>(w, "Text2")->text(), QStringLiteral("B123"));
        QCOMPARE(child<QLineEdit>(w, "Text3")->text(), QStringLiteral("CALLE MAYOR 1"));
        QCOMPARE(child<QLineEdit>(w, "Text4")->text(), QStringLiteral("TOLEDO"));
        QCOMPARE(child<QLineEdit>(w, "Text5")->text(), QStringLiteral("925 000 000"));
        // The picture is saved to the temporary folder for inspection by eye; only the success of
        // the save is checked.
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frmragione.png"))));
    }

    void ragioneEnterWalksTheFields()
    {
        auto *w = open<FrmRagione>();
        // The list ends with Text1 again, because Enter in the last box wraps around to the first.
        const char *order[] = {"Text1", "Text2", "Text3", "Text4", "Text5", "Text1"};
        child<QWidget>(w, order[0])->setFocus();
        for (int i = 0; i < 5; ++i) {
            // Focus is checked both before and after each Return, so a skipped or repeated box is
            // caught at the exact step where it happens.
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[i]));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(order[i + 1]));
        }
        // Enter in the name box moved on without adding a line.
        QCOMPARE(child<QPlainTextEdit>(w, "Text1")->toPlainText(), QString());
    }

    void ragioneOk_data()
    {
        QTest::addColumn<QString>("codFisc");
        QTest::addColumn<QString>("indirizzo");
        // An empty tax number has to overwrite the stored 'OLD' with empty text, not with Null, as
        // the later checks require.
        QTest::newRow("empty tax number") << QString() << QStringLiteral("VIA ROMA 3");
        QTest::newRow("apostrophe") << QStringLiteral("IT'01") << QStringLiteral("PLAZA D'ESPANYA 3");
    }
    void ragioneOk()
    {
        QFETCH(QString, codFisc);
        QFETCH(QString, indirizzo);
        // A non-empty old value makes a stored empty tax number visible as a change.
        setGeneral(QStringLiteral("cod_fisc='OLD'"));
        auto *w = open<FrmRagione>();
        auto *nome = child<QPlainTextEdit>(w, "Text1");
        nome->setFocus();
        nome->selectAll();
        // A two-line name: Ctrl+Enter starts the second line.
        QTest::keyClicks(nome, QStringLiteral("L'ANGOLO"));
        // Ctrl+Return adds a line break, whereas a plain Return moves on to the next box, as
        // ragioneEnterWalksTheFields shows.
        QTest::keyClick(nome, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(nome, QStringLiteral("DI MARIO"));
        // Focus stays in the name box after Ctrl+Return, so the typed text is not sent to another
        // box.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(nome));
        child<QLineEdit>(w, "Text2")->setText(codFisc);
        child<QLineEdit>(w, "Text3")->setText(indirizzo);
        child<QLineEdit>(w, "Text4")->setText(QStringLiteral("SANT'ANNA"));
        child<QLineEdit>(w, "Text5")->setText(QStringLiteral("0 1 2"));
        // Command1 is Ok; settle lets the closing and the deletion run before win is checked.
        child<QPushButton>(w, "Command1")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("nome").toString(), QStringLiteral("L'ANGOLO\nDI MARIO"));
        // Checked separately because an empty QString and a Null read back the same through
        // toString().
        QCOMPARE(general("cod_fisc").isNull(), false);
        QCOMPARE(general("cod_fisc").toString(), codFisc);
        QCOMPARE(general("indirizzo").toString(), indirizzo);
        QCOMPARE(general("citta").toString(), QStringLiteral("SANT'ANNA"));
        QCOMPARE(general("telfax").toString(), QStringLiteral("0 1 2"));
        // A valid save shows no message at all.
        QVERIFY(shop->messages.shown.isEmpty());

        // Read back by a new window as it was stored.
        auto *again = open<FrmRagione>();
        // A second window reads the two-line name back with its line break, so storing and loading
        // agree.
        QCOMPARE(child<QPlainTextEdit>(again, "Text1")->toPlainText(), QStringLiteral("L'ANGOLO\nDI MARIO"));
        QCOMPARE(child<QLineEdit>(again, "Text3")->text(), indirizzo);
    }

    void ragioneAnulaStoresNothing()
    {
        setGeneral(QStringLiteral("nome='KEEP'"));
        auto *w = open<FrmRagione>();
        child<QPlainTextEdit>(w, "Text1")->setPlainText(QStringLiteral("OTHER"));
        // Command2 is Anula: it closes the window without writing the text typed into it.
        child<QPushButton>(w, "Command2")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("nome").toString(), QStringLiteral("KEEP"));
    }

    // ---- frmsotto ----

    void sotto_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("5") << QStringLiteral("5") << 5.0;
        // Text with no leading number is stored as 0, while "12 piezas" keeps its leading 12, as
        // the next row shows.
        QTest::newRow("ABC") << QStringLiteral("ABC") << 0.0;
        QTest::newRow("leading number") << QStringLiteral("12 piezas") << 12.0;
        QTest::newRow("empty") << QString() << 0.0;
    }
    void sotto()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        setGeneral(QStringLiteral("sottoscrta=3"));
        auto *w = open<FrmSotto>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Cantidad de seguridad"));
        QCOMPARE(shop->ctx.Messaggio_guida,
                 QStringLiteral("Aqui tu puedes preparar la cantidad de seguridad para todos los articulos."));
        auto *box = child<QLineEdit>(w, "Text1");
        // The stored 3 is shown with a leading space.
        QCOMPARE(box->text(), QStringLiteral(" 3"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        // keyClicks with an empty string types nothing and would leave the selected " 3" in place,
        // so the box is cleared explicitly.
        if (typed.isEmpty()) box->clear();
        QTest::keyClick(box, Qt::Key_Return);   // Enter acts as "&Ok"
        settle();
        QVERIFY(win.isNull());
        // Enter has closed the window and stored the number read from the typed text.
        QCOMPARE(general("sottoscrta").toDouble(), stored);
    }

    // The default must fit the article window's whole-number field: out of range is refused.
    void sottoOutOfRange_data()
    {
        QTest::addColumn<QString>("typed");
        // 32767 is the largest value accepted, so 40000 is refused; a negative value and a
        // fraction are refused too.
        QTest::newRow("above 32767") << QStringLiteral("40000");
        QTest::newRow("negative") << QStringLiteral("-2");
        QTest::newRow("fraction") << QStringLiteral("2.5");
    }
    void sottoOutOfRange()
    {
        QFETCH(QString, typed);
        setGeneral(QStringLiteral("sottoscrta=3"));
        auto *w = open<FrmSotto>();
        auto *box = child<QLineEdit>(w, "Text1");
        box->setText(typed);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        // A refused value shows exactly one message, keeps the window open and leaves the typed
        // text selected for retyping, while the stored 3 is kept.
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Introducir numeros")});
        QVERIFY(!win.isNull());
        QCOMPARE(box->selectedText(), typed);
        QCOMPARE(general("sottoscrta").toDouble(), 3.0);
        // 32767 itself is the top of the accepted range, and after it is accepted the window
        // closes.
        box->setText(QStringLiteral("32767"));
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("sottoscrta").toDouble(), 32767.0);
    }

    void sottoOkButton()
    {
        auto *w = open<FrmSotto>();
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("8"));
        // The Ok button stores the value the same way Enter does.
        child<QPushButton>(w, "Command1")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("sottoscrta").toDouble(), 8.0);
    }

    // ---- frm_euro ----

    void euroActivationFillsTheBoxes()
    {
        // Only the context is set; the window fills its boxes and ticks from the context, not from
        // the table.
        shop->ctx.Data_euro_testo = QStringLiteral("01/01/2002");
        shop->ctx.Cambio_euro = 166.39;
        shop->ctx.Usa_euro = false;
        shop->ctx.Euro_in_cassa = true;
        auto *w = open<FrmEuro>();
        QCOMPARE(w->windowTitle(), QStringLiteral("Pesetas y Euro"));
        QCOMPARE(shop->ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir fecha y valor para Euro."));
        QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QStringLiteral("01/01/2002"));
        // The rate uses a decimal comma and a leading space, and its tooltip is set on activation.
        QCOMPARE(child<QLineEdit>(w, "Text2")->text(), QStringLiteral(" 166,39"));
        QCOMPARE(child<QLineEdit>(w, "Text2")->toolTip(), QStringLiteral("Impostar valor Euro"));
        // Usa_euro false leaves Check1 clear, and Euro_in_cassa true ticks Check2.
        QVERIFY(!child<QCheckBox>(w, "Check1")->isChecked());
        QVERIFY(child<QCheckBox>(w, "Check2")->isChecked());
        // The date box gets focus with all its text selected, so typing replaces it, as
        // euroTypedDateAndRateStored relies on.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QLineEdit>(w, "Text1")));
        QCOMPARE(child<QLineEdit>(w, "Text1")->selectedText(), QStringLiteral("01/01/2002"));
        // The progress bar and Label3 stay hidden until a recomputation runs.
        QVERIFY(child<QProgressBar>(w, "ProgressBar1")->isHidden());
        QVERIFY(child<QLabel>(w, "Label3")->isHidden());
        // The opening animation grows 800 x 100 by 200-twip steps past 4740 x 5175.
        QVERIFY(w->width() >= uikit::px(4740) && w->width() < uikit::px(4740 + 200));
        // Sizes are compared in pixels through uikit::px, so the upper bound is one 200-twip step
        // above the final size in either direction.
        QVERIFY(w->height() >= uikit::px(5175) && w->height() < uikit::px(5175 + 200));
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frm_euro.png"))));
    }

    void euroInsideTheMainWindow()
    {
        // The window is put inside an MDI area, as in the main window, and activated() is called
        // by hand because open() is not used here.
        QMdiArea area;
        area.resize(1000, 700);
        auto *w = new FrmEuro(shop->ctx);
        win = w;
        QMdiSubWindow *sub = area.addSubWindow(w);
        area.show();
        sub->show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        w->activated();
        // The frame came up from low in the middle and grew to its full size.
        const int sw = uikit::twips(area.viewport()->width()), sh = uikit::twips(area.viewport()->height());
        // Positions are compared in twips against offsets from the centre of the viewport. The
        // 15-twip margin is one pixel at 96 dots per inch (1440 / 96 = 15).
        QVERIFY(uikit::twips(sub->y()) <= sh / 2 - 1762 + 15);
        QVERIFY(uikit::twips(sub->x()) <= sw / 2 - 2385 + 15);
        // After activation the frame has at least the full form size.
        QVERIFY(sub->width() >= uikit::px(4740) && sub->height() >= uikit::px(5175));
        QVERIFY(!win.isNull());
        child<QPushButton>(w, "Command2")->click();   // closes through its frame's shrink
        settle();
        // The frame's shrink ends with the window deleted, so the QPointer is null.
        QVERIFY(win.isNull());
    }

    void euroClosedWhileOpening()
    {
        auto *w = new FrmEuro(shop->ctx);
        win = w;
        w->show();
        // "&Anula" pressed while the window still climbs to the middle.
        QTimer::singleShot(0, w, [w] { w->findChild<QPushButton *>(QStringLiteral("Command2"))->click(); });
        w->activated();
        // The opening stopped: it did not grow the shrunk window again.
        if (win) QVERIFY(win->width() <= uikit::px(200) && win->height() <= uikit::px(200));
        settle();
        QVERIFY(win.isNull());
    }

    void euroDateTypingAids()
    {
        auto *w = open<FrmEuro>();
        auto *date = child<QLineEdit>(w, "Text1");
        date->setFocus();
        date->selectAll();
        // After two digits of the day a slash is inserted, so "311" shows as "31/1".
        QTest::keyClicks(date, QStringLiteral("311"));
        QCOMPARE(date->text(), QStringLiteral("31/1"));
        // Backspace after an automatic slash takes the whole group.
        QTest::keyClick(date, Qt::Key_Backspace);
        QCOMPARE(date->text(), QStringLiteral("31/"));
        // The second Backspace, on "31/", removes the slash and the "31" before it, leaving the
        // box empty.
        QTest::keyClick(date, Qt::Key_Backspace);
        QCOMPARE(date->text(), QString());
        QTest::keyClicks(date, QStringLiteral("31122001"));
        // Slashes are inserted after the day and the month; once the date is complete, focus moves
        // on to the rate box without an Enter.
        QCOMPARE(date->text(), QStringLiteral("31/12/2001"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QLineEdit>(w, "Text2")));
        QVERIFY(shop->messages.shown.isEmpty());
    }

    void euroInvalidDateOnLeaving()
    {
        auto *w = open<FrmEuro>();
        auto *date = child<QLineEdit>(w, "Text1");
        date->setFocus();
        date->setText(QStringLiteral("31/02/2002"));
        // Return leaves the box, and the date is checked on leaving. 31 February does not exist,
        // so the box is refused.
        QTest::keyClick(date, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Fecha no valida!")});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(date));
        // Focus comes back to the date box with the wrong text selected, ready to be typed over.
        QCOMPARE(date->selectedText(), QStringLiteral("31/02/2002"));
    }

    void euroRateFormattedOnLeaving()
    {
        auto *w = open<FrmEuro>();
        auto *rate = child<QLineEdit>(w, "Text2");
        rate->setFocus();
        rate->setText(QStringLiteral("1234,5"));
        QTest::keyClick(rate, Qt::Key_Return);   // back to the date box
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(child<QLineEdit>(w, "Text1")));
        // On leaving, the rate is shown with a dot between thousands and two decimals, so 1234,5
        // becomes 1.234,50.
        QCOMPARE(rate->text(), QStringLiteral("1.234,50"));
    }

    void euroRecomputesThePrices()
    {
        shop->ctx.Cambio_euro = 166.39;
        // The old rate is set both in the context and in the table, so the window starts from
        // 166.39 whichever source it reads.
        shop->exec(QStringLiteral("update generale set cambio_euro=166.39 where cod_gen=1"));
        // The later checks show 1664 is stored as the peseta price with VAT and 10.00 as the euro
        // price with VAT.
        const int a = shop->addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1664, 10.00);
        const int b = shop->addArticle(QStringLiteral("8002"), QStringLiteral("VINO"), 3328, 20.00);
        shop->exec(QStringLiteral("update magazzino set prezzo_acquisto_e=5, prezzo_vendita_e=8.2 where cod_art=") +
                   Regional::numberText(a));
        auto *w = static_cast<FrmEuro *>(open<FrmEuro>());
        // One row per pause makes the recomputation yield after every article.
        w->setRowsPerPause(1);
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("166,00"));
        child<QPushButton>(w, "Command1")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Operacion terminada con exito!")});
        auto price = [this](const char *col, int code) {
            return shop->value(QStringLiteral("select %1 from magazzino where cod_art=%2").arg(QLatin1String(col)).arg(code)).toDouble();
        };
        QCOMPARE(price("prezzo_vendita_iva_e", a), 10.02);   // 10.00 x 166.39 / 166.00 = 10.0235
        QCOMPARE(price("prezzo_vendita_e", a), 8.22);        // 8.2 x 1.00235 = 8.2193
        // 20.00 x 166.39 / 166.00 = 20.047, rounded to 20.05.
        QCOMPARE(price("prezzo_vendita_iva_e", b), 20.05);
        QCOMPARE(price("prezzo_acquisto_e", a), 5.0);        // purchase prices stay
        QCOMPARE(price("prezzo_vendita_iva", a), 1664.0);    // pesetas stay
        QCOMPARE(general("cambio_euro").toDouble(), 166.0);
        // The new rate reaches the shared context as well as the table.
        QCOMPARE(shop->ctx.Cambio_euro, 166.0);
    }

    void euroSwitches_data()
    {
        QTest::addColumn<bool>("usaTicked");
        QTest::addColumn<bool>("ticketTicked");
        QTest::addColumn<bool>("usaEuro");
        QTest::addColumn<bool>("regEuro");
        QTest::newRow("both off") << false << false << false << false;
        QTest::newRow("ticket only") << false << true << false << true;
        // With "usa" ticked, reg_euro is stored false even though the ticket box is ticked.
        QTest::newRow("euro from now, ticket ticked") << true << true << true << false;
        QTest::newRow("euro from now") << true << false << true << false;
    }
    void euroSwitches()
    {
        QFETCH(bool, usaTicked);
        QFETCH(bool, ticketTicked);
        QFETCH(bool, usaEuro);
        QFETCH(bool, regEuro);
        // Context and table start in the opposite state of the expected result, so every stored
        // value is a real change.
        shop->ctx.Usa_euro = !usaEuro;
        shop->ctx.Euro_in_cassa = !regEuro;
        setGeneral(QStringLiteral("usa_euro=%1, reg_euro=%2").arg(usaEuro ? "false" : "true", regEuro ? "false" : "true"));
        shop->ctx.Data_euro_testo = QStringLiteral("01/01/2002");
        auto *w = open<FrmEuro>();
        auto *check1 = child<QCheckBox>(w, "Check1");
        auto *check2 = child<QCheckBox>(w, "Check2");
        // Tick the second first (it greys out once the first is ticked).
        if (check1->isChecked()) check1->click();
        if (check2->isChecked() != ticketTicked) check2->click();
        if (usaTicked) check1->click();
        // Ticking Check1 disables both the date box and Check2.
        QCOMPARE(child<QLineEdit>(w, "Text1")->isEnabled(), !usaTicked);
        QCOMPARE(check2->isEnabled(), !usaTicked);
        child<QPushButton>(w, "Command1")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("usa_euro").toBool(), usaEuro);
        QCOMPARE(general("reg_euro").toBool(), regEuro);
        QCOMPARE(shop->ctx.Usa_euro, usaEuro);
        QCOMPARE(shop->ctx.Euro_in_cassa, regEuro);
    }

    void euroTypedDateAndRateStored()
    {
        shop->ctx.Data_euro_testo = QStringLiteral("01/01/2002");
        shop->ctx.Cambio_euro = 166.39;
        auto *w = open<FrmEuro>();
        auto *date = child<QLineEdit>(w, "Text1");
        // The date typed without slashes replaced the selected text and moved focus to the rate
        // box by itself.
        QTest::keyClicks(date, QStringLiteral("31122001"));   // the whole text was selected
        auto *rate = child<QLineEdit>(w, "Text2");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(rate));
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("166,386"));
        child<QPushButton>(w, "Command1")->click();
        settle();
        // The typed rate 166,386 is stored rounded to two decimals, and the date and rate both
        // reach the context.
        QCOMPARE(general("cambio_euro").toDouble(), 166.39);
        QCOMPARE(general("data_euro").toDate(), QDate(2001, 12, 31));
        QCOMPARE(shop->ctx.Cambio_euro, 166.39);
        QCOMPARE(shop->ctx.Data_euro_testo, QStringLiteral("31/12/2001"));
    }

    void euroRefusals_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        // Each row names the one message expected and the box that must get focus back.
        QTest::newRow("empty rate") << QStringLiteral("01/01/2002") << QString() << QStringLiteral("Valor Euro no valido!") << QStringLiteral("Text2");
        QTest::newRow("letters") << QStringLiteral("01/01/2002") << QStringLiteral("abc") << QStringLiteral("Valor Euro no valido!") << QStringLiteral("Text2");
        QTest::newRow("negative") << QStringLiteral("01/01/2002") << QStringLiteral("-3") << QStringLiteral("Valor Euro no valido!") << QStringLiteral("Text2");
        QTest::newRow("empty date") << QString() << QStringLiteral("166,39") << QStringLiteral("Fecha no valida!") << QStringLiteral("Text1");
        // A quote inside the date is refused like an empty date.
        QTest::newRow("quote in date") << QStringLiteral("1'/1/2002") << QStringLiteral("166,39") << QStringLiteral("Fecha no valida!") << QStringLiteral("Text1");
    }
    void euroRefusals()
    {
        QFETCH(QString, date);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        shop->ctx.Cambio_euro = 166.39;
        // A price with three decimals would be rounded by any recomputation, so an unchanged
        // 10.004 proves that no pass ran.
        const int a = shop->addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1664, 10.004);
        auto *w = open<FrmEuro>();
        child<QLineEdit>(w, "Text1")->setText(date);
        child<QLineEdit>(w, "Text2")->setText(rate);
        // Messages are cleared just before Ok, so only the refusal counts.
        shop->messages.clear();
        child<QPushButton>(w, "Command1")->click();
        QCOMPARE(shop->messages.texts(), QStringList{message});
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        QVERIFY(!win.isNull());
        // Label3 stays hidden, so the recomputation was never started.
        QVERIFY(child<QLabel>(w, "Label3")->isHidden());
        QCOMPARE(general("data_euro").toDate(), QDate(2002, 1, 1));
        QCOMPARE(general("cambio_euro").toDouble(), 166.39);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino where cod_art=%1").arg(a)).toDouble(), 10.004);
    }

    void euroOldRateZeroChangesNoPrice()
    {
        // An old rate of 0 in the context makes the window store the new rate and report success
        // without touching any price.
        shop->ctx.Cambio_euro = 0;
        const int a = shop->addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1664, 10.004);
        auto *w = open<FrmEuro>();
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("01/01/2002"));
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("166,39"));
        child<QPushButton>(w, "Command1")->click();
        settle();
        QCOMPARE(shop->messages.texts(), QStringList{QStringLiteral("Operacion terminada con exito!")});
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino where cod_art=%1").arg(a)).toDouble(), 10.004);
        QCOMPARE(general("cambio_euro").toDouble(), 166.39);
        QCOMPARE(shop->ctx.Cambio_euro, 166.39);
    }

    void euroUnchangedRateOnlyRounds()
    {
        // The count returned is the number of rows the pass went over; with no articles it is 0.
        QCOMPARE(Ricalcola_euro(shop->db(), 166.39, 166.39), 0);   // no article: nothing to do
        const int a = shop->addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 1664, 10.004);
        // A Null euro price shows that Null values survive the pass unchanged.
        shop->exec(QStringLiteral("update magazzino set prezzo_vendita_e=null where cod_art=%1").arg(a));
        // Even with equal rates the one article is processed and its price is rounded to two
        // decimals, so 10.004 becomes 10.00.
        QCOMPARE(Ricalcola_euro(shop->db(), 166.39, 166.39), 1);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), 10.0);
        QVERIFY(shop->value(QStringLiteral("select prezzo_vendita_e from magazzino")).isNull());   // Null stays Null
        // A rate of 0 on either side changes nothing.
        QCOMPARE(Ricalcola_euro(shop->db(), 166.39, 0), 0);
        QCOMPARE(Ricalcola_euro(shop->db(), 0, 166.39), 0);
        QCOMPARE(shop->value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), 10.0);
    }

    void euroEventsRunBetweenRowsOutsideTransactions()
    {
        shop->ctx.Cambio_euro = 166.39;
        for (int i = 0; i < 6; ++i)
            shop->addArticle(QStringLiteral("80%1").arg(i), QStringLiteral("ART%1").arg(i), 1664, 10.00);
        auto *w = static_cast<FrmEuro *>(open<FrmEuro>());
        // Six articles with two rows per pause give three pauses, which is why at least three
        // ticks are expected.
        w->setRowsPerPause(2);
        // A stand-in for a register tick: it writes while the pass is paused.
        int ticks = 0, ticksInTransaction = 0, progressSeen = -1;
        QTimer tick;
        // A zero interval fires whenever the pass yields to the event loop.
        tick.setInterval(0);
        connect(&tick, &QTimer::timeout, this, [&] {
            // Only ticks during the pass are counted and act; the timer also fires outside it.
            if (!w->busy()) return;
            ++ticks;
            if (shop->db().inTransaction()) ++ticksInTransaction;
            // This write must stay in the table after the pass, so it is not rolled back or
            // overwritten.
            shop->exec(QStringLiteral("update generale set custom='tick' where cod_gen=1"));
            progressSeen = qMax(progressSeen, child<QProgressBar>(w, "ProgressBar1")->value());
            // Closing or cancelling meanwhile is refused: the pass runs to its end.
            w->close();
            child<QPushButton>(w, "Command2")->click();
        });
        tick.start();
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("166,00"));
        // The click returns only after the whole pass, since the pauses process events inside it;
        // the timer is stopped right after.
        child<QPushButton>(w, "Command1")->click();
        tick.stop();
        settle();
        QVERIFY(ticks >= 3);
        QCOMPARE(ticksInTransaction, 0);
        // The progress bar showed at least 2 during a pause, so it advances while the pass runs.
        QVERIFY(progressSeen >= 2);
        // Each of the six prices went from 10.00 to 10.02, because 10.00 x 166.39 / 166.00 =
        // 10.0235.
        QCOMPARE(shop->value(QStringLiteral("select count(*) from magazzino where prezzo_vendita_iva_e=10.02")).toInt(), 6);
        QCOMPARE(general("custom").toString(), QStringLiteral("tick"));
    }

    void euroAnulaChangesNothing()
    {
        shop->ctx.Cambio_euro = 166.39;
        auto *w = open<FrmEuro>();
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("200"));
        // Check1 is ticked before Anula, so both a typed rate and a tick change are discarded.
        child<QCheckBox>(w, "Check1")->click();
        child<QPushButton>(w, "Command2")->click();
        settle();
        QVERIFY(win.isNull());
        QCOMPARE(general("cambio_euro").toDouble(), 166.39);
        // usa_euro keeps the true held by the fresh configuration row, because Anula writes
        // nothing.
        QCOMPARE(general("usa_euro").toBool(), true);
        QVERIFY(shop->messages.shown.isEmpty());
    }

    void euroPicturesMoveToAndFro()
    {
        auto *w = static_cast<FrmEuro *>(open<FrmEuro>());
        auto *timer = w->findChild<QTimer *>(QStringLiteral("Timer1"));
        // The timer runs every 40 ms once the window is open; the test stops it and calls tick()
        // itself.
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 40);
        timer->stop();   // the test steps the pictures itself
        auto *p1 = child<QWidget>(w, "Picture1");
        auto *p2 = child<QWidget>(w, "Picture2");
        // Wherever the first picture is now, it reaches the right end within 87 ticks.
        int n = 0;
        while (p2->isHidden() && n < 100) {
            QVERIFY(!p1->isHidden());
            // The first picture is moving right and the second is hidden until the first reaches
            // the right end.
            w->tick();
            ++n;
        }
        // Each tick moves a picture 50 twips, and 87 ticks cover 4350 twips, at least the 4320 of
        // the whole run, so 87 is the limit from any start.
        QVERIFY(n <= 87);
        QVERIFY(p1->isHidden());
        QCOMPARE(p1->x(), 0);
        // At the change the first picture goes back to 0, hidden, and the second starts at 4320.
        QCOMPARE(p2->x(), uikit::px(4320));
        for (int i = 0; i < 86; ++i) w->tick();
        QVERIFY(p1->isHidden());           // 4320 - 86 x 50 = 20: not there yet
        QCOMPARE(p2->x(), uikit::px(20));
        // The 87th tick brings the second picture to 4320 - 87 x 50 = -30, past the left end, so
        // the pictures swap.
        w->tick();
        QVERIFY(!p1->isHidden());
        QVERIFY(p2->isHidden());
        QCOMPARE(p2->x(), uikit::px(4320));
        QCOMPARE(p1->x(), 0);
        for (int i = 0; i < 10; ++i) w->tick();
        // 10 ticks x 50 twips = 500.
        QCOMPARE(p1->x(), uikit::px(500));
        for (int i = 10; i < 86; ++i) w->tick();
        QVERIFY(p2->isHidden());           // 4300
        w->tick();                         // 4350 >= 4320
        QVERIFY(!p2->isHidden());
    }
};

// QTEST_MAIN builds the application object and runs every private slot, with init before and
// cleanup after each one.
QTEST_MAIN(TstSettingsWindows)
#include "tst_settings_windows.moc"
