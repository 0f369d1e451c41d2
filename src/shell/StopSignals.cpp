/*
 * Turns SIGTERM, SIGINT and SIGHUP into a Qt signal. The handler writes the signal's number as one
 * byte into one end of a socket pair. A QSocketNotifier on the other end wakes the event loop, and
 * onReadable reads the byte, marks the stop as requested and emits stopRequested with the number.
 */
#include "shell/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mercalo::shell {

namespace {

// The handler may only do async-signal-safe work: it writes the signal's number into a socket
// that the event loop watches.
int signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int number)
{
    const char byte = char(number);
    // write may change errno, so it is restored for the code the signal interrupted.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    // If the pair cannot be made, no handler is installed and the signals keep their default
    // action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    ::fcntl(signalPipe[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::onReadable);

    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing.
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // Handlers are reset to default before the sockets close, so no signal writes to a closed
    // descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
    delete m_notifier;
    for (int &fd : signalPipe) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void StopSignals::onReadable()
{
    char byte = 0;
    // With no full byte, nothing is requested.
    if (::read(signalPipe[1], &byte, 1) != 1)
        return;
    m_requested = true;
    emit stopRequested(int(byte));
}

} // namespace mercalo::shell
