// The label window, offscreen: opening, generation, copies, messages, printing.
#include "labels/ui/fr_barcode.h"
#include "support/TestShop.h"
#include "ZbarDecode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::labels;

namespace {

// Finds a child of type T by its object name anywhere below the window, searching nested widgets
// too. A missing or renamed control calls qFatal, which stops the whole test program instead of
// letting a null pointer cause a crash somewhere later.
template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Reads every row of the barcode table in id_bar order and turns each into "id|descrizione", for
// example "1|LECHE   E 1,20". The tests compare the labels the window wrote against this list. An
// empty table gives an empty list.
QStringList rows(test::TestShop &shop)
{
    QStringList out;
    auto rs = shop.db().openRecordset(QStringLiteral("select id_bar, descrizione from barcode order by id_bar"),
                                      dbOpenSnapshot);
    // The recordset is walked until eof, so the list holds exactly the rows that exist when this
    // is called.
    for (; !rs->eof(); rs->moveNext())
        out << rs->field(0).toString() + QLatin1Char('|') + rs->field(1).toString();
    return out;
}

// Opens the window as the main window does: shown and activated (the window system's
// activation runs the window's own activation handling).
void open(fr_barcode &w)
{
    // It has to be shown before activateWindow can take effect, because a hidden widget cannot
    // become the active window.
    w.show();
    w.activateWindow();
    // The window system activates the window asynchronously, and the window's own activation
    // handling runs only then, so the test waits for it. If it never happens, every later check
    // would be meaningless.
    if (!QTest::qWaitForWindowActive(&w))
        qFatal("the window did not become active");
}

} // namespace

// Each slot builds its own TestShop and window, so no database rows, context values or messages
// carry over from one test to the next.
class TestFrBarcode : public QObject {
    Q_OBJECT
private slots:
    // Checks names, captions, fonts and combo contents that exist right after construction. Only
    // the last checks need the window shown.
    void controlsAndCaptions()
    {
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        QCOMPARE(w.objectName(), QStringLiteral("fr_barcode"));
        QCOMPARE(w.windowTitle(), QStringLiteral("Codigo de Barra"));
        QCOMPARE(child<QLabel>(w, "Label1")->text(), QStringLiteral("Numero Codigo de Barra"));
        QCOMPARE(child<QLabel>(w, "Label3")->text(), QStringLiteral("Ult. Desc."));
        QCOMPARE(child<QLabel>(w, "Label2(0)")->text(), QStringLiteral("Copias n°:"));
        QCOMPARE(child<QLabel>(w, "Label2(1)")->text(), QStringLiteral("Font:"));
        QCOMPARE(child<QLabel>(w, "Label2(2)")->text(), QStringLiteral("Dimension:"));
        QCOMPARE(child<QPushButton>(w, "Command2")->text(), QStringLiteral("&Generar Codigo de Barra"));
        QCOMPARE(child<QPushButton>(w, "Command1")->text(), QStringLiteral("&Imprenta"));
        QCOMPARE(child<QPushButton>(w, "cmdExit")->text(), QStringLiteral("S&alida"));
        QCOMPARE(child<QCheckBox>(w, "Check1")->text(), QStringLiteral("Bold"));
        QCOMPARE(child<QCheckBox>(w, "Check2")->text(), QStringLiteral("Cursivo"));
        QCOMPARE(child<QLineEdit>(w, "Text2")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(w, "Text4")->maxLength(), 30);
        QVERIFY(child<QPlainTextEdit>(w, "Text3")->isReadOnly());
        const QFont f = child<QLineEdit>(w, "Text1")->font();
        QCOMPARE(f.family(), QStringLiteral("Courier New"));
        QCOMPARE(f.pointSizeF(), 16.5);
        QVERIFY(f.bold());
        QComboBox *c1 = child<QComboBox>(w, "Combo1");
        QCOMPARE(c1->count(), 2);
        QCOMPARE(c1->itemText(0), QStringLiteral("Arial"));
        QCOMPARE(c1->itemText(1), QStringLiteral("TNRoman"));
        QVERIFY(!c1->isEditable());
        QComboBox *c2 = child<QComboBox>(w, "Combo2");
        QCOMPARE(c2->count(), 3);
        QCOMPARE(c2->itemText(2), QStringLiteral("14"));
        // isVisible is false for every widget of a window that was never shown, so the picture and
        // the hidden Option1 can only be told apart after show.
        w.show();
        QVERIFY(child<QWidget>(w, "Picture1(0)")->isVisible());
        QVERIFY(!child<QRadioButton>(w, "Option1")->isVisible());
        QCOMPARE(w.pos(), QPoint(0, 0));
    }

