// The document entry window: kinds, proposed numbers, boxes and their keys, customers,
// article lines, and "&Ok" / closing.
#include "Fixture.h"
#include "documents/ui/FatMan.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <functional>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

namespace {

// Owns a test shop and a document window that is shown and made active, and finds the window's
// child widgets by their object names. The window is held through a QPointer because it can delete
// itself, for example after a posting. The pointer then becomes null, and the destructor's delete
// does nothing.
struct Window {
    DocumentShop s;
    QPointer<FatMan> w;

    // `setup` fills the shop before the window opens its article snapshot.
    explicit Window(const std::function<void(DocumentShop &)> &setup = {})
    {
        // Setup runs before FatMan is created, because the window reads its articles when it
        // opens. Articles added afterwards are not seen.
        if (setup)
            setup(s);
        w = new FatMan(s.ctx());
        w->show();
        w->activateWindow();
        // Only a warning, so the test goes on; focus checks later in the test may then fail.
        if (!QTest::qWaitForWindowActive(w))
            qWarning("the window did not become active");
        // Called by hand because no main window is present to call it.
        w->activated();   // as the main window does when the child becomes active
    }
    ~Window() { delete w.data(); }
    QLineEdit *e(const QString &name) const { return w->findChild<QLineEdit *>(name); }
    // Transport boxes are named Text8(0) to Text8(10).
    QLineEdit *t8(int i) const { return e(QStringLiteral("Text8(%1)").arg(i)); }
    QComboBox *combo() const { return w->findChild<QComboBox *>(QStringLiteral("Combo1")); }
    QListWidget *list() const { return w->findChild<QListWidget *>(QStringLiteral("List1")); }
    QString label(const char *name) const { return w->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QWidget *focus() const { return QApplication::focusWidget(); }
    // The test shop collects messages instead of showing them, so tests compare the texts in
    // order.
    QStringList messages() const { return s.shop.messages.texts(); }
    void type(QLineEdit *box, const QString &text)
    {
        box->setFocus();
        // Selecting first makes the typed text replace what the box held.
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    void enter(QWidget *box) { QTest::keyClick(box, Qt::Key_Return); }
};

} // namespace

// Drives the document entry window through key presses, clicks and direct calls. Each test checks
// its boxes, focus, messages, the rows written to the shop database and the print jobs recorded.
class TstFatMan : public QObject {
    Q_OBJECT
private slots:
    void loadsAsTicketInvoice();
    void kinds_data();
    void kinds();
    void switchingFromDeliveryNoteToDirectInvoice();
    void carrierName();
    void dateTyping_data();
    void dateTyping();
    void hourTyping();
    void registerLetter_data();
    void registerLetter();
    void ticketNumberMustBeNumeric();
    void quantityBox();
    void lineOfTwoShirts();
    void articleByNameAndBarcode();
    void lineErrors_data();
    void lineErrors();
    void removeLine();
    void customerByName();
    void customerByCode_data();
    void customerByCode();
    void unknownNameOpensTheCustomerWindow();
    void postingClosesTheWindow();
    void refusedPostingKeepsTheWindow();
    void ticketInvoiceThroughTheWindow();
    void numberTakenByAnotherPcMeanwhile();
    void closingWithoutPostingForgetsTheHandOver();
    void comingBackResetsTheRegister();
    void enterOrderOfTransportFields();
    void articlesAsTheyWereWhenTheWindowOpened();
};

void TstFatMan::loadsAsTicketInvoice()
{
    Window x;
    // The invoice is inserted after the window has opened, and Text4 still shows 1, the number
    // proposed at opening.
    x.s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat) values (250, #12/30/2025#)"));
    QCOMPARE(x.w->objectName(), QStringLiteral("fat_man"));
    QCOMPARE(x.w->windowTitle(), QStringLiteral("Factura da ticket"));
    QVERIFY(x.w->findChild<QRadioButton *>(QStringLiteral("Option4"))->isChecked());
    QCOMPARE(x.w->findChild<QRadioButton *>(QStringLiteral("Option4"))->text(), QStringLiteral("Factura da Ticket"));
    QCOMPARE(x.w->findChild<QRadioButton *>(QStringLiteral("Option3"))->text(), QStringLiteral("Factura con  Ddt"));
    QCOMPARE(x.w->findChild<QRadioButton *>(QStringLiteral("Option2"))->toolTip(), QStringLiteral("Selecionar para estampar DDT"));
    QCOMPARE(x.e(QStringLiteral("Text4"))->text(), QStringLiteral("1"));
    QVERIFY(x.e(QStringLiteral("Text4"))->isReadOnly());
    QCOMPARE(x.label("Label4"), QStringLiteral("N° Factura:"));
    QCOMPARE(x.label("Label6(0)"), QStringLiteral("N° Ticket:"));
    QCOMPARE(x.e(QStringLiteral("Text5"))->text(), QStringLiteral("13/12/2026"));
    QCOMPARE(x.t8(6)->text(), QStringLiteral("13/12/2026"));
    // The hour box starts at 10.00 and the transport date at the shop's today.
    QCOMPARE(x.t8(5)->text(), QStringLiteral("10.00"));
    QCOMPARE(x.e(QStringLiteral("Text2"))->text(), QStringLiteral("1"));
    QCOMPARE(x.e(QStringLiteral("Text10"))->text(), QStringLiteral("A"));
    // For a ticket invoice, the first thing to type is the register letter.
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text10")));
    // A ticket invoice takes its lines and transport from the ticket, so every transport box, the
    // combo and the list are disabled.
    for (int i = 0; i <= 10; ++i)
        QVERIFY(!x.t8(i)->isEnabled());
    QCOMPARE(x.combo()->currentText(), QStringLiteral("Cesionario"));
    QVERIFY(!x.combo()->isEnabled());
    QVERIFY(!x.list()->isEnabled());
    // A fixed-width font, so the columns of the line texts built by documentLineText line up.
    QCOMPARE(x.list()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(x.s.ctx().Messaggio_guida, QStringLiteral("Aqui tu puedes introducir y imprentar una nueva factura o DDT."));
    // The article snapshot already exists when the window opens.
    QVERIFY(x.w->articles());
}

void TstFatMan::kinds_data()
{
    // The proposed number is one above the highest existing document of that kind: invoice 3 gives
    // 4, note 5 gives 6. register_, source, customer and typed tell which boxes each kind enables,
    // and focus is where the cursor lands.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("label4");
    QTest::addColumn<QString>("label6");
    QTest::addColumn<bool>("register_");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("customer");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("focus");
    QTest::newRow("ticket invoice") << "Option4" << "Factura da ticket" << "4" << "N° Factura:" << "N° Ticket:" << true << true << true << false << "Text10";
    QTest::newRow("note invoice") << "Option3" << "Factura con D.d.t." << "4" << "N° Factura:" << "N° D.d.t.:" << false << true << false << false << "Text9";
    QTest::newRow("delivery note") << "Option2" << "D.d.t." << "6" << "N° DDT:" << "" << false << false << true << true << "Text5";
    QTest::newRow("direct invoice") << "Option1" << "Factura sin D.d.t." << "4" << "N° Factura:" << "" << false << false << true << true << "Text5";
}

void TstFatMan::kinds()
{
    QFETCH(QString, option);
    QFETCH(QString, caption);
    QFETCH(QString, number);
    QFETCH(QString, label4);
    QFETCH(QString, label6);
    QFETCH(bool, register_);
    QFETCH(bool, source);
    QFETCH(bool, customer);
    QFETCH(bool, typed);
    QFETCH(QString, focus);
    Window x;
    x.s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat) values (3, #02/01/2026#)"));
    x.s.shop.exec(QStringLiteral("insert into new_ddt (cod_ddt, data_ddt) values (5, #03/01/2026#)"));
    // Start from another kind so that the click changes something.
    x.w->chooseKind(option == QLatin1String("Option2") ? DocumentKind::DirectInvoice : DocumentKind::DeliveryNote);
    // The kind before the click was set by chooseKind to something different, so the click really
    // switches.
    QTest::mouseClick(x.w->findChild<QRadioButton *>(option), Qt::LeftButton);
    QCOMPARE(x.w->windowTitle(), caption);
    QCOMPARE(x.e(QStringLiteral("Text4"))->text(), number);
    QCOMPARE(x.label("Label4"), label4);
    QCOMPARE(x.label("Label6(0)"), label6);
    QCOMPARE(x.e(QStringLiteral("Text10"))->isEnabled(), register_);
    QCOMPARE(x.e(QStringLiteral("Text10"))->text(), register_ ? QStringLiteral("A") : QString());
    QCOMPARE(x.e(QStringLiteral("Text9"))->isEnabled(), source);
    QCOMPARE(x.e(QStringLiteral("Text6"))->isEnabled(), customer);
    QCOMPARE(x.e(QStringLiteral("Text7"))->isEnabled(), customer);
    for (int i = 0; i <= 10; ++i)
        QCOMPARE(x.t8(i)->isEnabled(), typed && i != 9);
    QCOMPARE(x.combo()->isEnabled(), typed);
    QCOMPARE(x.combo()->currentText(), QStringLiteral("Cesionario"));
    for (const char *name : {"Text1", "Text2", "Text3"})
        QCOMPARE(x.e(QString::fromLatin1(name))->isEnabled(), typed);
    QCOMPARE(x.list()->isEnabled(), typed);
    QCOMPARE(x.w->findChild<QPushButton *>(QStringLiteral("Command1"))->isEnabled(), typed);
    // The date box is enabled for every kind.
    QCOMPARE(x.e(QStringLiteral("Text5"))->isEnabled(), true);
    QCOMPARE(x.focus()->objectName(), focus);
    // Disabled fields are grey (the button face), enabled ones show the window background.
    QCOMPARE(x.e(QStringLiteral("Text9"))->palette().color(QPalette::Base),
             source ? QApplication::palette().color(QPalette::Base) : QApplication::palette().color(QPalette::Button));
}

void TstFatMan::switchingFromDeliveryNoteToDirectInvoice()
{
    // The setup adds delivery note 5, so the proposed note number is 6, and an article with
    // barcode 8001 for the line.
    Window y([](DocumentShop &s) {
        s.shop.exec(QStringLiteral("insert into new_ddt (cod_ddt, data_ddt) values (5, #03/01/2026#)"));
        s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    });
    QTest::mouseClick(y.w->findChild<QRadioButton *>(QStringLiteral("Option2")), Qt::LeftButton);
    QCOMPARE(y.e(QStringLiteral("Text4"))->text(), QStringLiteral("6"));
    y.e(QStringLiteral("Text6"))->setText(QStringLiteral("ROSSI MARIO"));
    y.e(QStringLiteral("Text7"))->setText(QStringLiteral("1"));
    y.t8(4)->setText(QStringLiteral("SEVILLA"));
    // setCurrentIndex emits no activated signal, so transportChosen is called by hand to enable
    // the carrier name box.
    y.combo()->setCurrentIndex(2);
    y.w->transportChosen();
    QVERIFY(y.t8(9)->isEnabled());
    y.t8(9)->setText(QStringLiteral("TRANSPORTES PEREZ"));
    y.e(QStringLiteral("Text1"))->setText(QStringLiteral("8001"));
    y.w->addLine();
    QCOMPARE(y.list()->count(), 1);

    // Switching kinds clears the lines, the carrier choice and the carrier name, and proposes the
    // invoice number. The customer and the other transport boxes keep what was typed.
    QTest::mouseClick(y.w->findChild<QRadioButton *>(QStringLiteral("Option1")), Qt::LeftButton);
    QCOMPARE(y.list()->count(), 0);
    QCOMPARE(y.e(QStringLiteral("Text4"))->text(), QStringLiteral("1"));
    QCOMPARE(y.combo()->currentText(), QStringLiteral("Cesionario"));
    QCOMPARE(y.t8(9)->text(), QString());
    QVERIFY(!y.t8(9)->isEnabled());
    QCOMPARE(y.e(QStringLiteral("Text6"))->text(), QStringLiteral("ROSSI MARIO"));
    QCOMPARE(y.e(QStringLiteral("Text7"))->text(), QStringLiteral("1"));
    QCOMPARE(y.t8(4)->text(), QStringLiteral("SEVILLA"));
}

void TstFatMan::carrierName()
{
    Window x;
    x.w->chooseKind(DocumentKind::DeliveryNote);
    x.combo()->setCurrentIndex(x.combo()->findText(QStringLiteral("Transportador")));
    // activated is emitted by hand because setCurrentIndex does not emit it.
    emit x.combo()->activated(x.combo()->currentIndex());
    QVERIFY(x.t8(9)->isEnabled());
    x.t8(9)->setText(QStringLiteral("PEREZ"));
    x.combo()->setCurrentIndex(x.combo()->findText(QStringLiteral("Ceder")));
    emit x.combo()->activated(x.combo()->currentIndex());
    // Leaving Transportador disables the carrier name box and clears it.
    QVERIFY(!x.t8(9)->isEnabled());
    QCOMPARE(x.t8(9)->text(), QString());
}

void TstFatMan::dateTyping_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<int>("backspaces");
    QTest::addColumn<QString>("expected");
    // The same rules hold for the document date and the transport date. A slash is added after the
    // day and after the month. A backspace just after a slash removes the slash and the two digits
    // before it; otherwise it removes one digit. For example, "1203" shows "12/03/", and one
    // backspace leaves "12/".
    for (const char *box : {"Text5", "Text8(6)"}) {
        QTest::addRow("%s full date", box) << box << "12031999" << 0 << "12/03/1999";
        QTest::addRow("%s after the second slash", box) << box << "1203" << 1 << "12/";
        QTest::addRow("%s after the first slash", box) << box << "12" << 1 << "";
        QTest::addRow("%s twice after the second slash", box) << box << "1203" << 2 << "";
        QTest::addRow("%s a month digit", box) << box << "120" << 1 << "12/";
        QTest::addRow("%s a year digit", box) << box << "120319" << 1 << "12/03/1";
        QTest::addRow("%s last digit", box) << box << "12031999" << 1 << "12/03/199";
    }
}

void TstFatMan::dateTyping()
{
    QFETCH(QString, box);
    QFETCH(QString, digits);
    QFETCH(int, backspaces);
    QFETCH(QString, expected);
    Window x;
    // A direct invoice enables the transport date box as well as the document date.
    x.w->chooseKind(DocumentKind::DirectInvoice);
    QLineEdit *e = x.e(box);
    e->setFocus();
    e->clear();
    QTest::keyClicks(e, digits);
    for (int i = 0; i < backspaces; ++i) {
        e->selectAll();   // a selection does not change what a backspace removes
        QTest::keyClick(e, Qt::Key_Backspace);
    }
    QCOMPARE(e->text(), expected);
    // Backspacing is not an error, so no message may appear.
    QVERIFY(x.messages().isEmpty());
}

void TstFatMan::hourTyping()
{
    Window x;
    x.w->chooseKind(DocumentKind::DeliveryNote);
    QLineEdit *hour = x.t8(5);
    hour->setFocus();
    hour->clear();
    // A dot follows the two hour digits at once, and one backspace just after it clears both
    // digits and the dot.
    QTest::keyClicks(hour, QStringLiteral("09"));
    QCOMPARE(hour->text(), QStringLiteral("09."));
    QTest::keyClick(hour, Qt::Key_Backspace);
    QCOMPARE(hour->text(), QString());
    // Four digits give a complete hour, and the focus moves on to the transport date box.
    QTest::keyClicks(hour, QStringLiteral("0930"));
    QCOMPARE(hour->text(), QStringLiteral("09.30"));
    QCOMPARE(x.focus(), x.t8(6));
    // Other transport boxes: a backspace removes the last character wherever the caret is.
    QLineEdit *place = x.t8(4);
    // The caret is put at position 2, yet the backspace still removes the last letter.
    place->setFocus();
    place->setText(QStringLiteral("SEVILLA"));
    place->setCursorPosition(2);
    QTest::keyClick(place, Qt::Key_Backspace);
    QCOMPARE(place->text(), QStringLiteral("SEVILL"));
}

void TstFatMan::registerLetter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The letter is raised to upper case. Only A and B are accepted; either one moves the focus on
    // to the ticket number.
    QTest::newRow("b") << "b" << "B" << "" << "Text9";
    QTest::newRow("A") << "A" << "A" << "" << "Text9";
    // Any other letter is kept but reported, and the focus stays in the box.
    QTest::newRow("c") << "c" << "C" << "Caja no valida!" << "Text10";
}

void TstFatMan::registerLetter()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Window x;
    QLineEdit *reg = x.e(QStringLiteral("Text10"));
    reg->setFocus();
    reg->selectAll();
    QTest::keyClicks(reg, typed);
    QCOMPARE(reg->text(), expected);
    QCOMPARE(x.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(x.focus()->objectName(), focus);
    // The refused letter is left selected, so the next key typed replaces it.
    if (!message.isEmpty())
        QCOMPARE(reg->selectedText(), expected);
}

void TstFatMan::ticketNumberMustBeNumeric()
{
    Window x;
    QLineEdit *t9 = x.e(QStringLiteral("Text9"));
    // Letters are refused when Enter is pressed. The text stays selected and the focus stays in
    // the box.
    x.type(t9, QStringLiteral("12a"));
    x.enter(t9);
    QCOMPARE(x.messages(), QStringList{QStringLiteral("introducir numeros")});
    QCOMPARE(t9->selectedText(), QStringLiteral("12a"));
    // Moving the focus away checks again, so a second message comes and the focus is taken back.
    x.e(QStringLiteral("Text5"))->setFocus();   // leaving it is refused too
    QCOMPARE(x.messages().size(), 2);
    QCOMPARE(x.focus(), t9);
    // Once the number is valid, Enter moves to the date box and no further message comes.
    x.type(t9, QStringLiteral("12"));
    x.enter(t9);
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text5")));
    QCOMPARE(x.messages().size(), 2);
}

void TstFatMan::quantityBox()
{
    Window x;
    x.w->chooseKind(DocumentKind::DirectInvoice);
    QLineEdit *q = x.e(QStringLiteral("Text2"));
    q->setFocus();
    q->selectAll();
    // Emptying the quantity reports at once that a number is needed.
    QTest::keyClick(q, Qt::Key_Delete);
    QCOMPARE(x.messages(), QStringList{QStringLiteral("introducir numeros")});
    x.e(QStringLiteral("Text1"))->setFocus();
    // Leaving an empty quantity gives a second, different message and puts the focus back in the
    // quantity box.
    QCOMPARE(x.messages().last(), QStringLiteral("introducir cantidad"));
    QCOMPARE(x.focus(), q);
    QTest::keyClicks(q, QStringLiteral("3"));
    x.enter(q);
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text1")));
    QCOMPARE(x.messages().size(), 2);
    // At most four characters can be typed as a quantity.
    QCOMPARE(q->maxLength(), 4);
}

void TstFatMan::lineOfTwoShirts()
{
    int code = 0;
    // The net prices are the shown prices divided by 1.16, so the prices with VAT come back as
    // 1500 pesetas and 9.02 euro.
    Window y([&](DocumentShop &s) { code = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 1500 / 1.16, 9.02 / 1.16); });
    y.w->chooseKind(DocumentKind::DirectInvoice);
    y.type(y.e(QStringLiteral("Text2")), QStringLiteral("2"));
    y.enter(y.e(QStringLiteral("Text2")));
    QCOMPARE(y.focus(), y.e(QStringLiteral("Text1")));
    QTest::keyClicks(y.e(QStringLiteral("Text1")), QStringLiteral("8001"));
    y.enter(y.e(QStringLiteral("Text1")));
    QCOMPARE(y.list()->count(), 1);
    const QString line = y.list()->item(0)->text();
    // The line shows the prices with VAT. Counting: "2   CAMISA" is 10 characters, 13 spaces make
    // 23, and "1.500,00   9,02" adds 15, which gives the 38 checked below.
    QCOMPARE(line, QStringLiteral("2   CAMISA") + QString(13, QLatin1Char(' ')) + QStringLiteral("1.500,00   9,02"));
    QCOMPARE(line.size(), 38);
    // The article's code is kept in the item's UserRole; the text alone does not identify the
    // article.
    QCOMPARE(y.list()->item(0)->data(Qt::UserRole).toInt(), code);
    QVERIFY(y.list()->item(0)->isSelected());
    // After a line is added, the quantity resets to 1 and is selected, the barcode box is emptied
    // and the focus goes back to the quantity.
    QCOMPARE(y.e(QStringLiteral("Text2"))->text(), QStringLiteral("1"));
    QCOMPARE(y.e(QStringLiteral("Text1"))->text(), QString());
    QCOMPARE(y.focus(), y.e(QStringLiteral("Text2")));
    QCOMPARE(y.e(QStringLiteral("Text2"))->selectedText(), QStringLiteral("1"));
    QVERIFY(y.messages().isEmpty());
}

