// The supplier-article window: the first article by the beginning of its name, the current
// supplier line, the list of linked suppliers and the way to the supplier's record.
#include "masterdata/FornitoriArticoli.h"
#include "masterdata/ui/FrmForArt.h"
#include "masterdata/ui/FrmFornitori.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::masterdata;

namespace {

// Values are put into the SQL text unquoted except the name. Callers pass "null" for a missing
// price and double any apostrophe in the name themselves.
void article(test::TestShop &shop, int code, const QString &name, const QString &codFor, const QString &lire,
             const QString &euro)
{
    shop.exec(QStringLiteral("insert into magazzino (cod_art, nome, cod_for, prezzo_acquisto, prezzo_acquisto_e) values (%1, '%2', %3, %4, %5)")
                  .arg(code).arg(name, codFor, lire, euro));
}

// The name is stored exactly as given, so surrounding spaces stay in the table.
void supplier(test::TestShop &shop, int code, const QString &name)
{
    shop.exec(QStringLiteral("insert into fornitori (cod_for, nome) values (%1, '%2')").arg(code).arg(name));
}

// Nothing checks that the supplier or the article exists, which lets tests link to missing ones.
void link(test::TestShop &shop, int codFor, int codArt)
{
    shop.exec(QStringLiteral("insert into for_art (cod_for, cod_art) values (%1, %2)").arg(codFor).arg(codArt));
}

// Each entry becomes "text=code", with the code from the item's UserRole data, so both the order
// and the hidden codes are compared.
QStringList listed(QListWidget *list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text() + QLatin1Char('=') + list->item(i)->data(Qt::UserRole).toString();
    return t;
}

// Opens a FrmForArt and finds its search box, supplier line and supplier list by object name
// before showing it.
struct Window {
    FrmForArt *w;
    QLineEdit *text1, *text2;
    QListWidget *list;
    explicit Window(test::TestShop &shop) : w(new FrmForArt(shop.ctx))
    {
        text1 = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
        text2 = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
        list = w->findChild<QListWidget *>(QStringLiteral("List1"));
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w)) qWarning("window not active");
    }
    // Closes the window and flushes deferred deletions. A window still alive afterwards is deleted
    // here, so no test leaves one behind.
    ~Window()
    {
        QPointer<QWidget> p(w);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (p) delete w;
    }
    // Enter in the search box runs the search.
    void searchFor(const QString &text)
    {
        text1->setText(text);
        QTest::keyClick(text1, Qt::Key_Return);
    }
};

} // namespace

class TstForArt : public QObject {
    Q_OBJECT
private slots:
    void masks_data();
    void masks();
    void firstArticleByPrefix();
    void supplierCodeZeroStillListsEarlier();
    void earlierAndCurrentSupplier();
    void missingSuppliersSkipped();
    void emptyNameAndNoMatch();
    void apostropheInName();
    void detailsOpensSupplierFiltered();
};

void TstForArt::masks_data()
{
    QTest::addColumn<QString>("lire");
    QTest::addColumn<QString>("euro");
    QTest::addColumn<QString>("line");
    // The line is the trimmed supplier name, two spaces, lire with thousands dots and no decimals,
    // then euro with thousands dots and up to two decimals after a comma. 9 shows as "9," with a
    // bare comma, 7420.456 rounds to "7.420,46", and null prices show nothing.
    QTest::newRow("1500 and 9") << "1500" << "9" << "TEXTIL SA  Lire:1.500   Euro:9,";
    QTest::newRow("decimals") << "1234567" << "7420.456" << "TEXTIL SA  Lire:1.234.567   Euro:7.420,46";
    QTest::newRow("one decimal") << "0" << "0.5" << "TEXTIL SA  Lire:0   Euro:0,5";
    QTest::newRow("null prices") << "null" << "null" << "TEXTIL SA  Lire:   Euro:";
}

