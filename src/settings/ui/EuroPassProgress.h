#pragma once
// A euro re-computation left unfinished by a stop, finished at the next start with its progress
// shown; events (the registers' ticks) keep running meanwhile.
#include "store/Context.h"

class QWidget;

namespace mercalo::settings {

// Does nothing when no pass is pending.
void finishPendingEuroPass(Context &ctx, QWidget *parent);

} // namespace mercalo::settings