void TstFatMan::articleByNameAndBarcode()
{
    DocumentShop s;
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    s.article(QStringLiteral("8002"), QStringLiteral("CAFE D'ITALIA"), 50, 0.3);
    FatMan w(s.ctx());
    // The window lives on the stack, so deleting itself on close is turned off.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.chooseKind(DocumentKind::DirectInvoice);
    auto *t1 = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *t3 = w.findChild<QLineEdit *>(QStringLiteral("Text3"));
    auto *list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    // A barcode, then the name box: the name replaces the barcode.
    t1->setFocus();
    // Leaving the barcode box looks the barcode up, puts the article's name in the name box and
    // clears the barcode.
    QTest::keyClicks(t1, QStringLiteral("8001"));
    t3->setFocus();
    QCOMPARE(t3->text(), QStringLiteral("CAMISA"));
    QCOMPARE(t1->text(), QString());
    // Enter in the name box finds the article and adds the line.
    QTest::keyClick(t3, Qt::Key_Return);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), camisa);
    // A name with a quote, and a wildcard typed by the user.
    t3->setFocus();
    // The quote is taken as an ordinary character, and the wildcard typed by the user matches the
    // rest of the name.
    QTest::keyClicks(t3, QStringLiteral("CAFE D'IT*"));
    QTest::keyClick(t3, Qt::Key_Return);
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(1)->text().contains(QStringLiteral("CAFE D'ITALIA")));
    QVERIFY(s.shop.messages.texts().isEmpty());
    // Enter in an empty barcode box goes to the name box.
    t1->setFocus();
    // Enter in an empty barcode box brings up no message; it only moves the focus.
    QTest::keyClick(t1, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t3);
}

