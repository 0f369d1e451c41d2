/*
 * Shows one month's sales, purchases and profit day by day: a calendar picks the month, and five
 * radio buttons pick the chart type. Changing the date recomputes the grid through monthlyGrid in
 * prep_grafo. Changing the chart type only redraws the grid the chart already holds. The
 * constructor selects today under a signal blocker and then calls prep_grafo itself, so the first
 * month is computed only once.
 */
#include "reports/graphs/ui/FrGrafo1.h"

#include "reports/graphs/Grafici.h"
#include "reports/graphs/ui/GraphChart.h"
#include "reports/graphs/ui/Hourglass.h"
#include "uikit/Twips.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QLabel>
#include <QRadioButton>

namespace mercalo::graphs {

using uikit::pxRect;

namespace {

// Each entry pairs a radio caption with the GraphChart type it selects. The array index is also
// the button's id in the group, so the id-to-type lookup in the click handler depends on this
// order.
struct Option { const char *caption; int kind; };
constexpr Option options[5] = {{"Area", GraphChart::Area3D}, {"Barre", GraphChart::Bar3D}, {"Lineas", GraphChart::Line2D},
                               {"Barre 2D", GraphChart::Bar2D}, {"Tortas", GraphChart::Pie2D}};

} // namespace

FrGrafo1::FrGrafo1(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frgrafo1"), parent)
{
    setWindowTitle(QStringLiteral("Grafico Rendimiento mensual"));
    resize(uikit::pxSize(10575, 6045));

    auto *label1 = new QLabel(QStringLiteral("Selecionar el mes da analizar:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(pxRect(120, 60, 3420, 255));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Calendar1"));
    m_calendar->setGeometry(pxRect(120, 330, 3420, 2700));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));   // the shop's month and day names
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);

    auto *label2 = new QLabel(QStringLiteral("Selecionar el tipo de grafico:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(pxRect(120, 3120, 3420, 255));
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i) {
        m_options[i] = new QRadioButton(QString::fromLatin1(options[i].caption), this);
        m_options[i]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        // The buttons sit two per row: i % 2 picks the column and i / 2 the row. So button 4 lands
        // alone in the third row, at x 240 and y 3420 + 2 × 330 = 4080 twips.
        m_options[i]->setGeometry(pxRect(240 + (i % 2) * 1680, 3420 + (i / 2) * 330, 1600, 315));
        group->addButton(m_options[i], i);
    }
    m_options[0]->setChecked(true);

    const char *legend[3] = {"Ventas", "Adquisiciones", "Ganancias"};
    const int columns[3] = {Ventas, Adquisiciones, Ganancias};
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(QString::fromLatin1(legend[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(3 + i));
        l->setStyleSheet(legendStyle(columns[i]));
        l->setGeometry(pxRect(240, 4560 + i * 330, 3300, 315));
    }

    m_chart = new GraphChart(this);
    m_chart->setGeometry(pxRect(3660, 60, 6780, 5460));
    m_chart->setChartType(GraphChart::Area3D);

    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        m_chart->setChartType(options[id].kind);
        m_chart->refresh();
    });
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { prep_grafo(); });

    move(0, 0);
    // Load: the calendar on today, the month drawn.
    const QSignalBlocker quiet(m_calendar);
    m_calendar->setSelectedDate(m_ctx.today());
    prep_grafo();
}

void FrGrafo1::prep_grafo()
{
    Hourglass wait;
    const QDate d = m_calendar->selectedDate();
    // Each call runs 124 statements through monthlyGrid: 31 days of sales, 31 of purchases, then
    // both again for the profit column. Usa_euro picks the euro columns here and the unit caption
    // on the next line, so the two always agree.
    m_chart->setGrid(monthlyGrid(m_ctx.db(), d.month(), d.year(), m_ctx.Usa_euro));
    m_chart->setUnit(m_ctx.Usa_euro ? QStringLiteral("Euro") : QStringLiteral("Pesetas"));
    m_chart->refresh();
}

} // namespace mercalo::graphs
