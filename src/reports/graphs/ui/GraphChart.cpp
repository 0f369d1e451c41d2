/*
 * Draws a grid of rows by three numbered columns as a bar, line, area or pie chart. refresh()
 * swaps in an empty chart, then calls drawPie() for Pie2D and drawXY() for every other kind.
 * drawXY() sizes the amounts' axis from the data, builds the row axis, and adds either one bar
 * series or one line or area series per column. Colours come from columnColour() in every kind,
 * and legendStyle() gives the windows' legend labels the same colours.
 */
#include "reports/graphs/ui/GraphChart.h"

#include "store/Regional.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBarSeries>
#include <QCategoryAxis>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <cmath>

namespace mercalo::graphs {

namespace {

// Round steps of 1, 2, 2.5 or 5 times a power of ten.
double niceStep(double span, int parts)
{
    // Example: span 730 in 5 parts gives raw 146 and p 100. 1×100 is below 146, so the step is
    // 2×100 = 200.
    const double raw = span / parts;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

QString axisLabel(double v, double step)
{
    // A whole step, such as 200, gets labels without decimals. A fractional step, such as 0.25,
    // gets two decimals.
    const bool whole = std::fabs(step - std::round(step)) < 1e-9;
    return Regional::formatMask(v, whole ? QStringLiteral("###,###,###,###,##0") : QStringLiteral("###,###,###,###,##0.00"));
}

} // namespace

// Column 3 and any column number outside 1..3 fall to blue.
QColor GraphChart::columnColour(int column)
{
    switch (column) {
    case Ganancias: return QColor(255, 0, 0);       // &H000000FF&
    case Adquisiciones: return QColor(0, 128, 0);   // &H00008000&
    default: return QColor(0, 0, 255);              // &H00FF0000&
    }
}

QString legendStyle(int column)
{
    // The colour's name() is "#rrggbb", so each label matches its series.
    return QStringLiteral("color: %1; font-weight: bold;").arg(GraphChart::columnColour(column).name());
}

GraphChart::GraphChart(QWidget *parent) : QChartView(parent)
{
    setObjectName(QStringLiteral("Chart1"));
    setRenderHint(QPainter::Antialiasing);
    chart()->legend()->hide();
}

void GraphChart::refresh()
{
    // A fresh chart each time: series and axes of the kind drawn before leave nothing behind.
    QChart *old = chart();
    // QChartView releases the old chart to the caller on setChart(). It is deleted only after the
    // new one is in place, so the view never holds a deleted chart.
    auto *c = new QChart;
    c->legend()->hide();   // the windows carry their own legend labels
    c->setMargins(QMargins(4, 4, 4, 4));
    setChart(c);
    delete old;
    if (m_kind == Pie2D) drawPie();
    else drawXY();
}

void GraphChart::drawPie()
{
    // One pie of the three totals: a slice's size is the amount's size, its label keeps the sign.
    auto *pie = new QPieSeries;
    // Columns are walked from the highest down. Labels are indexed col - 1 because the columns are
    // numbered from 1.
    for (int col = Ventas; col >= Ganancias; --col) {
        double total = 0;
        for (int r = 1; r <= m_grid.rows; ++r) total += m_grid.value(r, col);
        // The absolute value gives a loss a slice of its true size. The label shows the total with
        // its sign.
        QPieSlice *s = pie->append(m_columnLabels.value(col - 1) + QStringLiteral("  ") + amountText(total), std::fabs(total));
        s->setBrush(columnColour(col));
        // A zero total gets a slice with no size and no label.
        s->setLabelVisible(std::fabs(total) > 0);
        QFont f = s->labelFont();
        f.setPixelSize(10);
        s->setLabelFont(f);
        s->setLabelArmLengthFactor(0.08);
        // A negative total is pulled out of the pie to set it apart.
        if (total < 0) s->setExploded(true);
    }
    pie->setPieSize(0.5);
    chart()->addSeries(pie);
}

void GraphChart::drawXY()
{
    QChart *c = chart();
    const int rows = m_grid.rows;

    // Both bounds start at 0, so the axis always includes zero.
    double lo = 0, hi = 0;
    for (int r = 1; r <= rows; ++r)
        for (int col = 1; col <= 3; ++col) {
            lo = std::min(lo, m_grid.value(r, col));
            hi = std::max(hi, m_grid.value(r, col));
        }
    // An all-equal or all-zero grid gets a span of 1. Without it niceStep() would take log10 of 0.
    if (hi - lo < 1e-9) hi = lo + 1;
    const double step = niceStep(hi - lo, 5);
    const double axisLo = std::floor(lo / step - 1e-9) * step;
    // Example: lo -130 and hi 600 give step 200, axisLo -200 and axisHi 600. The 1e-9 keeps 600,
    // an exact multiple, from gaining an extra step.
    const double axisHi = std::ceil(hi / step - 1e-9) * step;

    QAbstractAxis *x = nullptr;
    if (rows > 1) {
        // The row labels under their rows; 31 days leave no room for 31 labels: days 1, 5, 10, ...
        auto *labels = new QCategoryAxis;
        labels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        // Each row sits at index r - 1, with half a slot of margin on either side, matching the x
        // values of the points and bars.
        labels->setRange(-0.5, rows - 0.5);
        for (int r = 1; r <= rows; ++r)
            if (rows <= 12 || r == 1 || r % 5 == 0) labels->append(m_grid.rowLabels.value(r - 1), r - 1);
        labels->setGridLineVisible(false);
        QFont f = labels->labelsFont();
        f.setPixelSize(10);
        labels->setLabelsFont(f);
        x = labels;
    } else {
        auto *one = new QBarCategoryAxis;
        const QString label = m_grid.rowLabels.value(0);
        one->append(label.isEmpty() ? QStringLiteral(" ") : label);
        x = one;
    }
    // Amounts with the shop's separators: our own labels at round values, a line through 0.
    auto *y = new QCategoryAxis;
    y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    y->setStartValue(axisLo);
    // The half-step allowance keeps the top tick despite rounding in the repeated additions. A
    // value within a millionth of a step of zero is labelled exactly 0.
    for (double v = axisLo; v <= axisHi + step / 2; v += step) y->append(axisLabel(std::fabs(v) < step / 1e6 ? 0 : v, step), v);
    y->setRange(axisLo, axisHi);
    if (!m_unit.isEmpty()) y->setTitleText(m_unit);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);