void TstFatMan::lineErrors_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // With nothing typed, a click on Command1 asks for a barcode or a name. A barcode with a quote
    // is simply not found.
    QTest::newRow("no barcode") << "Command1" << "" << "Introducir codigo de barra o nombre articulo" << "Text1";
    QTest::newRow("unknown barcode") << "Text1" << "9999" << "codigo de barra non valido" << "Text1";
    QTest::newRow("barcode with a quote") << "Text1" << "99'99" << "codigo de barra non valido" << "Text1";
    QTest::newRow("empty name") << "Text3" << "" << "introducir nombre Articulo" << "Text3";
    // PAN has no wildcard, so only an article whose whole name is PAN would match.
    QTest::newRow("unknown name") << "Text3" << "PAN" << "Articulo no existiente" << "Text3";
}

void TstFatMan::lineErrors()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Window x;
    x.w->chooseKind(DocumentKind::DirectInvoice);
    if (box == QLatin1String("Command1")) {
        QTest::mouseClick(x.w->findChild<QPushButton *>(box), Qt::LeftButton);
    } else {
        QLineEdit *e = x.e(box);
        e->setFocus();
        QTest::keyClicks(e, text);
        x.enter(e);
    }
    QCOMPARE(x.messages(), QStringList{message});
    QCOMPARE(x.focus()->objectName(), focus);
    QCOMPARE(x.list()->count(), 0);
    // The wrong text is left selected in the box the focus returned to.
    if (!text.isEmpty())
        QCOMPARE(x.e(focus)->selectedText(), text);
}

