// The stock window through its controls: the search, the booking by keys, the focus, the
// details hand-over, the reorder list, the resize rule and the data-control message.
#include "stock/StockGridModel.h"
#include "stock/ui/FrmMagazzino1.h"
#include "store/Regional.h"
#include "support/TestShop.h"
#include "uikit/Twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QPointer>
#include <QResizeEvent>
#include <QtTest>

using namespace mercalo;
using namespace mercalo::stock;
using mercalo::test::TestShop;

namespace {

// Three articles on a 21 % rate with starting stocks 10, 5 and 1, so the sum of stocks is 16. The
// third barcode contains an apostrophe.
struct Shop : TestShop {
    int pan = 0, sal = 0, vino = 0;
    Shop()
    {
        exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 21)"));
        openRates();
        pan = addArticle(QStringLiteral("8001"), QStringLiteral("PAN"), 121, 0.73, 1, 10);
        sal = addArticle(QStringLiteral("8002"), QStringLiteral("SAL"), 121, 0.73, 1, 5);
        vino = addArticle(QStringLiteral("D'ORO"), QStringLiteral("VINO"), 121, 0.73, 1, 1);
        // Every row gets previsto 20, so after a booking the reorder is 20 minus the new stock.
        exec(QStringLiteral("update magazzino set previsto = 20, prezzo_acquisto = 100, prezzo_acquisto_e = 0.6"));
    }
    double stock(int code)
    {
        return Regional::toNumber(value(QStringLiteral("select giacenza from magazzino where cod_art=") + Regional::numberText(code)));
    }
    int purchases() { return value(QStringLiteral("select count(*) from acquisti")).toInt(); }
};

// Finds a control by object name. It warns with the name when the control is missing, so a later
// null dereference can be traced. It returns null in that case.
template <typename T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c) qWarning("no control %s", name);
    return c;
}

// Reads cod_art of the window's current row through the grid model.
QVariant currentCode(FrmMagazzino1 &w)
{
    return w.model()->rowValues(w.currentRow()).value(QStringLiteral("cod_art"));
}

// Shows the window and makes it the active one, as the main window does.
void showActive(FrmMagazzino1 &w)
{
    w.show();
    w.activateWindow();
    // Waiting until the window is active makes the focus checks that follow meaningful.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.activated();
}

} // namespace

class TestFrmMagazzino1 : public QObject {
    Q_OBJECT
private slots:
    void controlsAndCaptions();
    void activationSetsHelpAndFocus();
    void searchAndBookByKeys();
    void bookingByButton();
    void unknownBarcodeLeavesNoArticle();
    void emptySearchOnlyEmptiesTheBox();
    void boxesUpperCaseAndClickSelects();
    void quantityWithLetters();
    void detailsHandsTheArticleOver();
    void reorderListPrints();
    void resizeRule_data();
    void resizeRule();
    void dataControlMoves();
    void dataErrorMessage();
    void gridIsLazy();
    void closeShrinksAndGoes();
};

void TestFrmMagazzino1::controlsAndCaptions()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    QCOMPARE(w.objectName(), QStringLiteral("frmmagazzino1"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Cargo de almacen"));
    QCOMPARE(child<QLabel>(w, "Label2(1)")->text(), QStringLiteral("BUSCA POR CODIGO de BARRA"));
    QCOMPARE(child<QLabel>(w, "Label2(0)")->text(), QStringLiteral("CANTIDAD"));
    QVERIFY(child<QLineEdit>(w, "Text1"));
    QVERIFY(child<QLineEdit>(w, "Text2"));
    QVERIFY(child<QWidget>(w, "datPrimaryRS"));
    // Each entry is the object name, the caption with its & mnemonic, and the tooltip.
    const struct { const char *name, *text, *tip; } buttons[] = {
        {"Command2", "&Busca", "Busca Articulo"},
        {"Command1", "C&arga Descarga", "( - para Descargo)"},
        {"Command3", "&Detalles", "Detalle de articulo"},
        {"Command4", "Imprenta &Integra.", "Imprenta Integracion"},
        {"cmdClose", "&Salida", "Salida"},
    };
    for (const auto &b : buttons) {
        QPushButton *p = child<QPushButton>(w, b.name);
        QVERIFY(p);
        QCOMPARE(p->text(), QLatin1String(b.text));
        QCOMPARE(p->toolTip(), QLatin1String(b.tip));
    }
    QTableView *grid = child<QTableView>(w, "grdDataGrid");
    QVERIFY(grid);
    QStringList captions;
    // The header captions are read from the model, one per column, nine expected.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        captions << grid->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(captions, QStringList({"Articulo", "Productor", "Codigo Rallado", "Un.Med.", "Cantidad", "Seguridad",
                                    "Seccion", "Integracion", "Prevision"}));
    // The whole table, on its first article; the grid does not edit rows.
    QCOMPARE(grid->model()->rowCount(), 3);
    // The window opens on its first row, PAN.
    QCOMPARE(currentCode(w).toInt(), shop.pan);
    QCOMPARE(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("PAN"));
    // Column 4 (Cantidad) shows PAN's stock, 10.
    QCOMPARE(grid->model()->data(grid->model()->index(0, 4)).toString(), QStringLiteral("10"));
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void TestFrmMagazzino1::activationSetsHelpAndFocus()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    QCOMPARE(shop.ctx.Messaggio_guida, QStringLiteral("Aqui tu puedes cargar los articulos en tu almacen."));
    // Activation puts the caret in Text2, the barcode box.
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text2"));
}

