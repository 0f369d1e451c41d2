#pragma once
// The hourglass pointer while a graph computes; the normal pointer again at the end.
#include <QApplication>

namespace mercalo::graphs {

class Hourglass {
public:
    Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Hourglass() { QApplication::restoreOverrideCursor(); }
    Hourglass(const Hourglass &) = delete;
    Hourglass &operator=(const Hourglass &) = delete;
};

} // namespace mercalo::graphs
