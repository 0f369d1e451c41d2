/*
 * Runs a background thread that cuts a watched socket once its deadline passes. arm() hands it a
 * duplicated descriptor and a deadline, disarm() takes it back and reports whether it was cut;
 * both bump m_armed under the mutex and wake the thread, which then looks at the state again. The
 * destructor stops and joins the thread.
 */
#include "store/ServerWatch.h"

#include <chrono>

#include <sys/socket.h>
#include <unistd.h>

namespace mercalo {

ServerWatch::ServerWatch() : m_thread([this] { run(); }) {}

ServerWatch::~ServerWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    if (m_socket >= 0) ::close(m_socket);
}

void ServerWatch::arm(int socket, QDeadlineTimer deadline)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_socket >= 0) ::close(m_socket);
        // The duplicate lets closing or shutting it never touch a descriptor number the caller's
        // file later reuses.
        m_socket = socket >= 0 ? ::dup(socket) : -1;
        m_deadline = deadline;
        m_cut = false;
        ++m_armed;
    }
    m_wake.notify_all();
}

bool ServerWatch::disarm()
{
    std::lock_guard lock(m_mutex);
    if (m_socket >= 0) ::close(m_socket);
    m_socket = -1;
    ++m_armed;
    return m_cut;
}

void ServerWatch::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        // No socket or an endless deadline: sleep until arm, disarm or stop notifies.
        if (m_socket < 0 || m_deadline.isForever()) {
            m_wake.wait(lock);
            continue;
        }
        const quint64 armed = m_armed;
        const auto left = std::chrono::nanoseconds(std::max<qint64>(0, m_deadline.remainingTimeNSecs()));
        if (left.count() > 0) {
            m_wake.wait_for(lock, left);
            continue;   // woken early, re-armed, disarmed, or the time is up: looked at again
        }
        // Shutting both directions wakes a read blocked on the same connection, then the duplicate
        // is closed.
        if (armed == m_armed && m_socket >= 0) {
            ::shutdown(m_socket, SHUT_RDWR);
            ::close(m_socket);
            m_socket = -1;
            m_cut = true;
        }
    }
}

} // namespace mercalo