    // Both bar kinds share one QBarSeries with a set per column. Only the brush differs.
    if (m_kind == Bar3D || m_kind == Bar2D) {
        auto *bars = new QBarSeries;
        for (int col = 1; col <= 3; ++col) {
            auto *set = new QBarSet(m_columnLabels.value(col - 1));
            for (int r = 1; r <= rows; ++r) *set << m_grid.value(r, col);
            const QColor colour = columnColour(col);
            if (m_kind == Bar3D) {
                // The closest to a solid bar: a light edge and a shaded side.
                QLinearGradient g(0, 0, 1, 0);
                // ObjectMode makes the 0..1 gradient span each bar's own width.
                g.setCoordinateMode(QGradient::ObjectMode);
                g.setColorAt(0, colour.lighter(160));
                g.setColorAt(1, colour.darker(140));
                set->setBrush(g);
            } else {
                set->setBrush(colour);
            }
            set->setPen(QPen(colour.darker(150), 0.5));
            bars->append(set);
        }
        c->addSeries(bars);
        bars->attachAxis(x);
        bars->attachAxis(y);
        return;
    }

    // Lines and areas: one point per row; areas stand on the zero line, so a loss goes below it.
    for (int col = 3; col >= 1; --col) {
        auto *upper = new QLineSeries;
        upper->setName(m_columnLabels.value(col - 1));
        for (int r = 1; r <= rows; ++r) upper->append(r - 1, m_grid.value(r, col));
        const QColor colour = columnColour(col);
        QAbstractSeries *series = upper;
        if (m_kind == Area3D) {
            auto *lower = new QLineSeries;
            for (int r = 1; r <= rows; ++r) lower->append(r - 1, 0);
            auto *area = new QAreaSeries(upper, lower);
            area->setName(upper->name());
            QColor fill = colour;
            fill.setAlpha(110);
            area->setBrush(fill);
            area->setPen(QPen(colour.darker(130), 1.5));
            series = area;
        } else {
            upper->setPen(QPen(colour, 2));
            // Point markers appear only for up to 12 rows. With more rows they would crowd
            // together.
            upper->setPointsVisible(rows <= 12);
        }
        c->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

} // namespace mercalo::graphs