void TstFatMan::removeLine()
{
    DocumentShop s;
    s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    FatMan w(s.ctx());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.chooseKind(DocumentKind::DeliveryNote);
    auto *t1 = w.findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *list = w.findChild<QListWidget *>(QStringLiteral("List1"));
    // Three lines with quantities 1, 2 and 3, all for barcode 8001.
    for (const char *q : {"1", "2", "3"}) {
        w.findChild<QLineEdit *>(QStringLiteral("Text2"))->setText(QString::fromLatin1(q));
        t1->setText(QStringLiteral("8001"));
        w.addLine();
    }
    QCOMPARE(list->count(), 3);
    list->setCurrentRow(1);
    // Row 1, the quantity-2 line, is selected and removed; the lines with quantities 1 and 3
    // remain.
    w.removeLine();
    QCOMPARE(list->count(), 2);
    QVERIFY(list->item(0)->text().startsWith(QLatin1Char('1')));
    QVERIFY(list->item(1)->text().startsWith(QLatin1Char('3')));
    list->clearSelection();
    w.removeLine();
    // With no row selected, removeLine leaves the list as it is.
    QCOMPARE(list->count(), 2);
}

void TstFatMan::customerByName()
{
    Window x;
    QLineEdit *name = x.e(QStringLiteral("Text6"));
    x.type(name, QStringLiteral("ros"));
    // Typed letters are raised to upper case as they are typed.
    QCOMPARE(name->text(), QStringLiteral("ROS"));
    x.enter(name);   // ticket invoice: no transport fields, the lookup runs at once
    // The prefix ROS resolves to ROSSI MARIO, and the code box is filled with 1.
    QCOMPARE(name->text(), QStringLiteral("ROSSI MARIO"));
    QCOMPARE(x.e(QStringLiteral("Text7"))->text(), QStringLiteral("1"));
    QCOMPARE(x.focus(), name);
    // A delivery note: Enter moves on, and the lookup runs as the focus leaves.
    x.w->chooseKind(DocumentKind::DeliveryNote);
    // Here the name has a quote and the window is in delivery-note mode, where the lookup waits
    // until the focus leaves the name box.
    x.type(name, QStringLiteral("D'ANG"));
    x.enter(name);
    QCOMPARE(x.focus(), x.t8(4));
    QCOMPARE(name->text(), QStringLiteral("D'ANGELO LUIS"));
    QCOMPARE(x.e(QStringLiteral("Text7"))->text(), QStringLiteral("2"));
    QVERIFY(x.messages().isEmpty());
    // A lookup that found the customer leaves Cliente_nuovo at -1.
    QCOMPARE(x.s.ctx().Cliente_nuovo, -1);
    // An empty name sends the focus to the code.
    x.type(name, QString());
    // x.type cannot empty the box, so it is cleared directly before Enter is pressed.
    name->clear();
    x.enter(name);
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text7")));
}

