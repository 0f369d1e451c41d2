// Searching stored invoices and delivery notes, and reprinting them.
#include "Fixture.h"
#include "documents/Reprint.h"
#include "documents/ui/FrStampaFat.h"
#include "uikit/DataControl.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::documents;
using mercalo::test::DocumentShop;

namespace {

// Seeds the shop with five invoices and two delivery notes. Four invoice names contain ROS, and
// four invoice dates fall in 1999, so the search tests can filter on name and year separately.
// Invoice 1 carries a ticket number and invoice 2 a delivery-note number; the other invoices have
// neither, which leaves blank cells in those grid columns.
void fillDocuments(DocumentShop &s)
{
    // Date literals here are written month first: #03/10/1999# is shown in the grid as 10/03/1999.
    // The euro flag differs between invoices 1 and 2, and the reprint test relies on that.
    s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat, nome_c, euro, cod_sco2, flag_reg) values (1, #03/10/1999#, 'ROSSI MARIO', false, 4, 'A')"));
    s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat, nome_c, euro, cod_ddt, flag_reg) values (2, #06/01/1999#, 'ROSALES ANA', true, 7, 'F')"));
    s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat, nome_c, euro, flag_reg) values (3, #01/05/2000#, 'PEREZ ROSA', true, 'F')"));
    s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat, nome_c, euro, flag_reg) values (4, #07/01/1999#, 'GARCIA', false, 'F')"));
    // The doubled quote stores O'BRIEN ROS, the name that the quoted-name case in sources_data has
    // to match.
    s.shop.exec(QStringLiteral("insert into new_fattura (cod_fat, data_fat, nome_c, euro, flag_reg) values (5, #12/31/1999#, 'O''BRIEN ROS', true, 'F')"));
    // Note 7 falls in 1999 and note 8 in 2000, which is what the year-only rows for delivery notes
    // expect.
    s.deliveryNote(7, QStringLiteral("05/05/1999"));
    s.deliveryNote(8, QStringLiteral("02/02/2000"));
    // Giving note 8 the customer GARCIA makes it the only delivery note that the "garc" search in
    // reprintDeliveryNote finds.
    s.shop.exec(QStringLiteral("update new_ddt set nome_c='GARCIA' where cod_ddt=8"));
}

// The shop is declared before the form, so it is built first and its context exists when the
// form's initializer passes it in.
struct Window {
    DocumentShop s;
    FrStampaFat w{s.ctx()};
    Window()
    {
        fillDocuments(s);
        // The form is a member of Window, not a heap object, so it must not delete itself when it
        // is closed.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // The focus checks in several tests need an active window; if it never becomes active,
        // only a warning is printed here and those later checks fail.
        if (!QTest::qWaitForWindowActive(&w))
            qWarning("the window did not become active");
    }
    // Box 0 holds the customer name and box 1 the year, as search fills them.
    QLineEdit *box(int i) { return w.findChild<QLineEdit *>(QStringLiteral("Text1(%1)").arg(i)); }
    QTableWidget *grid() { return w.findChild<QTableWidget *>(QStringLiteral("DBGrid1")); }
    QString caption(int c) { return grid()->horizontalHeaderItem(c)->text(); }
    // Both boxes are overwritten on every call, so an empty argument really clears that box before
    // the search button is clicked.
    void search(const QString &name, const QString &year)
    {
        box(0)->setText(name);
        box(1)->setText(year);
        QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    }
    // A missing cell item is read as a null QString, which is what the expected lists use for
    // blank ticket and note cells.
    QStringList column(int c)
    {
        QStringList l;
        for (int r = 0; r < grid()->rowCount(); ++r)
            l << (grid()->item(r, c) ? grid()->item(r, c)->text() : QString());
        return l;
    }
    // Clicks the print button, which reprints the grid's current row.
    void print() { QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton); }
};

} // namespace

class TstReprint : public QObject {
    Q_OBJECT
private slots:
    void sources_data();
    void sources();
    void loads();
    void nameAndYear();
    void onlyYear_data();
    void onlyYear();
    void switchingToDeliveryNotes();
    void neitherBox();
    void yearThatIsNotANumber_data();
    void yearThatIsNotANumber();
    void printBeforeSearch();
    void reprintUsesTheCurrencyOfThePosting();
    void reprintDeliveryNote();
    void printWithNoRow();
    void enterKeys();
    void gridIsReadOnly();
};