    // Barcode_etichetta is set before opening, so the first activation takes the number, prepares
    // the picture, generates one label and writes barcode.bmp. With Usa_euro set, the article
    // priced 1.2 appears as "E 1,20" after its description.
    void opensOnTheHandedOverBarcodeAlreadyDrawn()
    {
        test::TestShop shop;
        shop.ctx.Usa_euro = true;
        shop.addArticle(QStringLiteral("8001234567"), QStringLiteral("LECHE"), 200, 1.2);
        shop.ctx.Barcode_etichetta = QStringLiteral("8001234567");
        fr_barcode w(shop.ctx);
        open(w);

        // A handed-over number that is long enough raises no message during activation.
        QVERIFY(shop.messages.shown.isEmpty());
        QCOMPARE(shop.ctx.Messaggio_guida,
                 QStringLiteral("Aqui tu puedes introducir y imprentar el codigo de barra para los articulos."));
        QCOMPARE(child<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("TNRoman"));
        QCOMPARE(child<QComboBox>(w, "Combo2")->currentText(), QStringLiteral("10"));
        QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QStringLiteral("8001234567"));
        QVERIFY(child<QRadioButton>(w, "Option1")->isChecked());
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text1"));
        // The picture was prepared: 56 pixels inside, font size 8.
        QCOMPARE(w.picture().innerHeight(), 56);
        QCOMPARE(w.picture().font.pointSizeF(), 8.0);
        QCOMPARE(child<QPlainTextEdit>(w, "Text3")->toPlainText(), QStringLiteral("LECHE   E 1,20"));
        // One copy, the default in Text2, gives exactly one row with id 1.
        QCOMPARE(rows(shop), QStringList{QStringLiteral("1|LECHE   E 1,20")});

