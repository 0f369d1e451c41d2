// The customer and supplier registers: the rules of their fields, new rows, saving, deleting,
// the hand-over to the document window and the supplier's print.
#include "masterdata/Anagrafe.h"
#include "masterdata/ui/FrmClienti.h"
#include "masterdata/ui/FrmFornitori.h"
#include "support/BothEngines.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::masterdata;

namespace {

// A stand-in for the document window: its customer-code and customer-name boxes.
struct FakeDocument {
    QWidget window;
    QLineEdit *text7 = new QLineEdit(&window);
    QLineEdit *text6 = new QLineEdit(&window);
    FakeDocument()
    {
        // window is declared first, so it exists before the two line edits are created with it as
        // parent, and Qt deletes them along with it. The object names are the key the tests
        // register this window under and the box names the register writes to.
        window.setObjectName(QStringLiteral("fat_man"));
        text7->setObjectName(QStringLiteral("Text7"));
        text6->setObjectName(QStringLiteral("Text6"));
    }
};

// Both branches are cast to the base pointer so the conditional has one type. The register is then
// shown, made active and has its activation step run, which is the state every test starts from.
FrmAnagrafe *openWindow(test::TestShop &shop, bool customers)
{
    FrmAnagrafe *w = customers ? static_cast<FrmAnagrafe *>(new FrmClienti(shop.ctx))
                               : static_cast<FrmAnagrafe *>(new FrmFornitori(shop.ctx));
    w->show();
    w->activateWindow();
    // A window that never becomes active only logs a warning, so the test carries on and fails
    // later on its own checks.
    if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
    // The activation step runs here by direct call. On an empty table each call adds one message,
    // as emptyTableBeginsCodeOne counts: one after opening, two after the second call.
    w->activated();
    return w;
}

// Boxes are found by the object name txtFields(n), so the index is the box number, not a column
// position. Customers have the code in box 0 and the name in box 1; suppliers have the reverse.
QLineEdit *fieldOf(QWidget *w, int index)
{
    return w->findChild<QLineEdit *>(QStringLiteral("txtFields(%1)").arg(index));
}

// The QPointer turns null only if closing led to the widget's deletion, so a register that
// survives its close fails here. A failing QVERIFY returns only from this helper, and the calling
// test goes on.
void closeAndFlush(QWidget *w)
{
    QPointer<QWidget> p(w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(p.isNull());
}

} // namespace

// Each slot is one test. A _data slot feeds its rows to the test of the same name.
class TstAnagrafe : public QObject {
    Q_OBJECT
private slots:
    void rulesOfTheFields_data();
    void rulesOfTheFields();
    void emptyTableBeginsCodeOne_data();
    void emptyTableBeginsCodeOne();
    void emptyFilteredTableBeginsNothing();
    void typingNeverThrownAway_data();
    void typingNeverThrownAway();
    void discountOnLeaving_data();
    void discountOnLeaving();
    void upperCaseAndCutOnLeaving();
    void supplierEmailWithoutAtConfirmedWithEnter();
    void customerEmailCutThenChecked();
    void focusToAnotherWindowIsNoLeaving();
    void documentWindowGetsCustomerOnShow();
    void newCustomerHandedOverAtOnce();
    void nothingPendingTouchesNoDocument();
    void codeTakenByAnotherPcMeanwhile_data();
    void codeTakenByAnotherPcMeanwhile();
    void saveRefusedWhileTheOtherPcHoldsTheTable();
    void deleteMovesOnAndBack();
    void deleteAnsweredNoKeepsRow();
    void supplierPrint_data();
    void supplierPrint();
    void handOverFilterAndEmptiedAtClose();
    void dataErrorMessage();
    void apostropheStoredAsTyped();
};

// Each row checks discountOnLeave and emailAccepted on the same input. Empty text counts as a
// valid e-mail, and anything not a number becomes discount "0". For example, "ABC" gives "0",
// while "12,5" keeps its comma.
void TstAnagrafe::rulesOfTheFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("email");
    QTest::newRow("empty") << "" << "0" << true;
    QTest::newRow("letters") << "ABC" << "0" << false;
    QTest::newRow("comma number") << "12,5" << "12,5" << false;
    QTest::newRow("at sign") << "A@B" << "0" << true;
    QTest::newRow("whole number") << "7" << "7" << false;
}

