#pragma once
// "Grafico Rendimiento articulo Singular": one article month by month over one year.
#include "uikit/ChildWindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace mercalo::graphs {

class GraphChart;

class FrGrafo3 : public uikit::ChildWindow {
    Q_OBJECT
public:
    explicit FrGrafo3(Context &ctx, QWidget *parent = nullptr);

    void activated() override;
    // Finds the article, computes its 12 months and the year's totals, and draws them.
    void prep_grafo();
    GraphChart *chart() const { return m_chart; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_name = nullptr, *m_year = nullptr;
    QPushButton *m_grafico = nullptr, *m_salida = nullptr;
    GraphChart *m_chart = nullptr;
    QLabel *m_legend[3] = {};
};

} // namespace mercalo::graphs
