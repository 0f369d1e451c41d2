#pragma once
// Turns the stop signals of the system (SIGTERM at shutdown, SIGHUP at logout, SIGINT from a
// terminal) into a Qt signal delivered by the event loop, so the program can close its
// database cleanly instead of dying with the day's sales still in the write-ahead log.
#include <QObject>

class QSocketNotifier;

namespace mercalo::shell {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // One instance per process; installs the handlers for SIGTERM, SIGINT and SIGHUP.
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    // True once a stop signal has arrived (also before the event loop started running).
    bool requested() const { return m_requested; }

signals:
    void stopRequested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier *m_notifier = nullptr;
    bool m_requested = false;
};

} // namespace mercalo::shell
