// The search window: the statements of its three frames, the number boxes, the Enter ring
// and the hand-over to the register windows.
#include "masterdata/Ricerche.h"
#include "masterdata/ui/FrmRicerche.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::masterdata;

using Typed = QMap<int, QString>;

namespace {

// Both texts are compared whole with what the window reports, so they must match it character for
// character.
const QString noDetail = QStringLiteral("introducir almenos un detallo.");
const QString notNumbers = QStringLiteral("Introducir numeros");

// The window has no parent and is not deleted here. Tests close it and rely on it deleting itself,
// which flushDeletes completes. activated() is called by hand so the window's on-activate work,
// such as setting the guide message, runs even if the activation wait only warns.
FrmRicerche *openSearch(test::TestShop &shop)
{
    auto *w = new FrmRicerche(shop.ctx);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
    w->activated();
    return w;
}

// Posted deleteLater requests are processed at once, so a closed window is really gone before a
// QPointer is checked or the shop is destroyed.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

int rows(test::TestShop &shop, const QString &statement)
{
    // A snapshot recordset is used only for its row count.
    auto rs = shop.db().openRecordset(statement, dbOpenSnapshot);
    return rs->recordCount();
}

} // namespace

class TstRicerche : public QObject {
    Q_OBJECT
private slots:
    void articleStatements_data();
    void articleStatements();
    void nameAndCodeStatements_data();
    void nameAndCodeStatements();
    void statementsFindTheRightRows();
    void letterInCodeBox_data();
    void letterInCodeBox();
    void enterRing();
    void enterAndLeavingNumberBoxWithLetters();
    void searchHandsOverAndCloses_data();
    void searchHandsOverAndCloses();
    void emptyFramesAsk_data();
    void emptyFramesAsk();
};

// Filled boxes are joined with " and " plus a second space. Name and producer are wrapped in *
// wildcards, while colour and size must match exactly. A price with a decimal comma or a dot
// grouping is rewritten as a plain number: "12,5" becomes 12.5 and "1.500" becomes 1500. An
// apostrophe is doubled, and a * typed by the user is kept as a wildcard.
void TstRicerche::articleStatements_data()
{
    QTest::addColumn<QStringList>("boxes");   // codbar, nome, produttore, prezzo, colore, taglia
    QTest::addColumn<QString>("statement");
    QTest::newRow("name and colour")
        << QStringList{"", "CAMI", "", "", "ROJO", ""}
        << "select * from magazzino where nome like '*CAMI*' and  colore = 'ROJO'";
    QTest::newRow("price alone") << QStringList{"", "", "", "1000", "", ""}
                                 << "select * from magazzino where prezzo_vendita = 1000";
    QTest::newRow("decimal comma price") << QStringList{"", "", "", "12,5", "", ""}
                                         << "select * from magazzino where prezzo_vendita = 12.5";
    QTest::newRow("grouped price") << QStringList{"", "", "", "1.500", "", ""}
                                   << "select * from magazzino where prezzo_vendita = 1500";
    QTest::newRow("every box")
        << QStringList{"8001", "CAMISA", "LEVI", "3000", "AZUL", "XL"}
        << "select * from magazzino where codbar='8001' and  nome like '*CAMISA*' and  descrizione like '*LEVI*'"
           " and  prezzo_vendita = 3000 and  colore = 'AZUL' and  taglia = 'XL'";
    QTest::newRow("apostrophes") << QStringList{"", "D'ANGELO", "L'OREAL", "", "", ""}
                                 << "select * from magazzino where nome like '*D''ANGELO*' and  descrizione like '*L''OREAL*'";
    QTest::newRow("typed wildcard stays") << QStringList{"", "CAM*ROJA", "", "", "", ""}
                                          << "select * from magazzino where nome like '*CAM*ROJA*'";
}

void TstRicerche::articleStatements()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, statement);
    // The six strings go into the statement in the same order as the column comment.
    const SearchStatement s = articleStatement({boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], boxes[5]});
    QVERIFY(s.ok());
    QCOMPARE(s.statement, statement);
}

// A supplier or customer code goes in unquoted, and a name gets * wildcards. The customer
// statement built from a name alone has two spaces before "where". Empty boxes give NoDetail, and
// a code that is not a number gives NotANumber. Both come with an empty statement, so the typed
// text never reaches SQL.
void TstRicerche::nameAndCodeStatements_data()
{
    QTest::addColumn<bool>("customers");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QString>("statement");
    QTest::newRow("supplier 7 and SA") << false << "7" << "SA" << int(SearchStatement::None)
                                       << "select * from fornitori where cod_for=7 and nome like '*SA*'";
    QTest::newRow("supplier code alone") << false << "7" << "" << int(SearchStatement::None)
                                         << "select * from fornitori where cod_for=7";
    QTest::newRow("customer PEREZ alone") << true << "" << "PEREZ" << int(SearchStatement::None)
                                          << "select * from clienti  where nome like '*PEREZ*'";
    QTest::newRow("customer code 12") << true << "12" << "" << int(SearchStatement::None)
                                      << "select * from clienti where cod_cli=12";
    QTest::newRow("customer apostrophe") << true << "" << "D'ANGELO" << int(SearchStatement::None)
                                         << "select * from clienti  where nome like '*D''ANGELO*'";
    QTest::newRow("nothing") << true << "" << "" << int(SearchStatement::NoDetail) << "";
    QTest::newRow("letters in the code") << false << "7 or 1=1" << "" << int(SearchStatement::NotANumber) << "";
}