void TstAnagrafe::rulesOfTheFields()
{
    QFETCH(QString, text);
    QFETCH(QString, discount);
    QFETCH(bool, email);
    QCOMPARE(discountOnLeave(text), discount);
    QCOMPARE(emailAccepted(text), email);
    // cutTo50 keeps at most 50 characters: 60 X's come back as 50, and "ABC" comes back unchanged.
    QCOMPARE(cutTo50(QString(60, QLatin1Char('X'))).size(), 50);
    QCOMPARE(cutTo50(QStringLiteral("ABC")), QStringLiteral("ABC"));
    // The message trims the text and adds a customer or a supplier wording, so the spaces around "
    // PEPE " vanish in both kinds.
    QCOMPARE(emailMessage(Anagrafe::Clienti, QStringLiteral("  PEPE ")), QStringLiteral("PEPE E-mail non valida"));
    QCOMPARE(emailMessage(Anagrafe::Fornitori, QStringLiteral("PEPE  ")), QStringLiteral("PEPE no es E-mail valida"));
}

void TstAnagrafe::emptyTableBeginsCodeOne_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<int>("codeIndex");
    QTest::addColumn<int>("nameIndex");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("codeColumn");
    // The code and name boxes swap places between the two registers, so the test reads both
    // indexes from the row.
    QTest::newRow("customers") << true << 0 << 1 << "clienti" << "cod_cli";
    QTest::newRow("suppliers") << false << 1 << 0 << "fornitori" << "cod_for";
}

void TstAnagrafe::emptyTableBeginsCodeOne()
{
    QFETCH(bool, customers);
    QFETCH(int, codeIndex);
    QFETCH(int, nameIndex);
    QFETCH(QString, table);
    QFETCH(QString, codeColumn);
    test::TestShop shop;
    FrmAnagrafe *w = openWindow(shop, customers);
    // An empty, unfiltered table shows exactly one message and begins a new row with code 1, shown
    // as " 1" with a leading space.
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Ningun record encontrado!")});
    QCOMPARE(fieldOf(w, codeIndex)->text(), QStringLiteral(" 1"));
    // Delete stays disabled while the only row is the unsaved new one, and focus waits in the name
    // box.
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("cmdDelete"))->isEnabled());
    QCOMPARE(QApplication::focusWidget(), fieldOf(w, nameIndex));

    // Becoming active again on a table still empty asks and begins again.
    w->activated();
    QCOMPARE(shop.messages.texts().size(), 2);
    QCOMPARE(fieldOf(w, codeIndex)->text(), QStringLiteral(" 1"));

    // The name, Enter through every field; the last Enter saves and returns to the name.
    QTest::keyClicks(fieldOf(w, nameIndex), QStringLiteral("rossi"));
    // Enter moves from box to box. Customers need eight presses and suppliers seven for the last
    // one to reach the save.
    for (int i = 0; i < (customers ? 8 : 7); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(shop.value(QStringLiteral("select count(*) from ") + table).toInt(), 1);
    QCOMPARE(shop.value(QStringLiteral("select nome from ") + table + QStringLiteral(" where ") + codeColumn
                        + QStringLiteral("=1")).toString(), QStringLiteral("ROSSI"));
    // An untouched discount is stored as 0.
    if (customers)
        QCOMPARE(shop.value(QStringLiteral("select sconto from clienti")).toDouble(), 0.0);
    // After the save the row is read back from the table, so the code loses the leading space it
    // had while new.
    QCOMPARE(fieldOf(w, codeIndex)->text(), QStringLiteral("1"));  // shown again from the table
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("cmdDelete"))->isEnabled());
    QCOMPARE(QApplication::focusWidget(), fieldOf(w, nameIndex));
    // The data control's caption counts the rows: "Record: 1" after the first save.
    QCOMPARE(w->findChild<QWidget *>(QStringLiteral("datPrimaryRS"))->findChild<QLabel *>(QStringLiteral("caption"))->text(),
             QStringLiteral("Record: 1"));
    closeAndFlush(w);
}

