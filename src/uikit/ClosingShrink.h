#pragma once
// The closing animation of the child windows: height and width shrink by 200 twips a step
// until both are 50 twips or less; pending events (timer ticks included) run after each step.
#include <QList>
#include <QSize>
#include <functional>

class QWidget;

namespace mercalo::uikit {

struct ShrinkStep { int heightTwips; int widthTwips; };

// The sizes the window takes, step by step, from a start size in twips.
QList<ShrinkStep> shrinkSteps(int heightTwips, int widthTwips);

// Runs the animation on a window. The loop follows the sizes it sets, not what the window
// system grants: a platform that keeps a minimum window size still ends the loop.
// `processEvents` defaults to QCoreApplication::processEvents.
void closingShrink(QWidget *window, const std::function<void()> &processEvents = {});

} // namespace mercalo::uikit
