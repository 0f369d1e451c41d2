#pragma once
// "Grafico Rendimiento mensual": sales, purchases and profit day by day over one month.
#include "uikit/ChildWindow.h"

class QCalendarWidget;
class QLabel;
class QRadioButton;

namespace mercalo::graphs {

class GraphChart;

class FrGrafo1 : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrGrafo1(Context &ctx, QWidget *parent = nullptr);

    // Computes the 31 days of the calendar's month and draws them.
    void prep_grafo();
    GraphChart *chart() const { return m_chart; }

private:
    QCalendarWidget *m_calendar = nullptr;
    QRadioButton *m_options[5] = {};
    GraphChart *m_chart = nullptr;
};

} // namespace mercalo::graphs