// A filter handed over through Sql_clienti that finds nothing shows the same message as an empty
// table. Unlike the unfiltered case, it begins no new row, so closing stores nothing.
void TstAnagrafe::emptyFilteredTableBeginsNothing()
{
    test::TestShop shop;
    shop.ctx.Sql_clienti = QStringLiteral("select * from clienti  where nome like '*PEREZ*'");
    FrmAnagrafe *w = openWindow(shop, true);
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Ningun record encontrado!")});
    QCOMPARE(fieldOf(w, 0)->text(), QString());
    QVERIFY(!w->dataControl()->isAdding());
    closeAndFlush(w);
    QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 0);
}

void TstAnagrafe::discountOnLeaving_data()
{
    // Each row gives the typed text, what the box holds after leaving, and what the sconto column
    // then holds.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("left");
    QTest::addColumn<double>("stored");
    QTest::newRow("letters") << "ABC" << "0" << 0.0;
    QTest::newRow("empty") << "" << "0" << 0.0;
    QTest::newRow("number") << "12,5" << "12,5" << 12.5;
}

void TstAnagrafe::discountOnLeaving()
{
    QFETCH(QString, typed);
    QFETCH(QString, left);
    QFETCH(double, stored);
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome, sconto) values (1, 'ROSSI', 5)"));
    FrmAnagrafe *w = openWindow(shop, true);
    QLineEdit *discount = fieldOf(w, 5);
    discount->setFocus();
    discount->setText(typed);
    // Focus moving with a tab reason to another box of the same window counts as leaving the
    // discount, and the rule runs.
    fieldOf(w, 1)->setFocus(Qt::TabFocusReason);   // leaving the discount
    QCOMPARE(discount->text(), left);
    // Enter in the discount applies the same rule before it saves.
    discount->setFocus();
    discount->setText(typed);
    // Enter turns letters or empty text into "0" and saves 0.0 without any message, the same as
    // leaving the box.
    QTest::keyClick(discount, Qt::Key_Return);
    QCOMPARE(discount->text(), left);
    QCOMPARE(shop.value(QStringLiteral("select sconto from clienti where cod_cli=1")).toDouble(), stored);
    QVERIFY(shop.messages.texts().isEmpty());
    closeAndFlush(w);
}

void TstAnagrafe::upperCaseAndCutOnLeaving()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    QLineEdit *address = fieldOf(w, 2);
    address->setFocus();
    address->clear();
    // Each character is upper-cased as it is typed, while the cursor stays at the end: 10 after
    // ten characters.
    QTest::keyClicks(address, QStringLiteral("via roma 1"));
    QCOMPARE(address->text(), QStringLiteral("VIA ROMA 1"));
    QCOMPARE(address->cursorPosition(), 10);
    // setText is upper-cased too but not cut, so all 55 characters remain until the box is left,
    // when the text drops to 50.
    address->setText(QString(55, QLatin1Char('a')));
    QCOMPARE(address->text(), QString(55, QLatin1Char('A')));
    fieldOf(w, 4)->setFocus(Qt::TabFocusReason);
    QCOMPARE(address->text(), QString(50, QLatin1Char('A')));
    // A click selects the whole text.
    QTest::mouseClick(address, Qt::LeftButton, {}, QPoint(5, address->height() / 2));
    QCOMPARE(address->selectedText(), QString(50, QLatin1Char('A')));
    closeAndFlush(w);
    // Closing writes what was typed into the row on show.
    QCOMPARE(shop.value(QStringLiteral("select indirizzo from clienti where cod_cli=1")).toString(),
             QString(50, QLatin1Char('A')));
}