void TestFrmMagazzino1::searchAndBookByKeys()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    QLineEdit *text1 = child<QLineEdit>(w, "Text1");
    QLineEdit *text2 = child<QLineEdit>(w, "Text2");

    // Text2 is the barcode box and Text1 the quantity box. Return in Text2 searches, empties it
    // and moves focus to the quantity.
    QTest::keyClicks(text2, QStringLiteral("8002"));
    QTest::keyClick(text2, Qt::Key_Return);
    QCOMPARE(currentCode(w).toInt(), shop.sal);
    QCOMPARE(text2->text(), QString());
    QCOMPARE(QApplication::focusWidget(), text1);

    QTest::keyClicks(text1, QStringLiteral("-3"));
    QTest::keyClick(text1, Qt::Key_Return);
    // SAL: 5 − 3 = 2, and its reorder 20 − 2 = 18. PAN is untouched.
    QCOMPARE(shop.stock(shop.sal), 2.0);
    QCOMPARE(shop.value(QStringLiteral("select integrazione from magazzino where codbar='8002'")).toDouble(), 18.0);
    QCOMPARE(shop.stock(shop.pan), 10.0);
    QCOMPARE(shop.purchases(), 1);
    QCOMPARE(shop.value(QStringLiteral("select quanti from acquisti")).toDouble(), -3.0);
    // Ready for the next barcode; the grid shows the new stock and stays on the article.
    QCOMPARE(text1->text(), QString());
    QCOMPARE(QApplication::focusWidget(), text2);
    QCOMPARE(currentCode(w).toInt(), shop.sal);
    // Column 4 of the current row shows the stock read again after the booking.
    QCOMPARE(w.model()->data(w.model()->index(w.currentRow(), 4)).toString(), QStringLiteral("2"));
    // No override cursor is left behind by the booking.
    QVERIFY(!QGuiApplication::overrideCursor());

    // A barcode with an apostrophe is found too.
    QTest::keyClicks(text2, QStringLiteral("D'ORO"));
    // The keypad Enter key works like Return.
    QTest::keyClick(text2, Qt::Key_Enter);
    QCOMPARE(currentCode(w).toInt(), shop.vino);
    QTest::keyClick(text1, Qt::Key_Return);   // an empty quantity books 0
    // VINO keeps its stock of 1, yet a second acquisti row is written.
    QCOMPARE(shop.stock(shop.vino), 1.0);
    QCOMPARE(shop.purchases(), 2);
    QCOMPARE(shop.value(QStringLiteral("select quanti from acquisti where cod_art=") + Regional::numberText(shop.vino)).toDouble(), 0.0);
}

void TestFrmMagazzino1::bookingByButton()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    // Row 2 is VINO, whose stock goes 1 + 4 = 5.
    w.setCurrentRow(2);
    child<QLineEdit>(w, "Text1")->setText(QStringLiteral("4"));
    QTest::mouseClick(child<QPushButton>(w, "Command1"), Qt::LeftButton);
    QCOMPARE(shop.stock(shop.vino), 5.0);
    QCOMPARE(child<QLineEdit>(w, "Text1")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text2"));
}

void TestFrmMagazzino1::unknownBarcodeLeavesNoArticle()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    QLineEdit *text1 = child<QLineEdit>(w, "Text1");
    QLineEdit *text2 = child<QLineEdit>(w, "Text2");
    w.setCurrentRow(1);
    // This barcode matches no article. The row selected before it must be dropped too.
    text2->setText(QStringLiteral("9999"));
    QTest::mouseClick(child<QPushButton>(w, "Command2"), Qt::LeftButton);
    QCOMPARE(shop.messages.shown.size(), 0);     // not reported
    // A failed search leaves no current row, so later actions have no article to act on.
    QCOMPARE(w.currentRow(), -1);
    QCOMPARE(text2->text(), QString());
    QCOMPARE(QApplication::focusWidget(), text1);
    // Nothing to hand over to the article window either.
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    QVERIFY(shop.windows.opened.isEmpty());
    QVERIFY(shop.ctx.Sql_articoli.isEmpty());
    text1->setFocus();
    // A quantity typed now lands on no article.
    QTest::keyClicks(text1, QStringLiteral("5"));
    QTest::keyClick(text1, Qt::Key_Return);
    QCOMPARE(shop.purchases(), 0);
    // 10 + 5 + 1: no stock changed.
    QCOMPARE(shop.stock(shop.pan) + shop.stock(shop.sal) + shop.stock(shop.vino), 16.0);
    QCOMPARE(QApplication::focusWidget(), text2);
}

