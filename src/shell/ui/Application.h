#pragma once
// The program: command line, shop folder, services, start-up, splash, main window.
#include "shell/ui/MainWindow.h"

#include <functional>
#include <memory>

namespace mercalo::shell {

// The start-up routine (with `showSetup` when the registers were never set up), then the
// splash, which shows the main window and runs its Load when it ends. Throws DbError.
std::unique_ptr<MainWindow> startProgram(Context &ctx, MainWindow::Options options,
                                         const std::function<void()> &showSetup);

// `mercalo [--folder DIR] [--comN DEVICE]... [--update-page URL]`
int runApplication(int argc, char *argv[]);

} // namespace mercalo::shell