// The supplier row starts with no e-mail, so the stored value checked later comes only from what
// is typed here.
void TstAnagrafe::supplierEmailWithoutAtConfirmedWithEnter()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (4, 'TEXTIL SA')"));
    FrmAnagrafe *w = openWindow(shop, false);
    QLineEdit *email = fieldOf(w, 6);
    email->setFocus();
    QTest::keyClicks(email, QStringLiteral("ventas.textil.es"));
    // What is stored at the moment the message appears.
    QString storedWhenShown;
    // onShow runs while the message is up, so the query captures the table at that moment. The
    // text is already stored, upper-cased, before the complaint appears.
    shop.messages.onShow = [&](const test::RecordingMessages::Shown &) {
        storedWhenShown = shop.value(QStringLiteral("select [e-mail] from fornitori where cod_for=4")).toString();
    };
    QTest::keyClick(email, Qt::Key_Return);
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("VENTAS.TEXTIL.ES no es E-mail valida")});
    QCOMPARE(storedWhenShown, QStringLiteral("VENTAS.TEXTIL.ES"));
    // Focus stays in the e-mail box and its text is kept, so the user can correct it at once.
    QCOMPARE(QApplication::focusWidget(), email);
    QCOMPARE(email->text(), QStringLiteral("VENTAS.TEXTIL.ES"));
    // The lambda captures locals by reference, so it is removed before closing to keep later
    // messages from running it.
    shop.messages.onShow = nullptr;
    closeAndFlush(w);
}

void TstAnagrafe::customerEmailCutThenChecked()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    QLineEdit *email = fieldOf(w, 8);
    email->setFocus();
    // 48 B's plus two spaces make exactly 50 characters. Cutting to 50 drops "@X", and the cut
    // text, with no @, is refused.
    email->setText(QString(48, QLatin1Char('B')) + QStringLiteral("  @X"));   // the @ lies beyond 50
    QTest::keyClick(email, Qt::Key_Return);                                   // to the discount
    // The message trims the trailing spaces, while the box keeps them, as the next check shows.
    QCOMPARE(shop.messages.texts(), QStringList{QString(48, QLatin1Char('B')) + QStringLiteral(" E-mail non valida")});
    QCOMPARE(email->text(), QString(48, QLatin1Char('B')) + QStringLiteral("  "));
    QCOMPARE(QApplication::focusWidget(), email);
    shop.messages.clear();
    email->setText(QStringLiteral("PEPE@ROSSI.ES"));
    // A valid address passes without a message, and Enter moves on to the discount box, index 5.
    QTest::keyClick(email, Qt::Key_Return);
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(QApplication::focusWidget(), fieldOf(w, 5));
    closeAndFlush(w);
}

// Focus moving to a different top-level window does not count as leaving the box. No check runs,
// neither then nor at close, and "NOAT" is stored unchecked.
void TstAnagrafe::focusToAnotherWindowIsNoLeaving()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    QLineEdit *email = fieldOf(w, 8);
    email->setFocus();
    email->setText(QStringLiteral("NOAT"));
    QLineEdit other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    other.setFocus();
    QVERIFY(shop.messages.texts().isEmpty());
    // Closing the window with that text runs no check either.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    email->setFocus();
    closeAndFlush(w);
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(shop.value(QStringLiteral("select [e-mail] from clienti")).toString(), QStringLiteral("NOAT"));
}

// Cliente_nuovo set to 0 makes closing hand the current row over to a registered "fat_man" window.
// In nothingPendingTouchesNoDocument it stays at -1 and nothing is handed over.
void TstAnagrafe::documentWindowGetsCustomerOnShow()
{
    test::TestShop shop;
    FakeDocument doc;
    shop.windows.existing.insert(QStringLiteral("fat_man"), &doc.window);
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (2, 'BIANCHI')"));
    shop.ctx.Cliente_nuovo = 0;
    FrmAnagrafe *w = openWindow(shop, true);
    // The row shown at close is the one handed over: the second row, code 2 and BIANCHI, reached
    // by moveNext.
    QVERIFY(w->dataControl()->moveNext());
    QCOMPARE(fieldOf(w, 1)->text(), QStringLiteral("BIANCHI"));
    closeAndFlush(w);
    QCOMPARE(doc.text7->text(), QStringLiteral("2"));
    QCOMPARE(doc.text6->text(), QStringLiteral("BIANCHI"));
    QCOMPARE(shop.ctx.Cliente_nuovo, 2);
}