void TestFrmMagazzino1::emptySearchOnlyEmptiesTheBox()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    w.setCurrentRow(1);
    // With Text2 empty, search leaves the current row as it was and only gives Text2 the focus
    // back.
    w.search();
    QCOMPARE(w.currentRow(), 1);
    QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w, "Text2"));
}

void TestFrmMagazzino1::boxesUpperCaseAndClickSelects()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    QLineEdit *text1 = child<QLineEdit>(w, "Text1");
    QLineEdit *text2 = child<QLineEdit>(w, "Text2");
    // Typed letters come out upper-case in the barcode box, so "d'oro" finds the article "D'ORO".
    QTest::keyClicks(text2, QStringLiteral("d'oro"));
    QCOMPARE(text2->text(), QStringLiteral("D'ORO"));
    QTest::keyClick(text2, Qt::Key_Return);
    QCOMPARE(currentCode(w).toInt(), shop.vino);
    // The quantity box keeps what is typed; a click selects all of it.
    QTest::keyClicks(text1, QStringLiteral("3kg"));
    QCOMPARE(text1->text(), QStringLiteral("3kg"));
    QTest::mouseClick(text1, Qt::LeftButton, {}, QPoint(2, text1->height() / 2));
    // QTRY waits because the select-all may arrive after the click.
    QTRY_COMPARE(text1->selectedText(), QStringLiteral("3kg"));
}

void TestFrmMagazzino1::quantityWithLetters()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    showActive(w);
    QLineEdit *text1 = child<QLineEdit>(w, "Text1");
    QTest::keyClicks(text1, QStringLiteral("12abc"));
    QCOMPARE(text1->text(), QStringLiteral("12abc"));
    // book() returns the booking result directly. "12abc" books 12 on PAN: 10 + 12 = 22, and the
    // reorder is 20 − 22 = −2.
    const BookingResult r = w.book();
    QCOMPARE(r.quantity, 12.0);
    QCOMPARE(shop.stock(shop.pan), 22.0);
    QCOMPARE(shop.value(QStringLiteral("select integrazione from magazzino where cod_art=") + Regional::numberText(shop.pan)).toDouble(), -2.0);
}

void TestFrmMagazzino1::detailsHandsTheArticleOver()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    w.setCurrentRow(1);
    QTest::mouseClick(child<QPushButton>(w, "Command3"), Qt::LeftButton);
    // The hand-over text has a blank after "cod_art=" followed by the current row's code.
    QCOMPARE(shop.ctx.Sql_articoli, QStringLiteral("select * from magazzino where cod_art= ") + QString::number(shop.sal));
    // Only the article window is asked to open, by its object name.
    QCOMPARE(shop.windows.opened, QStringList({"frmarticoli"}));
}

void TestFrmMagazzino1::reorderListPrints()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    QTest::mouseClick(child<QPushButton>(w, "Command4"), Qt::LeftButton);
    QCOMPARE(shop.printing.jobs.size(), 1);
    // The reorder list is sent with destination 1, using integra.rpt from the shop folder and no
    // selection formula.
    QCOMPARE(shop.printing.jobs[0].destination, 1);
    QCOMPARE(shop.printing.jobs[0].reportFile, shop.folder() + QStringLiteral("/integra.rpt"));
    QCOMPARE(shop.printing.jobs[0].selectionFormula, QString());
}

void TestFrmMagazzino1::resizeRule_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("start") << QSize(720, 480);
    QTest::newRow("taller") << QSize(900, 700);
    QTest::newRow("small") << QSize(400, 200);
    // At 60 pixels high the computed grid height would be negative, so it is expected to clamp to
    // 0.
    QTest::newRow("below the strip") << QSize(300, 60);
}

// The grid fills from the top down to uikit::px(30) above the button strip, which sits at the
// bottom. Example: 480 − strip height − px(30).
void TestFrmMagazzino1::resizeRule()
{
    QFETCH(QSize, size);
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    w.show();
    w.resize(size);
    // QTRY because the window system may apply the resize later.
    QTRY_COMPARE(w.size(), size);
    QTableView *grid = child<QTableView>(w, "grdDataGrid");
    const int expected = size.height() - w.buttonStrip()->height() - uikit::px(30);
    QCOMPARE(grid->height(), qMax(0, expected));
    QCOMPARE(grid->y(), 0);
    QCOMPARE(w.buttonStrip()->geometry().bottom(), size.height() - 1);
}