        // The bitmap file holds the drawing, and reads back as the handed-over number.
        const QString bmp = shop.ctx.path(QStringLiteral("barcode.bmp"));
        QVERIFY(QFileInfo::exists(bmp));
        const QImage saved(bmp);
        // The saved bitmap has the size of the picture drawn in the window.
        QCOMPARE(saved.size(), w.picture().picture().size());
        // Decoding runs only when zbarimg exists. Without it, only the file's existence and size
        // are checked.
        if (test::haveZbar()) {
            const auto decoded = test::zbarDecode(saved);
            QVERIFY(decoded.has_value());
            QCOMPARE(*decoded, QStringLiteral("8001234567"));
        }
    }

    // Without a handed-over number, activation still prepares the picture, but it neither
    // generates anything nor touches the table. The earlier row stays, and no bitmap file is
    // written.
    void openedWithNothingHandedOverShowsNoMessage()
    {
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into barcode (id_bar, descrizione) values (1, 'previous')"));
        fr_barcode w(shop.ctx);
        open(w);
        QVERIFY(shop.messages.shown.isEmpty());
        QCOMPARE(w.picture().innerHeight(), 56);
        // Nothing generated: the last labels stay for printing.
        QCOMPARE(rows(shop), QStringList{QStringLiteral("1|previous")});
        QVERIFY(!QFileInfo::exists(shop.ctx.path(QStringLiteral("barcode.bmp"))));
    }

    // activate() is called directly to imitate a second activation. The outer height stays the
    // same, which shows the picture is not prepared again. Combo1 goes back to TNRoman and the
    // guide message is set again, so those steps repeat on each activation. The number is taken
    // from the context once more.
    void laterActivationsTakeTheHandedOverBarcodeWithoutPreparingAgain()
    {
        test::TestShop shop;
        shop.ctx.Barcode_etichetta = QStringLiteral("1111");
        fr_barcode w(shop.ctx);
        open(w);
        const int height = w.picture().outerHeight();
        shop.ctx.Messaggio_guida.clear();
        shop.ctx.Barcode_etichetta = QStringLiteral("2222");
        child<QComboBox>(w, "Combo1")->setCurrentText(QStringLiteral("Arial"));
        w.activate();
        QCOMPARE(w.picture().outerHeight(), height);
        QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QStringLiteral("2222"));
        QCOMPARE(child<QComboBox>(w, "Combo1")->currentText(), QStringLiteral("TNRoman"));
        QVERIFY(!shop.ctx.Messaggio_guida.isEmpty());
        // "2222" matches no article and there is no extra text, so the single row carries an empty
        // description.
        QCOMPARE(rows(shop), QStringList{QStringLiteral("1|")});
    }

    void shortNumberIsRefused_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("empty") << "";
        QTest::newRow("three") << "123";
    }
    // Both the empty number and "123" are shorter than four characters, so Generar shows the
    // message, puts the focus back on Text1 and leaves the earlier row in place.
    void shortNumberIsRefused()
    {
        QFETCH(QString, number);
        test::TestShop shop;
        shop.exec(QStringLiteral("insert into barcode (id_bar, descrizione) values (1, 'previous')"));
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text1 = child<QLineEdit>(w, "Text1");
        text1->setText(number);
        // The focus is moved away from Text1 first, so the later focus check proves the window
        // moved it back rather than it simply staying there.
        child<QLineEdit>(w, "Text4")->setFocus();
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Introducir codigo de almenos 4 numeros")});
        QCOMPARE(QApplication::focusWidget(), text1);
        QCOMPARE(rows(shop), QStringList{QStringLiteral("1|previous")});
    }

    // Return in Text1 moves to Text4, Return in Text4 moves to Text2, and Return in Text2
    // generates. The label joins the article description, the extra text "curado" and the prices.
    // Three copies give three identical rows with ids 1 to 3.
    void enterMovesAlongAndGenerates()
    {
        test::TestShop shop;
        // With Usa_euro false, the article's price 1500 is written as "£ 1.500" and the 9.02 as "E
        // 9,02" on a second line.
        shop.ctx.Usa_euro = false;
        shop.addArticle(QStringLiteral("ab12"), QStringLiteral("QUESO"), 1500, 9.02);
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text1 = child<QLineEdit>(w, "Text1");
        QTest::keyClicks(text1, QStringLiteral("ab12"));
        QTest::keyClick(text1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text4"));
        QTest::keyClicks(child<QLineEdit>(w, "Text4"), QStringLiteral("curado"));
        QTest::keyClick(child<QLineEdit>(w, "Text4"), Qt::Key_Return);
        QLineEdit *text2 = child<QLineEdit>(w, "Text2");
        QCOMPARE(QApplication::focusWidget(), text2);
        text2->setText(QStringLiteral("3"));
        QTest::keyClick(text2, Qt::Key_Return);

        const QString label = QStringLiteral("QUESO curado  \u00a3 1.500\r\n  E 9,02");
        QCOMPARE(w.labelText(), label);
        // labelText keeps the "\r\n" line break, while the test expects Text3 to show the same
        // text with a bare "\n".
        QCOMPARE(child<QPlainTextEdit>(w, "Text3")->toPlainText(), QStringLiteral("QUESO curado  \u00a3 1.500\n  E 9,02"));
        QCOMPARE(rows(shop), (QStringList{"1|" + label, "2|" + label, "3|" + label}));
        QVERIFY(shop.messages.shown.isEmpty());
        if (test::haveZbar()) {
            // Typed in small letters, drawn in capitals.
            const auto decoded = test::zbarDecode(QImage(shop.ctx.path(QStringLiteral("barcode.bmp"))));
            QVERIFY(decoded.has_value());
            QCOMPARE(*decoded, QStringLiteral("AB12"));
        }
    }

    // Generates three times in the same window and, after each click, reloads barcode.bmp. This
    // proves each generation overwrites the file rather than keeping the first one.
    void everyGenerationRewritesTheBitmap()
    {
        if (!test::haveZbar())
            QSKIP("zbarimg is not installed");
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        const QString bmp = shop.ctx.path(QStringLiteral("barcode.bmp"));
        // The numbers cover letters only, the signs "-", "." and "$", and a "#", which the drawing
        // leaves out.
        for (const QString number : {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("7-7.7"), QStringLiteral("1#2$3")}) {
            child<QLineEdit>(w, "Text1")->setText(number);
            QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
            const QImage saved(bmp);
            // The picture is converted to the format the loaded bitmap came back in, so the
            // comparison is about pixels and not pixel formats.
            QCOMPARE(saved, w.picture().picture().convertToFormat(saved.format()));
            const auto decoded = test::zbarDecode(saved);
            QVERIFY(decoded.has_value());
            QCOMPARE(*decoded, QString(number).remove(QLatin1Char('#')));
        }
    }

    // "9990001" matches no article, so the label is only the extra text with its leading and
    // trailing spaces trimmed. Two copies give two rows.
    void barcodeNoArticleHasGivesTheExtraTextAlone()
    {
        test::TestShop shop;
        shop.addArticle(QStringLiteral("5000"), QStringLiteral("OTRO"), 1, 1);
        fr_barcode w(shop.ctx);
        open(w);
        child<QLineEdit>(w, "Text1")->setText(QStringLiteral("9990001"));
        child<QLineEdit>(w, "Text4")->setText(QStringLiteral("  l'oferta del dia  "));
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("2"));
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        QCOMPARE(rows(shop), (QStringList{"1|l'oferta del dia", "2|l'oferta del dia"}));
        QCOMPARE(child<QPlainTextEdit>(w, "Text3")->toPlainText(), QStringLiteral("l'oferta del dia"));
        QVERIFY(shop.messages.shown.isEmpty());
        // A new generation replaces the rows.
        child<QLineEdit>(w, "Text2")->setText(QStringLiteral("1"));
        // Generating again with one copy leaves a single row, so the earlier two rows are
        // replaced, not added to.
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        QCOMPARE(rows(shop), (QStringList{"1|l'oferta del dia"}));
    }

    void nonNumericCopiesAreReported_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("messages");
        QTest::newRow("letter") << "x" << 1;
        QTest::newRow("digits") << "12" << 0;
        QTest::newRow("decimal comma") << "2,5" << 0;
    }
    // The copies field is checked as it is typed. "x" gives one "Introducir numeros" message and
    // leaves the whole field selected. "12" and "2,5" raise nothing, so a decimal comma counts as
    // numeric.
    void nonNumericCopiesAreReported()
    {
        QFETCH(QString, typed);
        QFETCH(int, messages);
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text2 = child<QLineEdit>(w, "Text2");
        text2->setFocus();
        // Selecting all first makes the typed characters replace the initial "1".
        text2->selectAll();
        QTest::keyClicks(text2, typed);
        QCOMPARE(shop.messages.shown.size(), messages);
        if (messages) {
            QCOMPARE(shop.messages.texts().first(), QStringLiteral("Introducir numeros"));
            QCOMPARE(text2->selectedText(), text2->text());
        }
    }

    // Deleting the only character leaves Text2 empty, and an empty field counts as non-numeric,
    // giving one message.
    void emptiedCopiesCountIsNonNumeric()
    {
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text2 = child<QLineEdit>(w, "Text2");
        text2->setFocus();
        // The cursor goes to the end without selecting, so one Backspace removes the "1".
        text2->end(false);
        QTest::keyClick(text2, Qt::Key_Backspace);
        QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Introducir numeros")});
    }

    void clickInCopiesSelectsItsText()
    {
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text2 = child<QLineEdit>(w, "Text2");
        text2->setText(QStringLiteral("25"));
        // The click lands near the left edge, inside the field. QTRY_COMPARE waits because the
        // selection is expected only after the click's events have been processed.
        QTest::mouseClick(text2, Qt::LeftButton, {}, QPoint(2, text2->height() / 2));
        QTRY_COMPARE(text2->selectedText(), QStringLiteral("25"));
    }

    // -1 leaves a combo as activation set it (TNRoman, size 10). Combo2's indexes 0, 1 and 2 are
    // sizes 10, 12 and 14. In the detail string, italic comes before bold: "italic 12" gives "Y;N"
    // and "arial 14 bold" gives "N;Y".
    void printsTheLabelReport_data()
    {
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("detail");
        QTest::newRow("as opened") << -1 << -1 << false << false << "DETAIL;TNRoman;10;N;N;N;N";
        QTest::newRow("arial 14 bold") << 0 << 2 << true << false << "DETAIL;Arial;14;N;Y;N;N";
        QTest::newRow("italic 12") << 1 << 1 << false << true << "DETAIL;TNRoman;12;Y;N;N;N";
        QTest::newRow("both") << 0 << 0 << true << true << "DETAIL;Arial;10;Y;Y;N;N";
    }
    void printsTheLabelReport()
    {
        QFETCH(int, font);
        QFETCH(int, size);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(QString, detail);
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        if (font >= 0)
            child<QComboBox>(w, "Combo1")->setCurrentIndex(font);
        if (size >= 0)
            child<QComboBox>(w, "Combo2")->setCurrentIndex(size);
        child<QCheckBox>(w, "Check1")->setChecked(bold);
        child<QCheckBox>(w, "Check2")->setChecked(italic);
        // One click on Imprenta sends one job to destination 1 with barcode.rpt, an empty
        // selection formula, and the font settings in detailFont.
        QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCOMPARE(shop.printing.jobs.size(), 1);
        const PrintJob job = shop.printing.jobs.first();
        QCOMPARE(job.destination, 1);
        QCOMPARE(job.reportFile, shop.ctx.path(QStringLiteral("barcode.rpt")));
        QCOMPARE(job.selectionFormula, QString());
        QCOMPARE(job.detailFont, detail);
    }

    // With the print service reporting failure, one job is still recorded, no message appears and
    // the window stays open.
    void printingFailureLeavesTheWindowRunning()
    {
        test::TestShop shop;
        shop.printing.result = false;
        fr_barcode w(shop.ctx);
        open(w);
        QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
        QCOMPARE(shop.printing.jobs.size(), 1);
        QVERIFY(shop.messages.shown.isEmpty());
        QVERIFY(w.isVisible());
    }

    // The window width is the larger of twice the left offset plus the width, taken for Text1 and
    // for the picture. This gives the wider control the same margin on both sides.
    void widthFollowsTextAndPicture()
    {
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        QLineEdit *text1 = child<QLineEdit>(w, "Text1");
        QWidget *pic = child<QWidget>(w, "Picture1(0)");
        auto rule = [&] { return qMax(2 * text1->x() + text1->width(), 2 * pic->x() + pic->width()); };
        text1->setText(QStringLiteral("1234"));
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        QCOMPARE(w.width(), rule());
        // For "1234", the text box is wider than the picture and sets the width.
        QCOMPARE(w.width(), 2 * text1->x() + text1->width());   // a short barcode: the text box rules
        // A long barcode makes the picture the wider one; the window follows it.
        text1->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
        // The picture widget takes the drawn picture's outer width, so a 36-character code grows
        // past Text1 and the window follows it.
        QCOMPARE(pic->width(), w.picture().outerWidth());
        QVERIFY(pic->width() > text1->width());
        QCOMPARE(w.width(), 2 * pic->x() + pic->width());
        // A change of the number applies the rule again.
        text1->setText(QStringLiteral("9"));
        // Only the number changes here, with no generation, yet the rule is applied again.
        QCOMPARE(w.width(), rule());
    }

    // Inside an MDI area, making the sub-window active runs the same activation handling as a
    // top-level window. Switching to another sub-window and back runs it again. The main window
    // returning to the front after another top-level window does not run it.
    void activatedAsAChildOfTheMainWindow()
    {
        test::TestShop shop;
        shop.ctx.Barcode_etichetta = QStringLiteral("4711");
        QMainWindow main;
        auto *area = new QMdiArea;
        main.setCentralWidget(area);
        main.show();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        auto *other = area->addSubWindow(new QWidget);
        auto *w = new fr_barcode(shop.ctx);
        QMdiSubWindow *sub = area->addSubWindow(w);
        sub->show();
        QTRY_COMPARE(shop.ctx.Messaggio_guida,
                     QStringLiteral("Aqui tu puedes introducir y imprentar el codigo de barra para los articulos."));
        // Like the top-level case, activation generated one row with an empty description for
        // "4711".
        QCOMPARE(rows(shop), QStringList{QStringLiteral("1|")});
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(*w, "Text1"));
        QCOMPARE(sub->windowTitle(), QStringLiteral("Codigo de Barra"));
        // Its fixed frame is the main window's work (checked with the other windows there).
        QCOMPARE(w->frameKind(), uikit::ChildWindow::Frame::Fixed);
        // Brought forward again: activated again.
        other->show();
        area->setActiveSubWindow(other);
        shop.ctx.Messaggio_guida.clear();
        shop.ctx.Barcode_etichetta = QStringLiteral("0815");
        area->setActiveSubWindow(sub);
        QTRY_COMPARE(child<QLineEdit>(*w, "Text1")->text(), QStringLiteral("0815"));
        QVERIFY(!shop.ctx.Messaggio_guida.isEmpty());
        // The main window coming back to the front (after a message box or another program)
        // is no activation of the label window: what the user typed stays.
        child<QLineEdit>(*w, "Text1")->setText(QStringLiteral("12345678"));
        QWidget away;
        away.show();
        away.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&away));
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        // This brief wait lets any late activation handling run before the test checks that the
        // typed text survived.
        QTest::qWait(50);
        QCOMPARE(child<QLineEdit>(*w, "Text1")->text(), QStringLiteral("12345678"));
        // The sub-window follows the width rule.
        child<QLineEdit>(*w, "Text1")->setText(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
        w->generate();
        // QTRY_VERIFY waits until the sub-window's contents have grown to hold the widened window.
        QTRY_VERIFY(sub->contentsRect().width() >= w->width());
        QCOMPARE(w->geometry().width(), w->width());
        QVERIFY(w->width() > 400);
        // S&alida closes the sub-window too.
        QPointer<QMdiSubWindow> frame(sub);
        QTest::mouseClick(child<QPushButton>(*w, "cmdExit"), Qt::LeftButton);
        QTRY_VERIFY(!frame || !frame->isVisible());
    }

    // A click on Salida hides a top-level window.
    void exitCloses()
    {
        test::TestShop shop;
        fr_barcode w(shop.ctx);
        open(w);
        QTest::mouseClick(child<QPushButton>(w, "cmdExit"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

// Builds the application object that the widget tests need and runs every private slot. The moc
// file is included because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestFrBarcode)
#include "test_fr_barcode.moc"