void TstAnagrafe::newCustomerHandedOverAtOnce()
{
    test::TestShop shop;
    FakeDocument doc;
    doc.text6->setText(QStringLiteral("NUEVO"));
    shop.windows.existing.insert(QStringLiteral("fat_man"), &doc.window);
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (41, 'ROSSI')"));
    shop.ctx.Cliente_nuovo = 0;
    FrmAnagrafe *w = openWindow(shop, true);
    // Adding a row while the document window waits hands the new code over at once. The highest
    // code, 41, plus one gives 42, written to Text7 and Cliente_nuovo before any name is typed.
    w->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
    QCOMPARE(fieldOf(w, 0)->text(), QStringLiteral(" 42"));
    QCOMPARE(doc.text7->text(), QStringLiteral("42"));
    QCOMPARE(shop.ctx.Cliente_nuovo, 42);
    // The name is typed in lower case into the register only; it never reaches Text6.
    QTest::keyClicks(fieldOf(w, 1), QStringLiteral("nuevo"));
    closeAndFlush(w);
    // The unload hands nothing more over: the name box stays as the document window had it.
    QCOMPARE(doc.text6->text(), QStringLiteral("NUEVO"));
    QCOMPARE(doc.text7->text(), QStringLiteral("42"));
    QCOMPARE(shop.ctx.Cliente_nuovo, 42);
}

// The code a new row shows is taken by another PC before the row is saved: the row is stored with
// the next one, the code box shows it, the user is told, and a document window waiting for the
// new customer gets the code stored.
void TstAnagrafe::codeTakenByAnotherPcMeanwhile_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<bool>("byClosing");   // saved by closing the window, not by Enter
    QTest::addColumn<QString>("told");
    // All rows expect the same text apart from customer or supplier wording. 42 is the code shown
    // on adding next to 41, and 43 is the one left after the other PC takes 42.
    QTest::newRow("customer, Enter") << true << false
                                     << "El codigo 42 ya fue usado en otro puesto: el cliente se registro con el codigo 43";
    QTest::newRow("customer, closing") << true << true
                                       << "El codigo 42 ya fue usado en otro puesto: el cliente se registro con el codigo 43";
    QTest::newRow("supplier, Enter") << false << false
                                     << "El codigo 42 ya fue usado en otro puesto: el proveedor se registro con el codigo 43";
}

void TstAnagrafe::codeTakenByAnotherPcMeanwhile()
{
    QFETCH(bool, customers);
    QFETCH(bool, byClosing);
    QFETCH(QString, told);
    // kind supplies the table, the code column and the box indexes, so one test body serves both
    // registers.
    const AnagrafeKind &kind = customers ? AnagrafeKind::clienti() : AnagrafeKind::fornitori();
    test::TestShop shop;
    FakeDocument doc;
    shop.windows.existing.insert(QStringLiteral("fat_man"), &doc.window);
    shop.exec(QStringLiteral("insert into %1 (%2, nome) values (41, 'ROSSI')").arg(kind.table, kind.codeColumn));
    if (customers) shop.ctx.Cliente_nuovo = 0;   // the document window waits for a new customer
    QPointer<FrmAnagrafe> w = openWindow(shop, customers);
    w->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
    QCOMPARE(fieldOf(w, kind.codeIndex)->text(), QStringLiteral(" 42"));
    {
        // A second connection to the same database file inserts 42 while the register's new row
        // still shows it. The block limits that connection to this insert.
        auto otherPc = Database::open(shop.dbPath());
        otherPc->execute(QStringLiteral("insert into %1 (%2, nome) values (42, 'VERDI')").arg(kind.table, kind.codeColumn));
    }
    const int nameIndex = customers ? 1 : 0;
    QLineEdit *name = fieldOf(w, nameIndex);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("nuevo"));
    // Earlier messages are cleared so only the save's message is compared.
    shop.messages.clear();
    if (byClosing) {
        closeAndFlush(w);
    } else {
        // savingIndex is the box whose Enter saves the row.
        QLineEdit *saving = fieldOf(w, kind.savingIndex());
        saving->setFocus();
        QTest::keyClick(saving, Qt::Key_Return);
        QCOMPARE(fieldOf(w, kind.codeIndex)->text(), QStringLiteral("43"));   // the stored row, as shown after every save
        QCOMPARE(fieldOf(w, nameIndex)->text(), QStringLiteral("NUEVO"));
    }
    QCOMPARE(shop.messages.texts(), QStringList{told});
    QCOMPARE(shop.value(QStringLiteral("select nome from %1 where %2=43").arg(kind.table, kind.codeColumn)).toString(),
             QStringLiteral("NUEVO"));
    QCOMPARE(shop.value(QStringLiteral("select nome from %1 where %2=42").arg(kind.table, kind.codeColumn)).toString(),
             QStringLiteral("VERDI"));
    // Three rows: ROSSI at 41, VERDI at 42, and the new row at 43.
    QCOMPARE(shop.value(QStringLiteral("select count(*) from ") + kind.table).toInt(), 3);
    // Only customers have a document window waiting. The hand-over is updated to the code actually
    // stored, 43, over the 42 given when the row was added.
    if (customers) {
        QCOMPARE(shop.ctx.Cliente_nuovo, 43);
        QCOMPARE(doc.text7->text(), QStringLiteral("43"));
    }
    // Saved again, the row keeps its code and nothing more is said.
    if (!byClosing) {
        shop.messages.clear();
        // save() on the already stored row must neither add a row nor change its code.
        w->save();
        QVERIFY(shop.messages.texts().isEmpty());
        QCOMPARE(shop.value(QStringLiteral("select count(*) from ") + kind.table).toInt(), 3);
        closeAndFlush(w);
    }
}

