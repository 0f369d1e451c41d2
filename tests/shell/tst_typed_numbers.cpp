// Numbers typed as a Spanish user types them, into the article register opened from the real
// main window, stored as the values they read as whatever the machine's locale (this test runs
// under the Spanish locale and again under others).
#include "MainWindowProgram.h"
#include "store/Regional.h"
#include "support/MachineLocale.h"
#include "uikit/Language.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace mercalo;
using namespace mercalo::test;

class TypedNumbersTest : public QObject {
    Q_OBJECT

    static void rates(TestShop &shop)
    {
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (1, 4)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (2, 7)"));
        shop.exec(QStringLiteral("insert into aliquote (cod_aliquota, iva) values (3, 16)"));
        shop.openRates();
    }
    // A shop in euros with one article at 0,74 (16 % VAT), and the article register as the user
    // opens it: "A&rticulos" in "&Cuadros".
    static QWidget *openOnOneArticle(Program &p)
    {
        p.shop.ctx.Usa_euro = true;
        rates(p.shop);
        p.shop.addArticle(QStringLiteral("8412345678905"), QStringLiteral("ACEITE"), 100, 0.74, 3, 5);
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("A&rticulos"), -1);
        QTest::qWait(20);
        QWidget *w = p.activeWindow();
        return w && w->objectName() == QLatin1String("frmarticoli") ? w : nullptr;
    }
    static QLineEdit *field(QWidget *w, int index)
    {
        return w->findChild<QLineEdit *>(QStringLiteral("txtFields(%1)").arg(index));
    }
    // Into a box as typed: focus, its text selected, the keys, then Tab out of it.
    static void type(QLineEdit *box, const QString &keys)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, keys);
        QTest::keyClick(box, Qt::Key_Tab);
    }

private slots:
    void initTestCase()
    {
        const QString problem = testing::numericLocaleProblem();
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(uikit::speakSpanish(*qApp));
    }

    // The euro price with VAT of an article, typed in every form a Spanish user types it, then
    // "&Salida": the value is stored, its net price follows, and nothing is said.
    void priceTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cents") << "0,45" << 0.45 << "0,45";
        QTest::newRow("thousands") << "1.234,56" << 1234.56 << "1.234,56";
        QTest::newRow("whole") << "12" << 12.0 << "12,00";
        QTest::newRow("one decimal") << "0,5" << 0.5 << "0,50";
    }
    void priceTyped()
    {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Program p;
        QWidget *w = openOnOneArticle(p);
        QVERIFY(w);
        type(field(w, 16), typed);
        QCOMPARE(field(w, 16)->text(), shown);
        QVERIFY2(p.shop.messages.shown.isEmpty(), qPrintable(p.shop.messages.texts().join(QLatin1Char('|'))));
        // Net of 16 % VAT, as the window shows it (ungrouped).
        QCOMPARE(field(w, 2)->text(), Regional::formatMask(stored / 1.16, QStringLiteral("#############0.00")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTest::qWait(20);
        QVERIFY2(p.shop.messages.shown.isEmpty(), qPrintable(p.shop.messages.texts().join(QLatin1Char('|'))));
        QCOMPARE(p.shop.value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), stored);
        QCOMPARE(p.shop.value(QStringLiteral("select prezzo_vendita_e from magazzino")).toDouble(),
                 Regional::roundHalfAway(stored / 1.16, 2));
    }

    // A text that is not a number is refused with the window's message and stores nothing.
    void textIsNoPrice()
    {
        Program p;
        QWidget *w = openOnOneArticle(p);
        QVERIFY(w);
        field(w, 16)->setFocus();
        field(w, 16)->selectAll();
        QTest::keyClicks(field(w, 16), QStringLiteral("cero"));
        QVERIFY(p.shop.messages.texts().contains(QStringLiteral("Introducir numeros")));
        QCOMPARE(p.shop.value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), 0.74);
    }

    // An article opened and closed untouched is stored as it was, with nothing said.
    void untouchedArticleCloses()
    {
        Program p;
        QWidget *w = openOnOneArticle(p);
        QVERIFY(w);
        QCOMPARE(field(w, 16)->text(), QStringLiteral("0,74"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTest::qWait(20);
        QVERIFY2(p.shop.messages.shown.isEmpty(), qPrintable(p.shop.messages.texts().join(QLatin1Char('|'))));
        QVERIFY(!p.main->subWindow(QStringLiteral("frmarticoli")));
        QCOMPARE(p.shop.value(QStringLiteral("select prezzo_vendita_iva_e from magazzino")).toDouble(), 0.74);
    }
};

QTEST_MAIN(TypedNumbersTest)
#include "tst_typed_numbers.moc"
