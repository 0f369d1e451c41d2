// The sales graphs: the sums behind them and the three windows, offscreen.
#include "reports/graphs/Grafici.h"
#include "reports/graphs/ui/FrGrafo1.h"
#include "reports/graphs/ui/FrGrafo2.h"
#include "reports/graphs/ui/FrGrafo3.h"
#include "reports/graphs/ui/GraphChart.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarSeries>
#include <QBarSet>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace mercalo;
using namespace mercalo::graphs;

// Each test starts from a new TestShop whose clock reads 15/03/2026. cleanup deletes whatever
// window was opened last, then the shop.
class TstGraphs : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestShop> shop;
    // Becomes null once a window deletes itself, such as after its close button.
    QPointer<QWidget> win;

    // Inserts one ticket line of quantity 1 in register A, with ids 1 and 1. The date goes through
    // datevalue on dd/MM/yyyy text, and the numbers go through Regional::numberText.
    void sale(const QDate &d, double ptot, double ptotE, int codArt = 1)
    {
        shop->exec(QStringLiteral("insert into scontrino (id_sco, cod_sco, data, flag_reg, cod_art, quanti, ptot, ptot_e) values (1, 1, datevalue('")
                   + d.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("'), 'A', ") + Regional::numberText(codArt)
                   + QStringLiteral(", 1, ") + Regional::numberText(ptot) + QLatin1Char(',') + Regional::numberText(ptotE)
                   + QLatin1Char(')'));
    }
    // Inserts one purchase of quantity 1. The date is written as dd/MM/yyyy text.
    void load(const QDate &d, double prezzo, double prezzoE, int codArt = 1)
    {
        shop->exec(QStringLiteral("insert into acquisti (cod_art, quanti, prezzo, prezzo_e, data) values (")
                   + Regional::numberText(codArt) + QStringLiteral(", 1, ") + Regional::numberText(prezzo) + QLatin1Char(',')
                   + Regional::numberText(prezzoE) + QStringLiteral(", '") + d.toString(QStringLiteral("dd/MM/yyyy"))
                   + QStringLiteral("')"));
    }
    // Builds the window on the shop's context, shows it, makes it active, and calls activated()
    // itself. The child lookups below search the window this stores in `win`.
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
    template <class T> T *child(const char *name)
    {
        // Looks the control up by objectName among the last opened window's children.
        T *c = win->findChild<T *>(QString::fromLatin1(name));
        // qFatal stops the whole run, not just the current test.
        if (!c) qFatal("no control %s", name);
        return c;
    }

