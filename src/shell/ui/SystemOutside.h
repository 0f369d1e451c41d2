#pragma once
// The calculator, the text editor and the web browser of the machine the program runs on.
#include "store/Context.h"

#include <QStringList>

namespace mercalo::shell {

class SystemOutside : public OutsidePrograms {
public:
    bool startCalculator() override;
    bool startTextEditor(const QString &file = QString()) override;
    bool openUrl(const QString &url) override;

    // The first of the programs found on the search path, or the empty text.
    static QString findProgram(const QStringList &candidates);
    static const QStringList &calculators();
    static const QStringList &textEditors();
    // The desktop names a program for plain text files.
    static bool hasDesktopTextEditor();
};

} // namespace mercalo::shell