// The other PC holds the customers' numbering lock longer than a write waits: the save is refused
// with the engine's text, nothing of the row is stored, and it stays typed to be saved again.
void TstAnagrafe::saveRefusedWhileTheOtherPcHoldsTheTable()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (41, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    w->newRow();
    QTest::keyClicks(fieldOf(w, 1), QStringLiteral("nuevo"));
    shop.messages.clear();
    {
        auto otherPc = Database::open(shop.dbPath());
        otherPc->beginTransaction();
        // The numbering lock is taken inside an open transaction and held until the rollback, so
        // the save in between has to wait and gives up.
        otherPc->lockForNumbering({QStringLiteral("clienti")});
        w->save();
        otherPc->rollback();
    }
    // Exactly one message is shown, with the engine's own text after the fixed prefix.
    QCOMPARE(shop.messages.texts().size(), 1);
    QVERIFY(shop.messages.texts().first().startsWith(QStringLiteral("Data error event hit err:")));
    QVERIFY(shop.messages.texts().first().size() > QStringLiteral("Data error event hit err:").size());
    // The refused save leaves no transaction open on the shop's connection, no row added, and the
    // row still new with its code and typed name.
    QVERIFY(!shop.db().inTransaction());
    QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 1);
    QVERIFY(w->dataControl()->isAdding());
    QCOMPARE(fieldOf(w, 0)->text(), QStringLiteral(" 42"));
    QCOMPARE(fieldOf(w, 1)->text(), QStringLiteral("NUEVO"));

    // Saved again once the other PC is done: the code it showed.
    shop.messages.clear();
    // Once the lock is released, the same save stores the row with the code it showed, 42, without
    // any message.
    w->save();
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(shop.value(QStringLiteral("select nome from clienti where cod_cli=42")).toString(), QStringLiteral("NUEVO"));
    closeAndFlush(w);
}

void TstAnagrafe::nothingPendingTouchesNoDocument()
{
    test::TestShop shop;
    FakeDocument doc;
    shop.windows.existing.insert(QStringLiteral("fat_man"), &doc.window);
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    // A new row with nothing typed is closed. Cliente_nuovo was never set to 0 here, so nothing is
    // handed over, and it keeps its starting value of -1.
    w->newRow();
    closeAndFlush(w);
    QCOMPARE(doc.text7->text(), QString());
    QCOMPARE(doc.text6->text(), QString());
    QCOMPARE(shop.ctx.Cliente_nuovo, -1);
    // A new row left with nothing but its code is not stored.
    QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 1);
}