void TstRicerche::nameAndCodeStatements()
{
    QFETCH(bool, customers);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, problem);
    QFETCH(QString, statement);
    const SearchStatement s = customers ? customerStatement(code, name) : supplierStatement(code, name);
    QCOMPARE(int(s.problem), problem);
    QCOMPARE(s.statement, statement);
}

// These rows are built so each search has a near miss that must be left out.
void TstRicerche::statementsFindTheRightRows()
{
    test::TestShop shop;
    shop.exec(QStringLiteral("insert into magazzino (cod_art, nome, colore, prezzo_vendita, prezzo_vendita_iva) values (1, 'CAMISA', 'ROJO', 1000, 1160)"));
    shop.exec(QStringLiteral("insert into magazzino (cod_art, nome, colore, prezzo_vendita, prezzo_vendita_iva) values (2, 'LA CAMILLA', 'ROJO CLARO', 862.07, 1000)"));
    shop.exec(QStringLiteral("insert into magazzino (cod_art, nome, colore, prezzo_vendita, prezzo_vendita_iva) values (3, 'CAMISETA', 'rojo', 12.5, 14.5)"));
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (7, 'TEXTIL SA')"));
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (8, 'SAL')"));
    shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'D''ANGELO PEREZ')"));
    auto article = [](const QString &nome, const QString &prezzo, const QString &colore) {
        return articleStatement({QString(), nome, QString(), prezzo, colore, QString()}).statement;
    };
    // Colour is an exact match, so 'ROJO CLARO' is excluded. The count of 2 is CAMISA plus
    // CAMISETA with lower-case 'rojo', so on this engine the comparison ignores case.
    QCOMPARE(rows(shop, article(QStringLiteral("CAMI"), QString(), QStringLiteral("ROJO"))), 2);  // not ROJO CLARO
    auto price = shop.db().openRecordset(article(QString(), QStringLiteral("1000"), QString()), dbOpenSnapshot);
    QCOMPARE(price->recordCount(), 1);
    // Row 2 has 1000 only as its price with VAT (its net is 862.07), so only row 1 matches.
    QCOMPARE(price->field(QStringLiteral("cod_art")).toInt(), 1);   // the net price, not the price with VAT
    QCOMPARE(rows(shop, article(QString(), QStringLiteral("12,5"), QString())), 1);
    QCOMPARE(rows(shop, supplierStatement(QStringLiteral("7"), QStringLiteral("SA")).statement), 1);
    // Code 7 is TEXTIL SA, whose name does not contain 'SAL', so both terms must hold and nothing
    // matches. By name alone, 'SA' matches both suppliers.
    QCOMPARE(rows(shop, supplierStatement(QStringLiteral("7"), QStringLiteral("SAL")).statement), 0);
    QCOMPARE(rows(shop, supplierStatement(QString(), QStringLiteral("SA")).statement), 2);
    // The insert stores a single apostrophe, and the doubled quote in the statement must find it.
    // Either part of the name finds the same customer.
    QCOMPARE(rows(shop, customerStatement(QString(), QStringLiteral("D'ANGELO")).statement), 1);
    QCOMPARE(rows(shop, customerStatement(QString(), QStringLiteral("PEREZ")).statement), 1);
}

// These are the price, supplier-code and customer-code boxes, each of which accepts digits only.
void TstRicerche::letterInCodeBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("price") << "Text3";
    QTest::newRow("supplier code") << "Text4";
    QTest::newRow("customer code") << "Text7";
}

// A digit alone raises no message. The first letter raises exactly one, leaves the text as typed,
// selects all of it and keeps the focus, so the user can overwrite it.
void TstRicerche::letterInCodeBox()
{
    QFETCH(QString, box);
    test::TestShop shop;
    FrmRicerche *w = openSearch(shop);
    auto *edit = w->findChild<QLineEdit *>(box);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1"));
    QVERIFY(shop.messages.texts().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("a"));
    QCOMPARE(shop.messages.texts(), QStringList{notNumbers});
    QCOMPARE(edit->text(), QStringLiteral("1a"));   // the text stays, as typed
    QCOMPARE(edit->selectedText(), QStringLiteral("1a"));
    QCOMPARE(QApplication::focusWidget(), edit);
    w->close();
    flushDeletes();
}