void TstForArt::masks()
{
    QFETCH(QString, lire);
    QFETCH(QString, euro);
    QFETCH(QString, line);
    test::TestShop shop;
    supplier(shop, 5, QStringLiteral("TEXTIL SA  "));
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("5"), lire, euro);
    Window win(shop);
    win.searchFor(QStringLiteral("CAM"));
    QCOMPARE(win.text2->text(), line);
}

void TstForArt::firstArticleByPrefix()
{
    test::TestShop shop;
    article(shop, 1, QStringLiteral("PANTALON"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    article(shop, 2, QStringLiteral("CAMPO  "), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    article(shop, 3, QStringLiteral("CAMISA"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    // The first of the two in the order the store gives the rows of the search.
    auto rs = shop.db().openRecordset(QStringLiteral("select cod_art,cod_for,nome,prezzo_acquisto, prezzo_acquisto_e "
                                                     "from magazzino where nome like 'CAM*'"), dbOpenSnapshot);
    QCOMPARE(rs->recordCount(), 2);
    const QString first = rs->field(QStringLiteral("nome")).toString().trimmed();
    // CAMPO is stored with trailing spaces, so the name is trimmed before comparing.
    QVERIFY(first == QStringLiteral("CAMISA") || first == QStringLiteral("CAMPO"));
    Window win(shop);
    // Lower-case "cam" finds the upper-case names. Article cod_for 0 leaves the supplier line
    // empty.
    win.searchFor(QStringLiteral("cam"));
    QCOMPARE(win.text1->text(), first);   // the full name, trimmed
    QCOMPARE(win.text2->text(), QString());
    QCOMPARE(shop.ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes buscar los articulos y los proveedores."));
}

void TstForArt::supplierCodeZeroStillListsEarlier()
{
    test::TestShop shop;
    supplier(shop, 3, QStringLiteral("TRES"));
    supplier(shop, 5, QStringLiteral("CINCO"));
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("0"), QStringLiteral("1500"), QStringLiteral("9"));
    link(shop, 3, 1);
    link(shop, 5, 1);
    // The link to supplier 0 names no stored supplier and is left out. The link of article 2
    // belongs to another article, so the list holds TRES and CINCO in link order.
    link(shop, 0, 1);
    link(shop, 3, 2);   // another article's link
    Window win(shop);
    win.searchFor(QStringLiteral("CAMISA"));
    QCOMPARE(win.text2->text(), QString());
    QCOMPARE(listed(win.list), (QStringList{QStringLiteral("TRES=3"), QStringLiteral("CINCO=5")}));
}

void TstForArt::earlierAndCurrentSupplier()
{
    test::TestShop shop;
    supplier(shop, 5, QStringLiteral("CINCO"));
    // The spaces around " TRES " do not reach the list, which shows "TRES".
    supplier(shop, 3, QStringLiteral(" TRES "));
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("5"), QStringLiteral("1500"), QStringLiteral("9"));
    link(shop, 3, 1);
    link(shop, 5, 1);
    Window win(shop);
    win.searchFor(QStringLiteral("CAMISA"));
    QCOMPARE(win.text2->text(), QStringLiteral("CINCO  Lire:1.500   Euro:9,"));
    QCOMPARE(listed(win.list), (QStringList{QStringLiteral("TRES=3"), QStringLiteral("CINCO=5")}));
    // A second search starts afresh.
    win.searchFor(QStringLiteral("CAMISA"));
    QCOMPARE(win.list->count(), 2);
}

void TstForArt::missingSuppliersSkipped()
{
    // A supplier may be deleted while articles still name it: the window copes.
    test::TestShop shop;
    supplier(shop, 3, QStringLiteral("TRES"));
    supplier(shop, 5, QStringLiteral("CINCO"));
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("5"), QStringLiteral("1500"), QStringLiteral("9"));
    link(shop, 3, 1);
    link(shop, 5, 1);
    link(shop, 3, 1);
    FrmFornitori *register_ = new FrmFornitori(shop.ctx);
    // moveLast reaches supplier 5, the last row, which the queued Yes deletes. The duplicated link
    // to 3 is listed twice, while the link to the deleted 5 is skipped.
    register_->dataControl()->moveLast();
    shop.messages.answers << Messages::AnswerYes;
    register_->deleteRow();
    // Closes and flushes deferred deletions, as Window's destructor does.
    register_->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(shop.value(QStringLiteral("select count(*) from fornitori where cod_for=5")).toInt(), 0);

    Window win(shop);
    win.searchFor(QStringLiteral("CAMISA"));
    QCOMPARE(win.text2->text(), QString());
    QCOMPARE(listed(win.list), (QStringList{QStringLiteral("TRES=3"), QStringLiteral("TRES=3")}));
}

void TstForArt::emptyNameAndNoMatch()
{
    test::TestShop shop;
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    Window win(shop);
    // An empty search shows a message and puts focus back in the search box.
    win.searchFor(QString());
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Introducir articulo")});
    QCOMPARE(QApplication::focusWidget(), win.text1);
    shop.messages.clear();
    // A search with no match keeps the typed text and clears the previous supplier line without a
    // message.
    win.text2->setText(QStringLiteral("OLD"));
    win.searchFor(QStringLiteral("ZAPATO"));
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(win.text1->text(), QStringLiteral("ZAPATO"));
    QCOMPARE(win.text2->text(), QString());
    // details() with no supplier selected asks for one and opens no window.
    win.w->details();
    QCOMPARE(shop.messages.texts(), QStringList{QStringLiteral("Seleccionar proveedor")});
    QVERIFY(shop.windows.opened.isEmpty());
}

void TstForArt::apostropheInName()
{
    test::TestShop shop;
    // The SQL literal doubles the apostrophe, so the stored name has one. "L'OR" must find it
    // without any message.
    article(shop, 1, QStringLiteral("L''OREAL CREMA"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"));
    Window win(shop);
    win.searchFor(QStringLiteral("L'OR"));
    QVERIFY(shop.messages.texts().isEmpty());
    QCOMPARE(win.text1->text(), QStringLiteral("L'OREAL CREMA"));
    // A wildcard the user types stays a wildcard.
    win.searchFor(QStringLiteral("*CREMA"));
    QCOMPARE(win.text1->text(), QStringLiteral("L'OREAL CREMA"));
}

void TstForArt::detailsOpensSupplierFiltered()
{
    test::TestShop shop;
    supplier(shop, 3, QStringLiteral("TRES"));
    supplier(shop, 5, QStringLiteral("CINCO"));
    article(shop, 1, QStringLiteral("CAMISA"), QStringLiteral("5"), QStringLiteral("1500"), QStringLiteral("9"));
    link(shop, 3, 1);
    link(shop, 5, 1);
    Window win(shop);
    win.searchFor(QStringLiteral("CAMISA"));
    // Row 0 is TRES, code 3. Command3 opens the supplier register filtered on that code, with a
    // space after "=", and returns focus to the search box with its text selected.
    win.list->setCurrentRow(0);
    win.w->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
    QCOMPARE(shop.windows.opened, QStringList{QStringLiteral("frmfornitori")});
    QCOMPARE(shop.ctx.Sql_fornitori, QStringLiteral("select * from fornitori where cod_for= 3"));
    QCOMPARE(QApplication::focusWidget(), win.text1);
    QCOMPARE(win.text1->selectedText(), QStringLiteral("CAMISA"));
    // The supplier window loaded now browses that supplier only.
    auto *suppliers = new FrmFornitori(shop.ctx);
    QCOMPARE(suppliers->dataControl()->recordset()->recordCount(), 1);
    QCOMPARE(suppliers->field(0)->text(), QStringLiteral("TRES"));
    suppliers->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(shop.ctx.Sql_fornitori.isEmpty());
}

QTEST_MAIN(TstForArt)
#include "tst_for_art.moc"