void TstFatMan::customerByCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The code is checked when the focus leaves the box. A known code fills the name, and the
    // focus goes on to the date.
    QTest::newRow("known") << "3" << "ROSALES ANA" << "" << "Text5";
    QTest::newRow("unknown") << "42" << "" << "Codigo cliente no valido!" << "Text7";
    QTest::newRow("letters") << "abc" << "" << "Codigo cliente no valido!" << "Text7";
    // Unknown and non-numeric codes keep the focus in the code box; an empty code sends it to the
    // name box.
    QTest::newRow("empty") << "" << "" << "introducir Nombre o Codigo cliente!" << "Text6";
}

void TstFatMan::customerByCode()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    Window x;
    QLineEdit *box = x.e(QStringLiteral("Text7"));
    box->setFocus();
    box->setText(code);
    x.e(QStringLiteral("Text5"))->setFocus();
    QCOMPARE(x.e(QStringLiteral("Text6"))->text(), name);
    QCOMPARE(x.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(x.focus()->objectName(), focus);
}

void TstFatMan::unknownNameOpensTheCustomerWindow()
{
    Window x;
    x.w->chooseKind(DocumentKind::DirectInvoice);
    QLineEdit *name = x.e(QStringLiteral("Text6"));
    x.type(name, QStringLiteral("NADIE"));
    x.e(QStringLiteral("Text7"))->setFocus();
    // No customer matched, so Cliente_nuovo is set to 0 and the customer window frmclienti is
    // opened.
    QCOMPARE(x.s.ctx().Cliente_nuovo, 0);
    QCOMPARE(x.s.shop.windows.opened, QStringList{QStringLiteral("frmclienti")});
    // The customer window hands its customer back through the boxes and Cliente_nuovo.
    name->setText(QStringLiteral("ROSALES ANA"));
    x.e(QStringLiteral("Text7"))->setText(QStringLiteral("3"));
    // The boxes and Cliente_nuovo are set here as the customer window would set them.
    x.s.ctx().Cliente_nuovo = 3;
    QCOMPARE(x.e(QStringLiteral("Text6"))->text(), QStringLiteral("ROSALES ANA"));
    QCOMPARE(x.e(QStringLiteral("Text7"))->text(), QStringLiteral("3"));
}

