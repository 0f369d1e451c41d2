/*
 * Shows the totals of all sales and purchases, and their difference, as a single-row 3D bar chart,
 * and also writes each amount in its legend. Everything is computed once, in the constructor. The
 * window never recomputes, so it shows the figures as they were when it opened.
 */
#include "reports/graphs/ui/FrGrafo2.h"

#include "reports/graphs/Grafici.h"
#include "reports/graphs/ui/GraphChart.h"
#include "reports/graphs/ui/Hourglass.h"
#include "uikit/Twips.h"

#include <QLabel>
#include <QPushButton>

namespace mercalo::graphs {

using uikit::pxRect;

FrGrafo2::FrGrafo2(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frgrafo2"), parent)
{
    setWindowTitle(QStringLiteral("Grafico Rendimiento Global"));
    resize(uikit::pxSize(8010, 5670));

    m_chart = new GraphChart(this);
    m_chart->setGeometry(pxRect(120, 60, 4800, 5100));
    const int columns[3] = {Ventas, Adquisiciones, Ganancias};
    for (int i = 0; i < 3; ++i) {
        m_legend[i] = new QLabel(this);
        m_legend[i]->setObjectName(QStringLiteral("Label%1").arg(1 + i));
        m_legend[i]->setStyleSheet(legendStyle(columns[i]));
        m_legend[i]->setGeometry(pxRect(5040, 600 + i * 600, 2880, 540));
        m_legend[i]->setWordWrap(true);   // a long amount goes onto a second line
    }
    auto *ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setGeometry(pxRect(5880, 4560, 1560, 480));
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    move(0, 0);

    // Load: one row without label, the three totals, the legends with their amounts.
    Hourglass wait;
    GraphGrid grid;
    grid.reset(1);
    // globalTotals runs two statements, and a failing one gives 0 instead of an error.
    const Totals t = globalTotals(m_ctx.db(), m_ctx.Usa_euro);
    grid.setValue(1, Ventas, t.ventas);
    grid.setValue(1, Adquisiciones, t.adquisiciones);
    // Profit is derived, not queried: ventas minus adquisiciones. So sales of 1500 and purchases
    // of 900 put 600 in column 1.
    grid.setValue(1, Ganancias, t.ganancias());
    // The labels follow the column numbers 1 to 3 (profit, purchases, sales), which is the reverse
    // of the legends' order.
    m_chart->setColumnLabels({QStringLiteral("Ganancias"), QStringLiteral("Adquisiciones"), QStringLiteral("Ventas")});
    m_legend[0]->setText(QStringLiteral("Ventas") + QStringLiteral("  ") + amountText(t.ventas));
    m_legend[1]->setText(QStringLiteral("Adquisiciones") + QStringLiteral("  ") + amountText(t.adquisiciones));
    m_legend[2]->setText(QStringLiteral("Ganancias") + QStringLiteral("  ") + amountText(t.ganancias()));
    m_chart->setGrid(grid);
    m_chart->setUnit(m_ctx.Usa_euro ? QStringLiteral("Euro") : QStringLiteral("Pesetas"));
    m_chart->setChartType(GraphChart::Bar3D);
    m_chart->refresh();
}

} // namespace mercalo::graphs
