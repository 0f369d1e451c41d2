#pragma once
// The chart of the graph windows: a grid of rows by three columns (profit, purchases, sales)
// drawn with Qt Charts in one of five kinds.
#include "reports/graphs/Grafici.h"

#include <QChartView>
#include <QStringList>

namespace mercalo::graphs {

class GraphChart : public QChartView {
    Q_OBJECT
public:
    // The kinds by the numbers the windows have always used for them.
    enum Kind { Bar3D = 0, Bar2D = 1, Line2D = 3, Area3D = 4, Pie2D = 14 };

    explicit GraphChart(QWidget *parent = nullptr);

    void setGrid(const GraphGrid &grid) { m_grid = grid; }
    const GraphGrid &grid() const { return m_grid; }
    // Names of columns 1..3 (the series names).
    void setColumnLabels(const QStringList &labels) { m_columnLabels = labels; }
    QStringList columnLabels() const { return m_columnLabels; }
    void setChartType(int kind) { m_kind = kind; }
    int chartType() const { return m_kind; }
    // The unit shown beside the amounts' axis ("Pesetas", "Euro").
    void setUnit(const QString &unit) { m_unit = unit; }
    // Draws the grid anew in the current kind.
    void refresh();

    // Series colours: column 1 red, 2 green, 3 blue, as the legends show them.
    static QColor columnColour(int column);

private:
    void drawPie();
    void drawXY();

    GraphGrid m_grid;
    QStringList m_columnLabels{QStringLiteral("Ganancias"), QStringLiteral("Adquisiciones"), QStringLiteral("Ventas")};
    int m_kind = Bar3D;
    QString m_unit;
};

// The legend colours of the windows, as style sheets for the legend labels.
QString legendStyle(int column);

} // namespace mercalo::graphs
