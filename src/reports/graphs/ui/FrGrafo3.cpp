/*
 * Graphs one article's sales, purchases and profit month by month for a typed year, with the
 * year's totals in the three legends. The name box turns text to upper case as it is typed, Enter
 * in it moves to the year box, and a click in the year box selects its whole text. Each activation
 * puts the current year in the year box and redraws, so a year typed earlier is replaced. The
 * Grafico button redraws with whatever the boxes hold.
 */
#include "reports/graphs/ui/FrGrafo3.h"

#include "reports/graphs/Grafici.h"
#include "reports/graphs/ui/GraphChart.h"
#include "reports/graphs/ui/Hourglass.h"
#include "uikit/Twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mercalo::graphs {

using uikit::pxRect;

FrGrafo3::FrGrafo3(Context &ctx, QWidget *parent) : ChildWindow(ctx, QStringLiteral("frgrafo3"), parent)
{
    setWindowTitle(QStringLiteral("Grafico Rendimiento articulo Singular"));
    resize(uikit::pxSize(8385, 6150));

    auto label = [this](const QString &text, const QString &name, const QRect &r) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(r);
        return l;
    };
    label(QStringLiteral("Nombre Articulo:"), QStringLiteral("Label1"), pxRect(120, 150, 1545, 255));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Text1"));
    m_name->setGeometry(pxRect(1680, 120, 2700, 315));
    label(QStringLiteral("Ano:"), QStringLiteral("Label2"), pxRect(4560, 150, 600, 255));
    m_year = new QLineEdit(this);
    m_year->setObjectName(QStringLiteral("Text2"));
    m_year->setGeometry(pxRect(5160, 120, 900, 315));
    m_grafico = new QPushButton(QStringLiteral("&Grafico"), this);
    m_grafico->setObjectName(QStringLiteral("Command1"));
    m_grafico->setGeometry(pxRect(6240, 90, 1000, 375));
    m_salida = new QPushButton(QStringLiteral("&Salida"), this);
    m_salida->setObjectName(QStringLiteral("Command2"));
    m_salida->setGeometry(pxRect(7300, 90, 960, 375));

    m_chart = new GraphChart(this);
    m_chart->setGeometry(pxRect(120, 900, 8040, 4800));
    m_chart->setColumnLabels({QStringLiteral("Ricavo"), QStringLiteral("Merce Acquisto"), QStringLiteral("Merce Vendita")});
    m_chart->setChartType(GraphChart::Bar3D);
    const int columns[3] = {Ventas, Adquisiciones, Ganancias};
    const char *captions[3] = {"Ventas", "Adquisicion", "Ganancias"};
    for (int i = 0; i < 3; ++i) {
        m_legend[i] = label(QString::fromLatin1(captions[i]), QStringLiteral("Label%1").arg(3 + i),
                            pxRect(120 + i * 2700, 540, 2640, 315));
        m_legend[i]->setStyleSheet(legendStyle(columns[i]));
    }

    // The name turns to upper case as it is typed.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString upper = t.toUpper();
        // setText moves the caret to the end, so text that is already upper case is left alone;
        // otherwise the caret position is restored afterwards. setText itself does not emit
        // textEdited, so this handler does not re-enter.
        if (upper == t) return;
        const int caret = m_name->cursorPosition();
        m_name->setText(upper);
        m_name->setCursorPosition(caret);
    });
    m_name->installEventFilter(this);
    m_year->installEventFilter(this);
    connect(m_grafico, &QPushButton::clicked, this, [this] { prep_grafo(); });
    connect(m_salida, &QPushButton::clicked, this, &QWidget::close);
    move(0, 0);
}

bool FrGrafo3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_year->setFocus(Qt::TabFocusReason);
            // Consuming the key keeps Enter from reaching the line edit.
            return true;
        }
    } else if (watched == m_year && event->type() == QEvent::MouseButtonRelease) {
        watched->event(event);   // the box's own click first, then the whole text
        m_year->selectAll();
        // Returning true stops the release, already handled above, from being delivered again.
        return true;
    }
    return ChildWindow::eventFilter(watched, event);
}

void FrGrafo3::activated()
{
    ChildWindow::activated();
    m_year->setText(QString::number(m_ctx.today().year()));
    prep_grafo();
    m_name->setFocus(Qt::OtherFocusReason);
}

void FrGrafo3::prep_grafo()
{
    Hourglass wait;
    // The raw box texts go in. An empty name takes the first article. A name that matches nothing,
    // or a year that is not one to four digits, leaves the grid and the totals at 0.
    const ArticleGraph g = articleGraph(m_ctx.db(), m_name->text(), m_year->text(), m_ctx.Usa_euro);
    // The legends show the year's totals, not a sum of the chart's months, and profit is sales
    // minus purchases.
    m_legend[2]->setText(QStringLiteral("Ganancias ") + amountText(g.year.ganancias()));
    m_legend[1]->setText(QStringLiteral("Adquisicion ") + amountText(g.year.adquisiciones));
    m_legend[0]->setText(QStringLiteral("Ventas ") + amountText(g.year.ventas));
    m_chart->setGrid(g.grid);
    m_chart->setUnit(m_ctx.Usa_euro ? QStringLiteral("Euro") : QStringLiteral("Pesetas"));
    m_chart->refresh();
}

} // namespace mercalo::graphs