void TstAnagrafe::deleteMovesOnAndBack()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (1, 'UNO')"));
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (2, 'DOS')"));
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (3, 'TRES')"));
    FrmAnagrafe *w = openWindow(shop, false);
    auto *del = w->findChild<QPushButton *>(QStringLiteral("cmdDelete"));
    // moveNext puts DOS, the middle row, on screen. One Yes answer is queued for each of the two
    // delete questions.
    w->dataControl()->moveNext();
    shop.messages.answers << Messages::AnswerYes << Messages::AnswerYes;
    del->click();
    // The question names the row by its name.
    QCOMPARE(shop.messages.texts().last(), QStringLiteral("Es cierto de eliminar el record DOS?"));
    QCOMPARE(fieldOf(w, 0)->text(), QStringLiteral("TRES"));   // the next row
    // With TRES deleted and no next row left, the last remaining row, UNO, is shown.
    del->click();                                               // past the end: the last row
    QCOMPARE(fieldOf(w, 0)->text(), QStringLiteral("UNO"));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from fornitori")).toInt(), 1);
    closeAndFlush(w);
}

void TstAnagrafe::deleteAnsweredNoKeepsRow()
{
    test::TestShop shop;
    // No answer is queued, and the row is kept as for No. The question shows the empty name,
    // leaving a lone space before the "?".
    shop.exec(QStringLiteral("insert into clienti (cod_cli) values (1)"));   // no name: asked with empty
    FrmAnagrafe *w = openWindow(shop, true);
    w->deleteRow();
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Es cierto de eliminar el record ?")});
    QCOMPARE(shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 1);
    closeAndFlush(w);
}

void TstAnagrafe::supplierPrint_data()
{
    // Usa_euro picks the report file: list_for.rpt without euro, list_for_e.rpt with it.
    QTest::addColumn<bool>("euro");
    QTest::addColumn<QString>("file");
    QTest::newRow("pesetas") << false << "list_for.rpt";
    QTest::newRow("euro") << true << "list_for_e.rpt";
}

void TstAnagrafe::supplierPrint()
{
    QFETCH(bool, euro);
    QFETCH(QString, file);
    test::TestShop shop;
    shop.ctx.Usa_euro = euro;
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (5, 'CINCO')"));
    FrmAnagrafe *w = openWindow(shop, false);
    // Command1 sends exactly one print job to destination 1. The report path comes from ctx.path,
    // and the selection formula is limited to the current supplier's code.
    w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(shop.printing.jobs.size(), 1);
    QCOMPARE(shop.printing.jobs[0].destination, 1);
    QCOMPARE(shop.printing.jobs[0].reportFile, shop.ctx.path(file));
    QCOMPARE(shop.printing.jobs[0].selectionFormula, QStringLiteral("{fornitori.cod_for}=5"));
    // cmdUpdate is hidden in the supplier register but keeps its caption.
    QVERIFY(!w->findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->isVisible());
    QCOMPARE(w->findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->text(), QStringLiteral("&Aggiorna"));
    closeAndFlush(w);
}

void TstAnagrafe::handOverFilterAndEmptiedAtClose()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (3, 'TRES')"));
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'SIETE SA')"));
    // A handed-over filter limits the register to its rows, one of the two here. Closing empties
    // Sql_fornitori so the next opening browses every row.
    shop.ctx.Sql_fornitori = QStringLiteral("select * from fornitori where cod_for= 7");
    FrmAnagrafe *w = openWindow(shop, false);
    QCOMPARE(w->dataControl()->recordset()->recordCount(), 1);
    QCOMPARE(fieldOf(w, 0)->text(), QStringLiteral("SIETE SA"));
    // Opening sets the guide message and a title that ends in a space.
    QCOMPARE(shop.ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes introducir los nombres y direcciones de los proveedores."));
    QCOMPARE(w->windowTitle(), QStringLiteral("Proveedores "));
    closeAndFlush(w);
    QVERIFY(shop.ctx.Sql_fornitori.isEmpty());
}