void TestFrmMagazzino1::dataControlMoves()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    QWidget *data = child<QWidget>(w, "datPrimaryRS");
    QLabel *caption = data->findChild<QLabel *>(QStringLiteral("caption"));
    // The caption counts records from 1 while rows count from 0.
    QCOMPARE(caption->text(), QStringLiteral("Record: 1"));
    QTest::mouseClick(data->findChild<QToolButton *>(QStringLiteral("last")), Qt::LeftButton);
    // Last moves to row 2, shown as "Record: 3". Previous then goes back to SAL.
    QCOMPARE(w.currentRow(), 2);
    QCOMPARE(caption->text(), QStringLiteral("Record: 3"));
    QTest::mouseClick(data->findChild<QToolButton *>(QStringLiteral("previous")), Qt::LeftButton);
    QCOMPARE(currentCode(w).toInt(), shop.sal);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestFrmMagazzino1::dataErrorMessage()
{
    Shop shop;
    FrmMagazzino1 w(shop.ctx);
    // Dropping magazzino makes the next read of the grid fail.
    shop.exec(QStringLiteral("drop table magazzino"));
    w.refreshGrid();
    QTRY_COMPARE(shop.messages.shown.size(), 1);
    // The message starts with the fixed prefix, names the failing table and offers only Ok.
    QVERIFY(shop.messages.shown[0].text.startsWith(QStringLiteral("Data error event hit err:")));
    QVERIFY(shop.messages.shown[0].text.contains(QStringLiteral("magazzino")));
    QCOMPARE(shop.messages.shown[0].buttons, Messages::Ok);
    QCOMPARE(w.model()->rowCount(), 0);
    // Told once, not once for every read that fails after it.
    w.refreshGrid();
    // The wait gives any queued second message time to appear.
    QTest::qWait(20);
    QCOMPARE(shop.messages.shown.size(), 1);
}

void TestFrmMagazzino1::gridIsLazy()
{
    Shop shop;
    // The 3000 inserts are committed together in one transaction.
    shop.db().beginTransaction();
    for (int i = 0; i < 3000; ++i)
        shop.db().executeNative(QStringLiteral("INSERT INTO magazzino (cod_art, codbar, nome) VALUES (?, ?, ?)"),
                                {1000 + i, QStringLiteral("B%1").arg(i), QStringLiteral("ART %1").arg(i)});
    shop.db().commit();
    FrmMagazzino1 w(shop.ctx);
    // 3000 new rows plus the three of Shop.
    QCOMPARE(w.model()->rowCount(), 3003);
    // The last article is found and shown without reading the rows before it.
    child<QLineEdit>(w, "Text2")->setText(QStringLiteral("b2999"));
    w.search();
    // Row 3002 holds code 1000 + 2999 = 3999.
    QCOMPARE(w.currentRow(), 3002);
    QCOMPARE(currentCode(w).toInt(), 3999);
    QCOMPARE(w.model()->data(w.model()->index(3002, 0)).toString(), QStringLiteral("ART 2999"));
    // The three Shop articles come first, so row 1500 holds B1497.
    QCOMPARE(w.model()->data(w.model()->index(1500, 2)).toString(), QStringLiteral("B1497"));
}

void TestFrmMagazzino1::closeShrinksAndGoes()
{
    Shop shop;
    // QPointer becomes null when the window is deleted, which lets the test see that closing
    // destroys it.
    QPointer<FrmMagazzino1> w = new FrmMagazzino1(shop.ctx);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QList<QSize> sizes;
    // Record the sizes the window goes through on its way out.
    struct Watch : QObject {
        QList<QSize> *sizes;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Resize) sizes->append(static_cast<QResizeEvent *>(e)->size());
            return false;
        }
    } watch;
    watch.sizes = &sizes;
    w->installEventFilter(&watch);
    QTest::mouseClick(child<QPushButton>(*w, "cmdClose"), Qt::LeftButton);
    QTRY_VERIFY(w.isNull());
    // More than ten sizes show a stepwise shrink rather than one jump, ending at 4 by 4 or less.
    QVERIFY(sizes.size() > 10);
    QVERIFY(sizes.last().width() <= 4 && sizes.last().height() <= 4);
    QVERIFY(!QGuiApplication::overrideCursor());
}

QTEST_MAIN(TestFrmMagazzino1)
#include "tst_frmmagazzino1.moc"
