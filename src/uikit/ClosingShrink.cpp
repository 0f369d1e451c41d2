/*
 * shrinkSteps works out the shrinking sizes in twips. closingShrink converts the window's pixel
 * size to twips, resizes through each step and runs pending events after every resize.
 */
#include "uikit/ClosingShrink.h"

#include "store/Solvara.h"
#include "uikit/Twips.h"

#include <QCoreApplication>
#include <QWidget>
#include <cmath>

namespace mercalo::uikit {

QList<ShrinkStep> shrinkSteps(int heightTwips, int widthTwips)
{
    QList<ShrinkStep> steps;
    int h = heightTwips, w = widthTwips;
    // Example: height 450 and width 250 give the steps (250, 50) and then (50, 50). A side stops
    // changing once it is 50 or less.
    while (h > 50 || w > 50) {
        if (h > 50) h = Non_negativo(int(std::lround(h - 200.0)));
        if (w > 50) w = Non_negativo(int(std::lround(w - 200.0)));
        steps.append({h, w});
    }
    return steps;
}

void closingShrink(QWidget *window, const std::function<void()> &processEvents)
{
    if (!window) return;
    const QSize start = window->size();
    // Clears any minimum size so that the resizes can go below it.
    window->setMinimumSize(0, 0);
    for (const ShrinkStep &s : shrinkSteps(twips(start.height()), twips(start.width()))) {
        window->resize(px(s.widthTwips), px(s.heightTwips));
        if (processEvents) processEvents();
        else QCoreApplication::processEvents();
    }
}

} // namespace mercalo::uikit
