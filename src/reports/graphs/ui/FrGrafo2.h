#pragma once
// "Grafico Rendimiento Global": total sales, purchases and profit over all data.
#include "uikit/ChildWindow.h"

class QLabel;
class QPushButton;

namespace mercalo::graphs {

class GraphChart;

class FrGrafo2 : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrGrafo2(Context &ctx, QWidget *parent = nullptr);
    GraphChart *chart() const { return m_chart; }

private:
    GraphChart *m_chart = nullptr;
    QLabel *m_legend[3] = {};
};

} // namespace mercalo::graphs
