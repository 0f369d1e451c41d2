#pragma once
// The sums behind the three sales graphs: sales (scontrino.ptot), purchases (acquisti.prezzo)
// and profit, in pesetas or, with Usa_euro, in euro (ptot_e, prezzo_e). No widgets.
#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace mercalo::graphs {

// The chart grid: column 1 = profit, 2 = purchases, 3 = sales (1-based, as the chart has them).
struct GraphGrid {
    int rows = 0;
    QStringList rowLabels;
    QVector<std::array<double, 3>> cells;   // cells[row - 1][column - 1]

    void reset(int rowCount);
    double value(int row, int column) const { return cells.at(row - 1).at(column - 1); }
    void setValue(int row, int column, double v) { cells[row - 1][column - 1] = v; }
};

enum Column { Ganancias = 1, Adquisiciones = 2, Ventas = 3 };

struct Totals {
    double ventas = 0;
    double adquisiciones = 0;
    double ganancias() const { return ventas - adquisiciones; }
};

// The first field of an aggregate as a number: Null, and any failure of the query, give 0.
// `queries`, when given, counts the statements run.
double sumOrZero(Database &db, const QString &statement, int *queries = nullptr);

// frgrafo1: 31 days of month m/y; a day that does not exist (30 February) stays 0.
GraphGrid monthlyGrid(Database &db, int month, int year, bool euro, int *queries = nullptr);

// frgrafo2: the totals over all data.
Totals globalTotals(Database &db, bool euro, int *queries = nullptr);

// frgrafo3: one article found by name (like '*name*'; an empty name takes the first article),
// 12 months of the year in the box (February counted to its 28th) and the year's totals.
// A name that matches nothing, or a year text that is not a year, leaves everything at 0.
struct ArticleGraph {
    GraphGrid grid;
    Totals year;
    bool found = false;
    double code = 0;
};
ArticleGraph articleGraph(Database &db, const QString &name, const QString &yearText, bool euro, int *queries = nullptr);

// The month labels of frgrafo3.
QStringList monthLabels();
// The last day of a month as the article graph counts it: February always 28.
int lastDayOfMonth(int month);

// An amount as the legends show it: "###,###,###,###,##0.00" with the shop's separators.
QString amountText(double value);

} // namespace mercalo::graphs
