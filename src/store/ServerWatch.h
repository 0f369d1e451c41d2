#pragma once
// The last bound on a call to a database server: a thread that cuts the connection's socket when
// the call runs past its deadline. A server that is alive ends a slow statement or a lock wait
// by itself (statement_timeout, lock_timeout); one that is frozen, or cut off by the network
// while the connection still stands, never answers, and libpq waits for it without end. Shutting
// the socket down wakes that wait: the call fails as a lost connection.
#include <QDeadlineTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace mercalo {

class ServerWatch {
public:
    ServerWatch();
    ~ServerWatch();
    ServerWatch(const ServerWatch &) = delete;
    ServerWatch &operator=(const ServerWatch &) = delete;

    // Watches the socket until disarm(): past `deadline` it is shut down in both directions. The
    // socket is held through a duplicate of its descriptor, so a cut never reaches another file
    // that took the number meanwhile.
    void arm(int socket, QDeadlineTimer deadline);
    // Ends the watch; true when the socket was cut.
    bool disarm();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    int m_socket = -1;        // the duplicate, while armed
    QDeadlineTimer m_deadline;
    quint64 m_armed = 0;      // counts the arms: a wake-up for an earlier one does nothing
    bool m_cut = false;
    bool m_stop = false;
};

} // namespace mercalo