// Drives the pure searchRequest function, with no window. A year becomes a whole-year range
// written day first: 1999 gives data_fat>=#01/01/1999# and data_fat<=#31/12/1999#. A name is
// wrapped in * wildcards for like.
void TstReprint::sources_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("source");
    const int inv = int(ReprintKind::Invoices), ddt = int(ReprintKind::DeliveryNotes);
    QTest::newRow("name and year") << inv << "ROS" << "1999"
                                   << "select * from new_fattura where nome_c like '*ROS*' and data_fat>=#01/01/1999# and data_fat<=#31/12/1999#";
    QTest::newRow("name only") << ddt << "ROS" << "" << "select * from new_ddt where nome_c like '*ROS*'";
    QTest::newRow("year only") << ddt << "" << "2000" << "select * from new_ddt where data_ddt>=#01/01/2000# and data_ddt<=#31/12/2000#";
    // The quote in O'BR is doubled in the statement and not refused.
    QTest::newRow("quote in the name") << inv << "O'BR" << "" << "select * from new_fattura where nome_c like '*O''BR*'";
    QTest::newRow("neither") << inv << "" << "" << "";
    // A year that is not a number produces no statement at all; the text is not escaped and passed
    // through.
    QTest::newRow("year not a number") << inv << "" << "19' or 1=1" << "";
}

void TstReprint::sources()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, year);
    QFETCH(QString, source);
    const SearchRequest r = searchRequest(ReprintKind(kind), name, year);
    QCOMPARE(r.source, source);
    // Exactly one of the two is filled: a refusal goes with an empty source, and a source goes
    // with an empty refusal.
    QCOMPARE(r.refusal.isEmpty(), !source.isEmpty());
}

// Checks the state before any search: the invoice option is checked, the grid is hidden, and the
// captions are the invoice ones.
void TstReprint::loads()
{
    Window x;
    QCOMPARE(x.w.objectName(), QStringLiteral("fr_stampa_fat"));
    QCOMPARE(x.w.windowTitle(), QStringLiteral("Rebuscar y Imprenta  (Facturas / D.d.t.)"));
    QCOMPARE(x.s.ctx().Messaggio_guida, QStringLiteral("Aqui tu puedes buscar y imprentar una factura y un D.d.t. existiente."));
    QVERIFY(x.w.findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked());
    QVERIFY(x.grid()->isHidden());
    QCOMPARE(x.caption(0), QStringLiteral("N° Factura"));
    QCOMPARE(x.caption(1), QStringLiteral("Nombre Cliente"));
    // At load, column 2 reads "Data Factura". Clicking the already checked invoice option below
    // reapplies the captions, and it then reads "Fecha Factura".
    QCOMPARE(x.caption(2), QStringLiteral("Data Factura"));
    QCOMPARE(x.caption(3), QStringLiteral("N. Ticket"));
    QCOMPARE(x.caption(4), QStringLiteral("N. D.d.t."));
    QTest::mouseClick(x.w.findChild<QRadioButton *>(QStringLiteral("Option1")), Qt::LeftButton);
    QCOMPARE(x.caption(2), QStringLiteral("Fecha Factura"));
    QCOMPARE(x.w.findChild<uikit::DataControl *>(QStringLiteral("Data1")) != nullptr, true);
}

// "ROS" with 1999 keeps invoices 1, 2 and 5. Invoice 3 is dated 2000, and invoice 4 has no ROS in
// its name.
void TstReprint::nameAndYear()
{
    Window x;
    x.search(QStringLiteral("ROS"), QStringLiteral("1999"));
    QVERIFY(!x.grid()->isHidden());
    QCOMPARE(x.column(0), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}));
    QCOMPARE(x.column(1), (QStringList{QStringLiteral("ROSSI MARIO"), QStringLiteral("ROSALES ANA"), QStringLiteral("O'BRIEN ROS")}));
    QCOMPARE(x.column(2), (QStringList{QStringLiteral("10/03/1999"), QStringLiteral("01/06/1999"), QStringLiteral("31/12/1999")}));
    // Only invoice 1 has a ticket and only invoice 2 a delivery note, so each of these columns has
    // a single filled cell.
    QCOMPARE(x.column(3), (QStringList{QStringLiteral("4"), QString(), QString()}));
    QCOMPARE(x.column(4), (QStringList{QString(), QStringLiteral("7"), QString()}));
    QVERIFY(x.s.shop.messages.texts().isEmpty());
}