private slots:
    void init() { shop = std::make_unique<test::TestShop>(QDate(2026, 3, 15)); }
    void cleanup()
    {
        // Deleting a null pointer does nothing, so this holds whether or not the window closed
        // itself.
        delete win.data();
        shop.reset();
    }

    // ---- the sums ----

    void emptyMonthIsZero()
    {
        int queries = 0;
        const GraphGrid g = monthlyGrid(shop->db(), 3, 2026, false, &queries);
        // 124 equals 4 × 31, March's day count.
        QCOMPARE(queries, 124);
        // One row per day, labelled 1 to 31.
        QCOMPARE(g.rows, 31);
        QCOMPARE(g.rowLabels.first(), QStringLiteral("1"));
        QCOMPARE(g.rowLabels.last(), QStringLiteral("31"));
        // Rows and columns both count from 1.
        for (int r = 1; r <= 31; ++r)
            for (int c = 1; c <= 3; ++c) QCOMPARE(g.value(r, c), 0.0);
    }

    void monthlyDays()
    {
        // Day 1 gives sales 1000 + 500 = 1500, loads 400, and profit 1500 − 400 = 1100.
        sale(QDate(2026, 3, 1), 1000, 6.01);
        sale(QDate(2026, 3, 1), 500, 3.0);
        load(QDate(2026, 3, 1), 400, 2.4);
        load(QDate(2026, 3, 5), 700, 4.2);            // loads but no sales
        sale(QDate(2026, 3, 31), 2000, 12.02);
        sale(QDate(2026, 4, 1), 9999, 60.09);         // another month
        // The last argument `false` takes the plain columns.
        const GraphGrid g = monthlyGrid(shop->db(), 3, 2026, false);
        QCOMPARE(g.value(1, Ventas), 1500.0);
        QCOMPARE(g.value(1, Adquisiciones), 400.0);
        QCOMPARE(g.value(1, Ganancias), 1100.0);
        QCOMPARE(g.value(5, Ventas), 0.0);
        QCOMPARE(g.value(5, Adquisiciones), 700.0);
        QCOMPARE(g.value(5, Ganancias), -700.0);      // a negative profit
        QCOMPARE(g.value(31, Ventas), 2000.0);
        QCOMPARE(g.value(2, Ventas), 0.0);
        // The euro columns change every figure.
        const GraphGrid e = monthlyGrid(shop->db(), 3, 2026, true);
        // 6.01 + 3.0 = 9.01 from the euro column of day 1's two sales.
        QCOMPARE(e.value(1, Ventas), 9.01);
        QCOMPARE(e.value(1, Adquisiciones), 2.4);
        QCOMPARE(e.value(5, Ganancias), -4.2);
        QCOMPARE(e.value(31, Ventas), 12.02);
    }

    void february_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("leap");
        QTest::newRow("2026") << 2026 << false;
        QTest::newRow("2028 leap") << 2028 << true;
    }
    void february()
    {
        QFETCH(int, year);
        QFETCH(bool, leap);
        sale(QDate(year, 2, 28), 100, 1);
        // Only a leap year has a 29th row with a value.
        if (leap) sale(QDate(year, 2, 29), 200, 2);
        // Days just after February must not slip into its missing days.
        sale(QDate(year, 3, 1), 300, 3);
        sale(QDate(year, 3, 2), 400, 4);
        sale(QDate(year, 3, 3), 500, 5);
        // Has to land on 2 March, not on a row of February.
        load(QDate(year, 3, 2), 50, 0.5);
        const GraphGrid g = monthlyGrid(shop->db(), 2, year, false);
        QCOMPARE(g.value(28, Ventas), 100.0);
        QCOMPARE(g.value(29, Ventas), leap ? 200.0 : 0.0);
        QCOMPARE(g.value(29, Ganancias), leap ? 200.0 : 0.0);
        // Rows 30 and 31 of February must stay at zero in every column.
        for (int d = 30; d <= 31; ++d)
            for (int c = 1; c <= 3; ++c) QCOMPARE(g.value(d, c), 0.0);
        if (!leap)
            for (int c = 1; c <= 3; ++c) QCOMPARE(g.value(29, c), 0.0);
    }

    void globalTotalsSumEverything()
    {
        // With no rows at all, both the sales and the profit are zero.
        QCOMPARE(globalTotals(shop->db(), false).ventas, 0.0);
        QCOMPARE(globalTotals(shop->db(), false).ganancias(), 0.0);
        // Sales from different years add together: 1000 + 234.5 = 1234.5, against loads of 2000,
        // which gives a profit of −765.5.
        sale(QDate(2025, 1, 1), 1000, 6);
        sale(QDate(2026, 6, 1), 234.5, 1.41);
        load(QDate(2026, 6, 1), 2000, 12.02);
        int queries = 0;
        const Totals t = globalTotals(shop->db(), false, &queries);
        QCOMPARE(queries, 2);
        QCOMPARE(t.ventas, 1234.5);
        QCOMPARE(t.adquisiciones, 2000.0);
        QCOMPARE(t.ganancias(), -765.5);
        // The euro column gives 6 + 1.41 = 7.41.
        QCOMPARE(globalTotals(shop->db(), true).ventas, 7.41);
    }

    void articleYear()
    {
        // addArticle returns the code given to the new article.
        const int pan = shop->addArticle(QStringLiteral("8001"), QStringLiteral("PAN INTEGRAL"), 100, 1);
        const int oro = shop->addArticle(QStringLiteral("8002"), QStringLiteral("L'ORO NERO"), 100, 1);
        sale(QDate(2028, 2, 28), 100, 1, oro);
        sale(QDate(2028, 2, 29), 200, 2, oro);        // not in February, in the year
        sale(QDate(2028, 12, 31), 300, 3, oro);
        sale(QDate(2027, 12, 31), 999, 9, oro);       // another year
        sale(QDate(2028, 5, 5), 777, 7, pan);         // another article
        load(QDate(2028, 4, 10), 1000, 6, oro);       // a month of loss
        int queries = 0;
        // The year is given as " 2028 ", with spaces around it, and a name with a quote matches
        // L'ORO NERO.
        const ArticleGraph g = articleGraph(shop->db(), QStringLiteral("L'ORO"), QStringLiteral(" 2028 "), false, &queries);
        QCOMPARE(queries, 51);
        QVERIFY(g.found);
        QCOMPARE(g.code, double(oro));
        QCOMPARE(g.grid.rows, 12);
        QCOMPARE(g.grid.rowLabels, (QStringList{"GEN", "FEB", "MAR", "APR", "MAG", "GIU", "LUG", "AGO", "SET", "OTT", "NOV", "DIC"}));
        // February holds only the 100 of the 28th, while the year total still counts the 29th: 100
        // + 200 + 300 = 600, and 600 − 1000 = −400.
        QCOMPARE(g.grid.value(2, Ventas), 100.0);
        QCOMPARE(g.grid.value(4, Adquisiciones), 1000.0);
        QCOMPARE(g.grid.value(4, Ganancias), -1000.0);
        QCOMPARE(g.grid.value(12, Ventas), 300.0);
        QCOMPARE(g.grid.value(5, Ventas), 0.0);
        QCOMPARE(g.year.ventas, 600.0);
        QCOMPARE(g.year.adquisiciones, 1000.0);
        QCOMPARE(g.year.ganancias(), -400.0);
        // The euro column gives 1 + 2 + 3 = 6 for the year and −6 for April.
        const ArticleGraph e = articleGraph(shop->db(), QStringLiteral("L'ORO"), QStringLiteral("2028"), true);
        QCOMPARE(e.year.ventas, 6.0);
        QCOMPARE(e.grid.value(4, Ganancias), -6.0);
        // An empty name takes the first article: the bread.
        QCOMPARE(articleGraph(shop->db(), QString(), QStringLiteral("2028"), false).grid.value(5, Ventas), 777.0);
    }

    // A big article file where the name matches only far down the table: still the first
    // article in the table's order, not the first in the name's order.
    void articleFarDownABigFile()
    {
        // A recursive CTE fills codes 1 to 120000 named "RELLENO i". The two boots added next get
        // codes after them, with "ZZ" before "AA".
        shop->db().executeNative(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120000) "
            "INSERT INTO magazzino (cod_art, nome) SELECT i, 'RELLENO ' || i FROM n"));
        const int late = shop->addArticle(QStringLiteral("8101"), QStringLiteral("ZZ BOTA ROJA"), 100, 1);
        const int later = shop->addArticle(QStringLiteral("8102"), QStringLiteral("AA BOTA ROJA"), 100, 1);
        sale(QDate(2028, 6, 1), 50, 1, late);
        sale(QDate(2028, 6, 2), 70, 1, later);
        // The search is written in lower case and still finds the upper-case names.
        const ArticleGraph g = articleGraph(shop->db(), QStringLiteral("bota roja"), QStringLiteral("2028"), false);
        QVERIFY(g.found);
        QCOMPARE(g.code, double(late));
        QCOMPARE(g.grid.value(6, Ventas), 50.0);
        QVERIFY(!articleGraph(shop->db(), QStringLiteral("BOTA AZUL"), QStringLiteral("2028"), false).found);
        // A name among the first articles and one further on.
        QCOMPARE(articleGraph(shop->db(), QStringLiteral("RELLENO 77"), QStringLiteral("2028"), false).code, 77.0);
        QCOMPARE(articleGraph(shop->db(), QStringLiteral("RELLENO 11900"), QStringLiteral("2028"), false).code, 11900.0);
        QCOMPARE(articleGraph(shop->db(), QStringLiteral("RELLENO 119999"), QStringLiteral("2028"), false).code, 119999.0);
    }

    void articleNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("year");
        QTest::newRow("no such article") << QStringLiteral("NADA") << QStringLiteral("2028");
        // A year holding a quote and extra text must also yield an all-zero grid.
        QTest::newRow("quote in the year") << QStringLiteral("ORO") << QStringLiteral("2028') or 1=1 or ('");
        QTest::newRow("letters for a year") << QStringLiteral("ORO") << QStringLiteral("abcd");
        QTest::newRow("empty year") << QStringLiteral("ORO") << QString();
    }
    void articleNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, year);
        const int oro = shop->addArticle(QStringLiteral("8002"), QStringLiteral("ORO"), 100, 1);
        sale(QDate(2028, 3, 3), 100, 1, oro);
        int queries = 0;
        const ArticleGraph g = articleGraph(shop->db(), name, year, false, &queries);
        // 51 queries even when nothing is found, the same count as in articleYear.
        QCOMPARE(queries, 51);
        for (int m = 1; m <= 12; ++m)
            for (int c = 1; c <= 3; ++c) QCOMPARE(g.grid.value(m, c), 0.0);
        QCOMPARE(g.year.ventas, 0.0);
        QCOMPARE(g.year.adquisiciones, 0.0);
    }

    void amountsWithTheShopsSeparators()
    {
        // Dots group thousands and a comma marks the decimals, with two places: .891 becomes 89.
        QCOMPARE(amountText(1234567.891), QStringLiteral("1.234.567,89"));
        QCOMPARE(amountText(0), QStringLiteral("0,00"));
        QCOMPARE(amountText(-765.5), QStringLiteral("-765,50"));
    }

    // ---- the windows ----

    void monthlyWindow()
    {
        sale(QDate(2026, 3, 2), 1500, 9.02);
        load(QDate(2026, 3, 3), 700, 4.21);
        sale(QDate(2026, 4, 9), 800, 4.81);
        auto *w = open<FrGrafo1>();
        QCOMPARE(w->objectName(), QStringLiteral("frgrafo1"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Grafico Rendimiento mensual"));
        // After loading, the override cursor must be gone.
        QVERIFY(!QApplication::overrideCursor());   // the hourglass is gone again
        auto *cal = child<QCalendarWidget>("Calendar1");
        // The calendar opens on the shop clock's date.
        QCOMPARE(cal->selectedDate(), QDate(2026, 3, 15));
        GraphChart *chart = w->chart();
        QCOMPARE(chart->grid().value(2, Ventas), 1500.0);
        QCOMPARE(chart->grid().value(3, Ganancias), -700.0);
        // The default kind is the area chart, and its option button starts checked.
        QCOMPARE(chart->chartType(), int(GraphChart::Area3D));
        QVERIFY(child<QRadioButton>("Option1(0)")->isChecked());
        QCOMPARE(chart->chart()->series().size(), 3);
        QVERIFY(qobject_cast<QAreaSeries *>(chart->chart()->series().first()));
        // The legend labels in blue, green and red.
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ventas"));
        QVERIFY(child<QLabel>("Label3")->styleSheet().contains(QStringLiteral("#0000ff")));
        QVERIFY(child<QLabel>("Label4")->styleSheet().contains(QStringLiteral("#008000")));
        QVERIFY(child<QLabel>("Label5")->styleSheet().contains(QStringLiteral("#ff0000")));

        // Picking a day of April draws April.
        cal->setSelectedDate(QDate(2026, 4, 20));
        // Choosing any day of April reloads April, so the 9th shows 800 and March's 2nd drops to
        // 0.
        QCOMPARE(chart->grid().value(9, Ventas), 800.0);
        QCOMPARE(chart->grid().value(2, Ventas), 0.0);
        // Back to March, because the checks on each kind below expect March's figures.
        cal->setSelectedDate(QDate(2026, 3, 1));

        // The five kinds.
        const struct { const char *option; const char *caption; int kind; } kinds[] = {
            {"Option1(1)", "Barre", GraphChart::Bar3D}, {"Option1(2)", "Lineas", GraphChart::Line2D},
            {"Option1(3)", "Barre 2D", GraphChart::Bar2D}, {"Option1(4)", "Tortas", GraphChart::Pie2D},
            {"Option1(0)", "Area", GraphChart::Area3D}};
        // The last entry returns the window to the area kind.
        for (const auto &k : kinds) {
            auto *b = child<QRadioButton>(k.option);
            QCOMPARE(b->text(), QString::fromLatin1(k.caption));
            b->click();
            QCOMPARE(chart->chartType(), k.kind);
            const auto series = chart->chart()->series();
            switch (k.kind) {
            case GraphChart::Bar3D:
            case GraphChart::Bar2D: {
                QCOMPARE(series.size(), 1);
                auto *bars = qobject_cast<QBarSeries *>(series.first());
                QVERIFY(bars);
                QCOMPARE(bars->count(), 3);
                // Bar set 2 holds sales and set 0 holds profit, and index 1 is the 2nd of the
                // month.
                QCOMPARE(bars->barSets().at(2)->at(1), 1500.0);   // sales of the 2nd
                QCOMPARE(bars->barSets().at(0)->at(2), -700.0);   // profit of the 3rd
                break;
            }
            case GraphChart::Line2D: {
                QCOMPARE(series.size(), 3);
                auto *sales = qobject_cast<QLineSeries *>(series.first());
                QVERIFY(sales);
                QCOMPARE(sales->count(), 31);
                // Point 1 is the second day.
                QCOMPARE(sales->at(1).y(), 1500.0);
                break;
            }
            case GraphChart::Pie2D: {
                QCOMPARE(series.size(), 1);
                auto *pie = qobject_cast<QPieSeries *>(series.first());
                QVERIFY(pie);
                QCOMPARE(pie->count(), 3);
                // Each label is the name, two spaces, and the amount. The profit is 1500 − 700 =
                // 800.
                QCOMPARE(pie->slices().at(0)->label(), QStringLiteral("Ventas  1.500,00"));
                QCOMPARE(pie->slices().at(2)->label(), QStringLiteral("Ganancias  800,00"));
                break;
            }
            default:
                QCOMPARE(series.size(), 3);
                QVERIFY(qobject_cast<QAreaSeries *>(series.first()));
            }
        }
    }

    void monthlyWindowInEuro()
    {
        sale(QDate(2026, 3, 2), 1500, 9.02);
        auto *w = open<FrGrafo1>();
        QCOMPARE(w->chart()->grid().value(2, Ventas), 1500.0);
        delete w;
        shop->ctx.Usa_euro = true;
        auto *e = open<FrGrafo1>();
        QCOMPARE(e->chart()->grid().value(2, Ventas), 9.02);
    }

    void monthlyScreenshot()
    {
        for (int d = 1; d <= 28; ++d) {
            // Sales follow a sine around 20000, and a load every four days (1, 5, 9, …) pushes
            // some days into a loss.
            sale(QDate(2026, 3, d), 20000 + 9000 * std::sin(d / 3.0), 0);
            if (d % 4 == 1) load(QDate(2026, 3, d), 35000 + d * 500, 0);
        }
        load(QDate(2026, 3, 30), 12000, 0);   // a day of loads only: a loss
        auto *w = open<FrGrafo1>();
        child<QRadioButton>("Option1(3)")->click();
        const QString file = QDir::temp().filePath(QStringLiteral("frgrafo1.png"));
        // Lets the chart redraw for the new kind before the grab.
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(file));
        child<QRadioButton>("Option1(0)")->click();
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frgrafo1-area.png"))));
        child<QRadioButton>("Option1(4)")->click();
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frgrafo1-pie.png"))));
        child<QRadioButton>("Option1(2)")->click();
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frgrafo1-lines.png"))));
        qInfo("monthly graph drawn into %s", qPrintable(file));
    }

    void globalWindow()
    {
        sale(QDate(2025, 1, 1), 1000, 6.01);
        sale(QDate(2026, 6, 1), 234.5, 1.41);
        // Profit is 1234.5 − 1234567.25 = −1233332.75, and in euro the sales come to 6.01 + 1.41 =
        // 7.42.
        load(QDate(2026, 6, 1), 1234567.25, 7419.85);
        auto *w = open<FrGrafo2>();
        QCOMPARE(w->objectName(), QStringLiteral("frgrafo2"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Grafico Rendimiento Global"));
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Ventas  1.234,50"));
        QCOMPARE(child<QLabel>("Label2")->text(), QStringLiteral("Adquisiciones  1.234.567,25"));
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ganancias  -1.233.332,75"));
        QCOMPARE(w->chart()->grid().rows, 1);
        QCOMPARE(w->chart()->grid().value(1, Ganancias), -1233332.75);
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frgrafo2.png"))));
        delete w;
        shop->ctx.Usa_euro = true;
        open<FrGrafo2>();
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Ventas  7,42"));
        // Command1 closes the window, and flushing the deferred deletes destroys it, so `win`
        // becomes null.
        child<QPushButton>("Command1")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(win.isNull());
    }

    void globalWindowEmpty()
    {
        open<FrGrafo2>();
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Ventas  0,00"));
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ganancias  0,00"));
    }

    void articleWindow()
    {
        // Moves the shop clock so the year field starts at 2028.
        shop->clock.set(QDate(2028, 6, 1));
        const int oro = shop->addArticle(QStringLiteral("8002"), QStringLiteral("L'ORO"), 100, 1);
        shop->addArticle(QStringLiteral("8003"), QStringLiteral("PAN"), 100, 1);
        sale(QDate(2028, 2, 29), 200, 2, oro);
        sale(QDate(2028, 3, 1), 300, 3, oro);
        sale(QDate(2027, 3, 1), 50, 0.5, oro);
        load(QDate(2028, 3, 1), 1000, 6, oro);
        auto *w = open<FrGrafo3>();
        QCOMPARE(w->objectName(), QStringLiteral("frgrafo3"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Grafico Rendimiento articulo Singular"));
        auto *name = child<QLineEdit>("Text1");
        auto *year = child<QLineEdit>("Text2");
        QCOMPARE(year->text(), QStringLiteral("2028"));
        // Focus starts in the name field.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(name));
        QCOMPARE(w->chart()->columnLabels(), (QStringList{"Ricavo", "Merce Acquisto", "Merce Vendita"}));
        QCOMPARE(w->chart()->grid().rowLabels.at(11), QStringLiteral("DIC"));
        // The empty name took the first article.
        QCOMPARE(w->chart()->grid().value(3, Ventas), 300.0);
        QTest::keyClicks(name, QStringLiteral("l'o"));
        // The field turns typed text to upper case.
        QCOMPARE(name->text(), QStringLiteral("L'O"));
        // Return moves the focus on to the year field.
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(year));
        child<QPushButton>("Command1")->click();
        QVERIFY(!QApplication::overrideCursor());
        // February's 29th is not counted in February, and March's profit is 300 − 1000 = −700.
        QCOMPARE(w->chart()->grid().value(2, Ventas), 0.0);          // 29 February left out
        QCOMPARE(w->chart()->grid().value(3, Ganancias), -700.0);
        // The year labels do count the 29th: 200 + 300 = 500, and 500 − 1000 = −500. These labels
        // use a single space, unlike the pie slices.
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ventas 500,00"));
        QCOMPARE(child<QLabel>("Label4")->text(), QStringLiteral("Adquisicion 1.000,00"));
        QCOMPARE(child<QLabel>("Label5")->text(), QStringLiteral("Ganancias -500,00"));
        QCoreApplication::processEvents();   // the chart lays its axes out in an event
        QCoreApplication::processEvents();
        QVERIFY(w->grab().save(QDir::temp().filePath(QStringLiteral("frgrafo3.png"))));
        year->setText(QStringLiteral("2027"));
        child<QPushButton>("Command1")->click();
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ventas 50,00"));
        // The euro setting is read again on the next click: 2 + 3 = 5.
        shop->ctx.Usa_euro = true;
        year->setText(QStringLiteral("2028"));
        child<QPushButton>("Command1")->click();
        QCOMPARE(child<QLabel>("Label3")->text(), QStringLiteral("Ventas 5,00"));
        // Command2 also closes the window, which the flush below then deletes.
        child<QPushButton>("Command2")->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(win.isNull());
    }
};

// Including QApplication makes QTEST_MAIN build a widget application, which the windows need.
QTEST_MAIN(TstGraphs)
#include "tst_graphs.moc"