void TstAnagrafe::dataErrorMessage()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
    FrmAnagrafe *w = openWindow(shop, true);
    // XYZ is never left, so no rule turns it into 0. Moving to another row then fails with the
    // "Data error event hit err:" prefix followed by the engine's text.
    fieldOf(w, 5)->setText(QStringLiteral("XYZ"));   // not a number, and never left
    QVERIFY(!w->dataControl()->moveNext());
    QCOMPARE(shop.messages.texts().size(), 1);
    QVERIFY(shop.messages.texts().first().startsWith(QStringLiteral("Data error event hit err:")));
    QVERIFY(shop.messages.texts().first().size() > QStringLiteral("Data error event hit err:").size());
    // A valid number is set so that closing raises no second data error.
    fieldOf(w, 5)->setText(QStringLiteral("3"));
    closeAndFlush(w);

    // A hand-over statement the engine refuses: the same message, and the window goes on.
    shop.messages.clear();
    // A handed-over statement on a table that does not exist still opens the window with the same
    // kind of message. The filter is emptied at close, as with a working one.
    shop.ctx.Sql_clienti = QStringLiteral("select * from nothere");
    FrmAnagrafe *broken = openWindow(shop, true);
    QVERIFY(!shop.messages.texts().isEmpty());
    QVERIFY(shop.messages.texts().first().startsWith(QStringLiteral("Data error event hit err:")));
    closeAndFlush(broken);
    QVERIFY(shop.ctx.Sql_clienti.isEmpty());
}

void TstAnagrafe::apostropheStoredAsTyped()
{
    test::TestShop shop;
    // The table is empty, so the new row gets code 1. The apostrophe is stored as typed, only
    // upper-cased.
    FrmAnagrafe *w = openWindow(shop, true);   // empty: a new row
    QTest::keyClicks(fieldOf(w, 1), QStringLiteral("d'angelo"));
    w->save();
    QCOMPARE(shop.value(QStringLiteral("select nome from clienti where cod_cli=1")).toString(), QStringLiteral("D'ANGELO"));
    closeAndFlush(w);
}

void TstAnagrafe::typingNeverThrownAway_data()
{
    QTest::addColumn<bool>("customers");
    QTest::newRow("customers") << true;
    QTest::newRow("suppliers") << false;
}

// A half-typed first row survives a look at another window; an edit survives "&Nuevo".
void TstAnagrafe::typingNeverThrownAway()
{
    QFETCH(bool, customers);
    test::TestShop shop;
    const AnagrafeKind &kind = customers ? AnagrafeKind::clienti() : AnagrafeKind::fornitori();
    // Looks up a column's box index in kind.fields, or returns -1 if no field has that column.
    auto indexOf = [&](const QString &column) {
        for (const AnagrafeField &f : kind.fields)
            if (f.column == column) return f.index;
        return -1;
    };
    QPointer<FrmAnagrafe> w = openWindow(shop, customers);
    QLineEdit *name = fieldOf(w, indexOf(QStringLiteral("nome")));
    QLineEdit *phone = fieldOf(w, indexOf(QStringLiteral("telefono")));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("GARCIA"));

    // Activating another window and coming back runs activated() again. On an empty table that
    // step begins a new row, and the half-typed GARCIA must survive it.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->activated();
    QCOMPARE(name->text(), QStringLiteral("GARCIA"));
    // cmdUpdate stores the half-typed first row, so the table's single row holds GARCIA.
    w->findChild<QPushButton *>(QStringLiteral("cmdUpdate"))->click();
    QCOMPARE(shop.value(QStringLiteral("select nome from ") + kind.table).toString(), QStringLiteral("GARCIA"));

    phone->setFocus();
    phone->selectAll();
    QTest::keyClicks(phone, QStringLiteral("912345678"));
    // cmdAdd with an edit pending stores that edit first. The phone reaches the table, no extra
    // row is added, and the name box is emptied for the new row.
    w->findChild<QPushButton *>(QStringLiteral("cmdAdd"))->click();
    QCOMPARE(shop.value(QStringLiteral("select telefono from ") + kind.table).toString(), QStringLiteral("912345678"));
    QCOMPARE(shop.value(QStringLiteral("select count(*) from ") + kind.table).toInt(), 1);
    QVERIFY(name->text().isEmpty());
    // The register is deleted directly; data() gives the raw pointer held by the QPointer.
    delete w.data();
}

MERCALO_TEST_GUI_MAIN_BOTH_ENGINES(TstAnagrafe)
#include "tst_anagrafe.moc"