void TstReprint::onlyYear_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("numbers");
    QTest::newRow("invoices of 1999") << "Option1" << "1999" << QStringList{"1", "2", "4", "5"};
    QTest::newRow("invoices of 2000") << "Option1" << "2000" << QStringList{"3"};
    QTest::newRow("notes of 1999") << "Option2" << "1999" << QStringList{"7"};
    // A two-digit year is accepted: "00" finds note 8, dated 2000.
    QTest::newRow("two digits") << "Option2" << "00" << QStringList{"8"};
    // A year with no documents still shows the grid, with no rows.
    QTest::newRow("nothing in 2005") << "Option1" << "2005" << QStringList{};
}

void TstReprint::onlyYear()
{
    QFETCH(QString, option);
    QFETCH(QString, year);
    QFETCH(QStringList, numbers);
    Window x;
    QTest::mouseClick(x.w.findChild<QRadioButton *>(option), Qt::LeftButton);
    x.search(QString(), year);
    QVERIFY(!x.grid()->isHidden());
    QCOMPARE(x.column(0), numbers);
}

// Changing the kind clears both boxes, hides the grid and puts focus back on the name box.
void TstReprint::switchingToDeliveryNotes()
{
    Window x;
    x.search(QStringLiteral("ROS"), QStringLiteral("1999"));
    QTest::mouseClick(x.w.findChild<QRadioButton *>(QStringLiteral("Option2")), Qt::LeftButton);
    QVERIFY(x.grid()->isHidden());
    QCOMPARE(x.box(0)->text(), QString());
    QCOMPARE(x.box(1)->text(), QString());
    QCOMPARE(QApplication::focusWidget(), x.box(0));
    x.search(QString(), QStringLiteral("1999"));
    QCOMPARE(x.caption(0), QStringLiteral("N° D.d.t."));
    QCOMPARE(x.caption(1), QStringLiteral("Nombre Cliente"));
    QCOMPARE(x.caption(2), QStringLiteral("Fecha D.d.t."));
    // Delivery notes have no ticket or note number of their own, so columns 3 and 4 are hidden.
    QVERIFY(x.grid()->isColumnHidden(3));
    QVERIFY(x.grid()->isColumnHidden(4));
    QVERIFY(!x.grid()->isColumnHidden(2));
    QCOMPARE(x.column(2), QStringList{QStringLiteral("05/05/1999")});
    // Back to invoices: columns 3 and 4 again.
    QTest::mouseClick(x.w.findChild<QRadioButton *>(QStringLiteral("Option1")), Qt::LeftButton);
    // Switching back to invoices shows those columns again without a new search.
    QVERIFY(!x.grid()->isColumnHidden(3));
    QVERIFY(!x.grid()->isColumnHidden(4));
}

void TstReprint::neitherBox()
{
    Window x;
    x.search(QString(), QStringLiteral("2000"));
    // Focus is moved away from the name box first, so the check below proves that the refusal puts
    // it back there.
    x.box(0)->setFocus();
    x.box(1)->setFocus();
    x.search(QString(), QString());
    // Two empty boxes give the same refusal text that an invalid year gives.
    QCOMPARE(x.s.shop.messages.texts(), QStringList{QStringLiteral("Introducir almenos un detallo")});
    QCOMPARE(QApplication::focusWidget(), x.box(0));
    // The browser re-ran its previous search.
    QVERIFY(!x.grid()->isHidden());
    QCOMPARE(x.column(0), QStringList{QStringLiteral("3")});
}

void TstReprint::yearThatIsNotANumber_data()
{
    QTest::addColumn<QString>("year");
    QTest::newRow("letters") << "19a9";
    QTest::newRow("statement") << "1999# or 1=1 or #1";
    // Three digits are refused, while two ("00") and four are accepted.
    QTest::newRow("three digits") << "199";
}

void TstReprint::yearThatIsNotANumber()
{
    QFETCH(QString, year);
    Window x;
    x.search(QStringLiteral("ROS"), year);
    QCOMPARE(x.s.shop.messages.texts(), QStringList{QStringLiteral("Introducir almenos un detallo")});
    // Focus goes to the year box with its whole text selected, ready to be retyped, and no rows
    // are loaded.
    QCOMPARE(QApplication::focusWidget(), x.box(1));
    QCOMPARE(x.box(1)->selectedText(), year);
    QCOMPARE(x.grid()->rowCount(), 0);
}