void TstFatMan::postingClosesTheWindow()
{
    DocumentShop s;
    // Pesetas, so the posting prints with the pesetas report.
    s.ctx().Usa_euro = false;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6, false, QStringLiteral("Null"), 10, 20);
    QPointer<FatMan> w = new FatMan(s.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::mouseClick(w->findChild<QRadioButton *>(QStringLiteral("Option1")), Qt::LeftButton);
    auto *name = w->findChild<QLineEdit *>(QStringLiteral("Text6"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("ros"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text7"))->text(), QStringLiteral("1"));
    auto *pay = w->findChild<QLineEdit *>(QStringLiteral("Text8(10)"));
    pay->setText(QStringLiteral("CONTADO"));
    auto *qty = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
    qty->setFocus();
    qty->selectAll();
    // The decimal comma is accepted and stored as 1.5.
    QTest::keyClicks(qty, QStringLiteral("1,5"));
    auto *t1 = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
    t1->setFocus();
    QTest::keyClicks(t1, QStringLiteral("8001"));
    QTest::keyClick(t1, Qt::Key_Return);
    s.ctx().Cliente_nuovo = 3;   // handed over by the customer window meanwhile
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // After the posting, the handover is reset to -1.
    QCOMPARE(s.ctx().Cliente_nuovo, -1);
    QCOMPARE(s.shop.messages.texts(), QStringList{QStringLiteral(" Introducion Factura terminada")});
    // Customer 3's name is posted, not ROSSI MARIO as found by the name lookup.
    QCOMPARE(s.value(QStringLiteral("select nome_c from new_fattura where cod_fat=1")).toString(), QStringLiteral("ROSALES ANA"));
    QCOMPARE(s.value(QStringLiteral("select pagamento from new_fattura where cod_fat=1")).toString(), QStringLiteral("CONTADO"));
    QCOMPARE(s.number(QStringLiteral("select quanti from scontrino where flag_reg='F'")), 1.5);
    // Stock goes from 10 to 10 − 1.5 = 8.5.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(art)), 8.5);
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    // Exactly one print job is recorded, and it uses fatture_d.rpt.
    QCOMPARE(QFileInfo(s.shop.printing.jobs[0].reportFile).fileName(), QStringLiteral("fatture_d.rpt"));
}

void TstFatMan::refusedPostingKeepsTheWindow()
{
    Window x;
    x.w->chooseKind(DocumentKind::DirectInvoice);
    x.e(QStringLiteral("Text6"))->setText(QStringLiteral("ROSSI MARIO"));
    x.e(QStringLiteral("Text7"))->setText(QStringLiteral("1"));
    // The invoice has a customer but no lines, so "&Ok" is refused.
    QTest::mouseClick(x.w->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    QVERIFY(!x.w.isNull());
    QVERIFY(x.w->isVisible());
    QCOMPARE(x.messages(), QStringList{QStringLiteral("Incompledo!")});
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text5")));
    // A refused posting writes no invoice row.
    QCOMPARE(x.s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
}

void TstFatMan::ticketInvoiceThroughTheWindow()
{
    DocumentShop s;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    // Ticket 4 on register B is the sale the invoice is built from.
    s.ticketLine(1, QStringLiteral("B"), 4, QStringLiteral("13/12/2026"), art);
    QPointer<FatMan> w = new FatMan(s.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->activated();
    auto *reg = w->findChild<QLineEdit *>(QStringLiteral("Text10"));
    // The focus comes from activated(), which puts it in the register box; after the valid letter
    // it moves on to the ticket number.
    QTest::keyClicks(reg, QStringLiteral("b"));
    auto *number = w->findChild<QLineEdit *>(QStringLiteral("Text9"));
    QCOMPARE(QApplication::focusWidget(), number);
    QTest::keyClicks(number, QStringLiteral("4"));
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->findChild<QLineEdit *>(QStringLiteral("Text5")));
    auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text7"));
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("2"));
    // Code 2 resolves to D'ANGELO LUIS, whose name contains a quote.
    QTest::keyClick(code, Qt::Key_Return);   // no transport fields: the code is checked at once
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text6"))->text(), QStringLiteral("D'ANGELO LUIS"));
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    QCOMPARE(s.value(QStringLiteral("select flag_reg from new_fattura where cod_fat=1")).toString(), QStringLiteral("B"));
    // The ticket line's flag_fat now holds the number of the invoice it went into, 1.
    QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where id_sco=1")), 1.0);
    QVERIFY(s.shop.messages.texts().isEmpty());
    QCOMPARE(s.shop.printing.jobs.size(), 1);
}

// The window shows invoice number 1; before "&Ok" another PC posts an invoice 1. The ticket
// is invoiced as number 2, and the user is told so.
void TstFatMan::numberTakenByAnotherPcMeanwhile()
{
    // The invoice number in the window was proposed when the window opened. Posting finds the next
    // free number and says so when it differs.
    DocumentShop s;
    const int art = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    s.ticketLine(1, QStringLiteral("A"), 4, QStringLiteral("13/12/2026"), art);
    QPointer<FatMan> w = new FatMan(s.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->activated();
    QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text4"))->text(), QStringLiteral("1"));
    {
        // A second connection to the same database file takes invoice 1. The block closes it
        // before the window posts.
        auto otherPc = Database::open(s.shop.dbPath());
        otherPc->execute(QStringLiteral("insert into new_fattura (cod_fat, data_fat, flag_reg) values (1, #12/13/2026#, 'F')"));
    }
    auto *number = w->findChild<QLineEdit *>(QStringLiteral("Text9"));
    number->setFocus();
    QTest::keyClicks(number, QStringLiteral("4"));
    auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text7"));
    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("1"));
    QTest::keyClick(code, Qt::Key_Return);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // The window showed 1, but the posting takes number 2 and tells the user.
    QCOMPARE(s.shop.messages.texts(),
             QStringList{QStringLiteral("El N° 1 ya fue usado en otro puesto: la factura se registro con el N° 2")});
    QCOMPARE(s.value(QStringLiteral("select flag_reg from new_fattura where cod_fat=2")).toString(), QStringLiteral("A"));
    // The ticket line points at invoice 2, and the print job selects invoice 2.
    QCOMPARE(s.number(QStringLiteral("select flag_fat from scontrino where id_sco=1")), 2.0);
    QCOMPARE(s.shop.printing.jobs.size(), 1);
    QVERIFY(s.shop.printing.jobs[0].selectionFormula.startsWith(QStringLiteral("{new_fattura.cod_fat} =2 ")));
}

void TstFatMan::closingWithoutPostingForgetsTheHandOver()
{
    DocumentShop s;
    QPointer<FatMan> w = new FatMan(s.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // A handover is pending when the window is closed.
    s.ctx().Cliente_nuovo = 3;
    // Leaving an empty code box for "&Anula" asks for nothing.
    w->findChild<QLineEdit *>(QStringLiteral("Text7"))->setFocus();
    // Moving the focus from an empty code box to "&Anula" raises no message.
    w->findChild<QPushButton *>(QStringLiteral("Command4"))->setFocus();
    QVERIFY(s.shop.messages.texts().isEmpty());
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command4")), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // Closing without posting clears the handover and writes nothing.
    QCOMPARE(s.ctx().Cliente_nuovo, -1);
    QCOMPARE(s.number(QStringLiteral("select count(*) from new_fattura")), 0.0);
}

void TstFatMan::comingBackResetsTheRegister()
{
    Window x;
    x.e(QStringLiteral("Text10"))->setText(QStringLiteral("B"));
    x.e(QStringLiteral("Text5"))->setFocus();
    x.s.ctx().Messaggio_guida = QStringLiteral("other window");
    // Coming back to the window puts the register back to A, puts the focus there and sets the
    // guide text again.
    x.w->activated();
    QCOMPARE(x.e(QStringLiteral("Text10"))->text(), QStringLiteral("A"));
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text10")));
    QCOMPARE(x.s.ctx().Messaggio_guida, QStringLiteral("Aqui tu puedes introducir y imprentar una nueva factura o DDT."));
    // A note invoice has no register: the focus goes to the number.
    x.w->chooseKind(DocumentKind::DdtInvoice);
    // A note invoice has no register, so the box is left empty and the focus goes to the note
    // number.
    x.e(QStringLiteral("Text5"))->setFocus();
    x.w->activated();
    QCOMPARE(x.e(QStringLiteral("Text10"))->text(), QString());
    QCOMPARE(x.focus(), x.e(QStringLiteral("Text9")));
}

void TstFatMan::enterOrderOfTransportFields()
{
    Window x;
    x.w->chooseKind(DocumentKind::DirectInvoice);
    // Dates and hour must stay valid while Enter walks through them.
    QWidget *at = x.t8(4);
    // Enter is pressed eleven times, starting from Text8(4). The preset dates and hour must be
    // valid, or a check would hold the focus and raise a message.
    at->setFocus();
    QStringList visited;
    for (int i = 0; i < 11; ++i) {
        x.enter(x.focus());
        visited << x.focus()->objectName();
    }
    // The order of the boxes is not the order of their indexes. The combo sits between Text8(3)
    // and the hour, and after the transport date the focus reaches the quantity.
    QCOMPARE(visited, (QStringList{QStringLiteral("Text8(1)"), QStringLiteral("Text8(0)"), QStringLiteral("Text8(7)"),
                                   QStringLiteral("Text8(8)"), QStringLiteral("Text8(2)"), QStringLiteral("Text8(10)"),
                                   QStringLiteral("Text8(3)"), QStringLiteral("Combo1"), QStringLiteral("Text8(5)"),
                                   QStringLiteral("Text8(6)"), QStringLiteral("Text2")}));
    QVERIFY(x.messages().isEmpty());
}

void TstFatMan::articlesAsTheyWereWhenTheWindowOpened()
{
    DocumentShop s;
    const int camisa = s.article(QStringLiteral("8001"), QStringLiteral("CAMISA"), 100, 0.6);
    const int pantalon = s.article(QStringLiteral("8002"), QStringLiteral("PANTALON"), 200, 1.2);
    QPointer<FatMan> w = new FatMan(s.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // The article window changes, deletes and adds articles while the document is prepared.
    s.shop.exec(QStringLiteral("update magazzino set nome='CAMISETA', prezzo_vendita=300, prezzo_vendita_e=1.8, "
                               "prezzo_vendita_iva=348, prezzo_vendita_iva_e=2.09, aliquota=2, offerta=true, sconto=50 "
                               "where cod_art=%1").arg(camisa));
    // The changes, the deletion and the new FALDA all come after the window has opened its
    // snapshot.
    s.shop.exec(QStringLiteral("delete from magazzino where cod_art=%1").arg(pantalon));
    s.article(QStringLiteral("8003"), QStringLiteral("FALDA"), 50, 0.3);

    QTest::mouseClick(w->findChild<QRadioButton *>(QStringLiteral("Option1")), Qt::LeftButton);
    auto *name = w->findChild<QLineEdit *>(QStringLiteral("Text6"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("ros"));
    QTest::keyClick(name, Qt::Key_Return);
    auto *qty = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
    auto *t1 = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
    auto *t3 = w->findChild<QLineEdit *>(QStringLiteral("Text3"));
    auto *list = w->findChild<QListWidget *>(QStringLiteral("List1"));
    qty->setFocus();
    qty->selectAll();
    QTest::keyClicks(qty, QStringLiteral("3"));
    QTest::keyClick(qty, Qt::Key_Return);
    QTest::keyClicks(t1, QStringLiteral("8001"));
    QTest::keyClick(t1, Qt::Key_Return);
    QCOMPARE(list->count(), 1);
    // The line shows the article as it was at opening: CAMISA, with 100 and 0.6 plus 16 %.
    QCOMPARE(list->item(0)->text(), documentLineText(QStringLiteral("3"), QStringLiteral("CAMISA"), 100 * 1.16, 0.6 * 1.16));
    // The article added since is not there yet; the deleted one still is, by its old name.
    t1->setFocus();
    // FALDA was added after the window opened, so its barcode is refused. The new name CAMISETA is
    // not found either, while the deleted PANTALON still is.
    QTest::keyClicks(t1, QStringLiteral("8003"));
    QTest::keyClick(t1, Qt::Key_Return);
    t1->clear();
    t3->setFocus();
    QTest::keyClicks(t3, QStringLiteral("CAMISETA"));
    QTest::keyClick(t3, Qt::Key_Return);
    t3->clear();
    QTest::keyClicks(t3, QStringLiteral("PANTALON"));
    QTest::keyClick(t3, Qt::Key_Return);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->data(Qt::UserRole).toInt(), pantalon);

    // The posting prices the lines as the window showed them.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command3")), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // Two lookup messages come first, then the posting's closing message.
    QCOMPARE(s.shop.messages.texts(), (QStringList{QStringLiteral("codigo de barra non valido"), QStringLiteral("Articulo no existiente"),
                                                   QStringLiteral(" Introducion Factura terminada")}));
    const QString line = QStringLiteral("select %1 from scontrino where flag_reg='F' and cod_art=") + QString::number(camisa);
    QCOMPARE(s.value(line.arg(QStringLiteral("descrizione"))).toString(), QStringLiteral("CAMISA MAKER"));
    QCOMPARE(s.number(line.arg(QStringLiteral("prezzo"))), 100.0);
    QCOMPARE(s.number(line.arg(QStringLiteral("prezzo_e"))), 0.6);
    QCOMPARE(s.number(line.arg(QStringLiteral("iva"))), 16.0);
    // The discount is 5, the same as customer 1's, not the 50 set on the article afterwards.
    QCOMPARE(s.number(line.arg(QStringLiteral("sconto"))), 5.0);
    // The line total is 3 × 100 = 300.
    QCOMPARE(s.number(line.arg(QStringLiteral("ptot"))), 300.0);
    // The deleted article is still posted, under its old name.
    QCOMPARE(s.value(QStringLiteral("select descrizione from scontrino where flag_reg='F' and cod_art=") + QString::number(pantalon)).toString(),
             QStringLiteral("PANTALON MAKER"));
    // Stock is taken off the article as it is now.
    QCOMPARE(s.number(QStringLiteral("select giacenza from magazzino where cod_art=") + QString::number(camisa)), 7.0);
}

// QTEST_MAIN gives a full application, which the windows need in order to be shown and made
// active.
QTEST_MAIN(TstFatMan)
#include "tst_fatman.moc"