// Ten presses of Enter visit the article frame, then price, colour and size (Text3, Text6, Text9),
// then supplier code and name, then customer code and name. The tenth press wraps back to Text0.
void TstRicerche::enterRing()
{
    test::TestShop shop;
    FrmRicerche *w = openSearch(shop);
    QCOMPARE(shop.ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes buscar un articulo o un cliente o un proveedor."));
    QStringList visited;
    for (int i = 0; i < 10; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(visited, (QStringList{"Text0", "Text1", "Text2", "Text3", "Text6", "Text9", "Text4", "Text5", "Text7", "Text8"}));
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Text0"));
    // Text boxes turn to upper case as typed.
    QTest::keyClicks(w->box(0), QStringLiteral("abc"));
    QCOMPARE(w->box(0)->text(), QStringLiteral("ABC"));
    // Upper-casing the text must not raise the number message.
    QVERIFY(shop.messages.texts().isEmpty());
    w->close();
    flushDeletes();
}

// setText alone raises the message, so the check reacts to the text changing rather than to
// keystrokes. Enter or a tab-move away each raise it again and keep or return the focus to the
// box. Once the box holds a number, Enter moves on to Text5 as in the ring.
void TstRicerche::enterAndLeavingNumberBoxWithLetters()
{
    test::TestShop shop;
    FrmRicerche *w = openSearch(shop);
    QLineEdit *code = w->box(4);
    code->setFocus();
    code->setText(QStringLiteral("X"));
    QCOMPARE(shop.messages.texts(), QStringList{notNumbers});
    QTest::keyClick(code, Qt::Key_Return);          // stays
    QCOMPARE(shop.messages.texts().size(), 2);
    QCOMPARE(QApplication::focusWidget(), code);
    QCOMPARE(code->selectedText(), QStringLiteral("X"));
    w->box(5)->setFocus(Qt::TabFocusReason);        // leaving: back again
    QCOMPARE(shop.messages.texts().size(), 3);
    QCOMPARE(QApplication::focusWidget(), code);
    // A search with it is refused the same way: nothing is handed over.
    w->searchSuppliers();
    QCOMPARE(shop.messages.texts().last(), notNumbers);
    QVERIFY(shop.ctx.Sql_fornitori.isEmpty());
    QVERIFY(shop.windows.opened.isEmpty());
    code->setText(QStringLiteral("7"));
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->box(5));
    w->close();
    flushDeletes();
}

// Text is typed in lower case and is expected in upper case in the statement, because the boxes
// upper-case it as typed. Boxes 1 and 6 are article name and colour, 4 and 5 are supplier code and
// name, and 8 is customer name.
void TstRicerche::searchHandsOverAndCloses_data()
{
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("statement");
    QTest::newRow("articles") << Typed{{1, "cami"}, {6, "rojo"}} << "Command1" << "frmarticoli"
                              << "select * from magazzino where nome like '*CAMI*' and  colore = 'ROJO'";
    QTest::newRow("suppliers") << Typed{{4, "7"}, {5, "sa"}} << "Command2" << "frmfornitori"
                               << "select * from fornitori where cod_for=7 and nome like '*SA*'";
    QTest::newRow("customers") << Typed{{8, "perez"}} << "Command3" << "frmclienti"
                               << "select * from clienti  where nome like '*PEREZ*'";
}

void TstRicerche::searchHandsOverAndCloses()
{
    QFETCH(Typed, typed);
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, statement);
    test::TestShop shop;
    QPointer<FrmRicerche> w = openSearch(shop);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        QTest::keyClicks(w->box(it.key()), it.value());
    w->findChild<QPushButton *>(button)->click();
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(shop.windows.opened, QStringList{window});
    // Each register window receives its statement through its own context field, so the field
    // checked follows the window opened.
    const QString handed = window == QLatin1String("frmarticoli") ? shop.ctx.Sql_articoli
                           : window == QLatin1String("frmfornitori") ? shop.ctx.Sql_fornitori
                                                                      : shop.ctx.Sql_clienti;
    QCOMPARE(handed, statement);
    flushDeletes();
    // After a successful search the window has deleted itself.
    QVERIFY(w.isNull());   // a second search needs the menu again
}

// Text in another frame's box does not count as a detail for the pressed button.
void TstRicerche::emptyFramesAsk_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("articles") << "Command1";
    QTest::newRow("suppliers") << "Command2";
    QTest::newRow("customers") << "Command3";
}

void TstRicerche::emptyFramesAsk()
{
    QFETCH(QString, button);
    test::TestShop shop;
    QPointer<FrmRicerche> w = openSearch(shop);
    // The articles button is given only the customer-name box (8). The other two buttons are given
    // only the article-name box (1).
    w->box(button == QLatin1String("Command1") ? 8 : 1)->setText(QStringLiteral("OTHER FRAME"));
    w->findChild<QPushButton *>(button)->click();
    QCOMPARE(shop.messages.texts(), QStringList{noDetail});
    QVERIFY(shop.windows.opened.isEmpty());
    QVERIFY(shop.ctx.Sql_articoli.isEmpty() && shop.ctx.Sql_clienti.isEmpty() && shop.ctx.Sql_fornitori.isEmpty());
    flushDeletes();
    // A refused search leaves the window alive and visible, unlike a successful one.
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
    w->close();
    flushDeletes();
}

QTEST_MAIN(TstRicerche)
#include "tst_ricerche.moc"