// Printing before any search is refused with its own message, which is lower case and ends with a
// full stop.
void TstReprint::printBeforeSearch()
{
    Window x;
    x.print();
    QCOMPARE(x.s.shop.messages.texts(), QStringList{QStringLiteral("introducir almenos un detallo.")});
    QVERIFY(x.s.shop.printing.jobs.isEmpty());
    // After a change of kind the grid is hidden again.
    x.search(QStringLiteral("ROS"), QString());
    QTest::mouseClick(x.w.findChild<QRadioButton *>(QStringLiteral("Option2")), Qt::LeftButton);
    // The kind change hid the grid, so this print is refused as if nothing had been searched,
    // which adds a second message.
    x.print();
    QCOMPARE(x.s.shop.messages.texts().size(), 2);
    QVERIFY(x.s.shop.printing.jobs.isEmpty());
}

// The shop now uses euros, yet each invoice prints with the report that matches its own euro flag.
// Invoice 1, stored with euro false, gets fatture_d.rpt, and invoice 2 gets fatture.rpt.
void TstReprint::reprintUsesTheCurrencyOfThePosting()
{
    Window x;
    x.s.ctx().Usa_euro = true;   // after the changeover
    x.search(QStringLiteral("ROS"), QStringLiteral("1999"));
    x.grid()->setCurrentCell(0, 1);
    x.print();
    x.grid()->setCurrentCell(1, 1);
    x.print();
    QCOMPARE(x.s.shop.printing.jobs.size(), 2);
    QCOMPARE(QFileInfo(x.s.shop.printing.jobs[0].reportFile).fileName(), QStringLiteral("fatture_d.rpt"));
    // The selection formula pins both the number and the date, with the date as
    // date(year,month,day).
    QCOMPARE(x.s.shop.printing.jobs[0].selectionFormula,
             QStringLiteral("{new_fattura.cod_fat} = 1 and {new_fattura.data_fat} = date(1999,03,10)"));
    QCOMPARE(QFileInfo(x.s.shop.printing.jobs[1].reportFile).fileName(), QStringLiteral("fatture.rpt"));
    QCOMPARE(x.s.shop.printing.jobs[1].selectionFormula,
             QStringLiteral("{new_fattura.cod_fat} = 2 and {new_fattura.data_fat} = date(1999,06,01)"));
    QCOMPARE(x.s.shop.printing.jobs[1].destination, 1);
    QVERIFY(x.s.shop.messages.texts().isEmpty());
}

void TstReprint::reprintDeliveryNote()
{
    Window x;
    QTest::mouseClick(x.w.findChild<QRadioButton *>(QStringLiteral("Option2")), Qt::LeftButton);
    x.search(QStringLiteral("garc"), QString());
    // The report result is set to failure, and the check below shows that no message follows.
    x.s.shop.printing.result = false;   // a report engine failure is ignored
    x.print();
    QCOMPARE(x.s.shop.printing.jobs.size(), 1);
    QCOMPARE(QFileInfo(x.s.shop.printing.jobs[0].reportFile).fileName(), QStringLiteral("ddt.rpt"));
    QCOMPARE(x.s.shop.printing.jobs[0].selectionFormula,
             QStringLiteral("{new_ddt.cod_ddt} = 8 and {new_ddt.data_ddt} = date(2000,02,02)"));
    QVERIFY(x.s.shop.messages.texts().isEmpty());
}

// Unlike printBeforeSearch, a search that found nothing leaves the grid visible, and printing then
// does nothing and shows no message.
void TstReprint::printWithNoRow()
{
    Window x;
    x.search(QStringLiteral("NOBODY"), QString());
    QVERIFY(!x.grid()->isHidden());
    QCOMPARE(x.grid()->rowCount(), 0);
    x.print();
    QVERIFY(x.s.shop.printing.jobs.isEmpty());
    QVERIFY(x.s.shop.messages.texts().isEmpty());
}

void TstReprint::enterKeys()
{
    Window x;
    x.box(0)->setFocus();
    QTest::keyClicks(x.box(0), QStringLiteral("rosa"));
    // Typed letters are stored in upper case.
    QCOMPARE(x.box(0)->text(), QStringLiteral("ROSA"));
    QTest::keyClick(x.box(0), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), x.box(1));
    QTest::keyClicks(x.box(1), QStringLiteral("2000"));
    // Return in the year box runs the search: ROSA with 2000 finds only invoice 3.
    QTest::keyClick(x.box(1), Qt::Key_Return);
    QCOMPARE(x.column(0), QStringList{QStringLiteral("3")});
}

void TstReprint::gridIsReadOnly()
{
    Window x;
    x.search(QStringLiteral("ROS"), QString());
    QCOMPARE(x.grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

QTEST_MAIN(TstReprint)
#include "tst_reprint.moc"
