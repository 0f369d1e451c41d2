// mercalo-register: plays an RK40 or RK80 cash register on a serial device, by hand or from a
// script of steps with the replies expected. See docs/register-emulator.md.
#include "RegisterWire.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QTextStream>
#include <QThread>
#include <QTime>

#include <cstdio>
#include <iostream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

using namespace regemu;

namespace {

// Plays one register on an open serial port. Each script or typed step goes through run, which
// builds payloads with RegisterWire, sends them via exchange and sendBytes, and keeps the last
// reply for expect steps. m_pending holds bytes read but not yet framed, and m_quiet times the gap
// since the last frame in either direction. Failures are counted, not thrown, so a script runs to
// its end.
class Register {
public:
    Register(Model model, QSerialPort &port) : m_model(model), m_port(port) { m_quiet.start(); }

    std::string name = "A";   // the register's letter in the frame lines
    // gapMs is both the least pause before each frame and the short wait used where no reply
    // should come. timeoutMs is the wait for a reply that should come.
    int gapMs = 350;
    int timeoutMs = 2000;
    bool quietIdle = false;
    int failures = 0;

    // One step of a script or one typed command. Returns false for an unknown command.
    bool run(const std::string &line, int lineNo)
    {
        m_lineNo = lineNo;
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        std::string rest;
        std::getline(in, rest);
        // The command is the first word, and rest is what follows with one leading space removed,
        // so "echo  hi" prints " hi".
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);

        // Blank lines and lines starting with # are accepted and do nothing.
        if (cmd.empty() || cmd[0] == '#') return true;
        if (cmd == "scan") {
            std::istringstream a(rest);
            std::string barcode, qty;
            a >> barcode >> qty;
            // The comma returns true after recording the failure, so a scan without a barcode
            // counts as a failed check, not an unknown step.
            if (barcode.empty()) return fail("scan needs a barcode"), true;
            if (qty.empty()) qty = "1";
            command(itemPayload(m_model, barcode, qty));
        } else if (cmd == "close") {
            command(closePayload(m_model));
        } else if (cmd == "poll") {
            // poll takes a new tag, while repoll resends with the tag of the previous frame.
            exchange(pollPayload(m_model), true, timeoutMs);
        } else if (cmd == "repoll") {
            exchange(pollPayload(m_model), false, timeoutMs);
        } else if (cmd == "command") {
            // Sends the unescaped text as payload with a fresh tag and waits only gapMs.
            exchange(unescape(rest), true, gapMs);
        } else if (cmd == "raw") {
            // raw sends the hex bytes unframed. The tag check is turned off for the reply, which
            // is kept for expect.
            const QByteArray raw = QByteArray::fromHex(QByteArray::fromStdString(rest));
            sendBytes(Bytes(raw.begin(), raw.end()));
            m_expectedTag = -1;
            m_last = receive(gapMs);
        } else if (cmd == "wait") {
            QThread::msleep(std::strtoul(rest.c_str(), nullptr, 10));
        } else if (cmd == "tag") {
            // "tag 0x41" sets the next tag from hex; otherwise the first character is used, and an
            // empty rest sets '0'. The new tag goes into the next frame that advances.
            m_tag = rest.size() > 2 && rest.rfind("0x", 0) == 0 ? std::uint8_t(std::strtoul(rest.c_str() + 2, nullptr, 16))
                                                                 : std::uint8_t(rest.empty() ? '0' : rest[0]);
        } else if (cmd == "expect") {
            const std::string want = unescape(rest);
            // Compares with the payload of the last reply, whether or not that reply passed its
            // checks.
            if (!m_last.complete)
                fail("expected \"" + want + "\" but no reply came");
            else if (m_last.payload != want)
                fail("expected \"" + want + "\" but got \"" + m_last.payload + "\"");
            else
                say("   ok: \"" + want + "\"");
        } else if (cmd == "expect-none") {
            if (m_last.complete) fail("expected no reply but got \"" + m_last.payload + "\"");
            else say("   ok: no reply");
        } else if (cmd == "echo") {
            say(rest);
        } else {
            return false;
        }
        return true;
    }

    // The idle poll of an RK80 register.
    void idlePoll()
    {
        // m_silent hides the usual trace lines for the poll; failures still print, since fail
        // writes directly.
        const bool quiet = quietIdle;
        m_silent = quiet;
        exchange(pollPayload(m_model), true, timeoutMs);
        m_silent = false;
        // In quiet mode only a reply other than "0" is shown.
        if (quiet && m_last.complete && m_last.payload != "0")
            say("<- \"" + m_last.payload + "\"");
    }

private:
    // The time of a frame line, to the millisecond (the program's link trace uses the same form).
    static std::string stamp()
    {
        return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
    }
    void say(const std::string &s)
    {
        if (m_silent) return;
        std::cout << s << std::endl;
    }
    void fail(const std::string &why)
    {
        // failures decides the exit code in main.
        ++failures;
        std::cout << "FAIL (line " << m_lineNo << "): " << why << std::endl;
    }

    // With advance, the pending tag becomes current and the pending one moves on by one character.
    // It wraps to '0' after 'Z', or when it is below '0', so 'Z' is used and '0' comes next.
    // Without advance the previous tag is returned again, as repoll needs.
    std::uint8_t nextTag(bool advance)
    {
        if (advance) {
            m_current = m_tag;
            m_tag = m_tag >= 'Z' || m_tag < '0' ? '0' : std::uint8_t(m_tag + 1);
        }
        return m_current;
    }

    void drainUnexpected()
    {
        Bytes stray;
        // Reads, without waiting, whatever has arrived, and adds the bytes left in m_pending. Any
        // such bytes count as a failure and are discarded, so the next reply is framed from an
        // empty buffer.
        while (m_port.waitForReadyRead(0) || m_port.bytesAvailable()) {
            const QByteArray b = m_port.readAll();
            if (b.isEmpty()) break;
            stray.insert(stray.end(), b.begin(), b.end());
        }
        stray.insert(stray.begin(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        if (!stray.empty())
            fail("unexpected bytes from the PC: " + hex(stray));
    }

    void sendBytes(const Bytes &f)
    {
        // Give the PC a tick of its own for every frame.
        const qint64 waited = m_quiet.elapsed();
        if (waited < gapMs) QThread::msleep(gapMs - waited);
        drainUnexpected();
        say(stamp() + " " + name + " -> PC  " + hex(f) + "  " + printable(f));
        m_port.write(reinterpret_cast<const char *>(f.data()), qint64(f.size()));
        m_port.waitForBytesWritten(1000);
        m_quiet.restart();
    }

    Reply receive(int waitMs)
    {
        QElapsedTimer t;
        t.start();
        while (true) {
            Reply r = decode(m_model, m_pending);
            if (r.complete) {
                std::size_t skip = 0;
                while (skip < m_pending.size() && m_pending[skip] != (m_model == Model::RK40 ? 3 : 4)) ++skip;
                const Bytes f(m_pending.begin() + long(skip), m_pending.begin() + long(skip + r.size));
                m_pending.erase(m_pending.begin(), m_pending.begin() + long(skip + r.size));
                say(stamp() + " PC -> " + name + "  " + hex(f) + "  " + printable(f) + "  payload \"" + r.payload + "\"");
                if (!r.valid) fail("bad frame: " + r.error);
                // An m_expectedTag of -1, set by raw, turns this check off.
                if (m_expectedTag >= 0 && r.tag != m_expectedTag)
                    fail("tag " + std::to_string(r.tag) + " is not the tag sent (" + std::to_string(m_expectedTag) + ")");
                m_quiet.restart();
                return r;
            }
            // Waits only for the time left of waitMs; new bytes loop back to another decode
            // attempt.
            const qint64 left = waitMs - t.elapsed();
            if (left <= 0) break;
            if (m_port.waitForReadyRead(int(left))) {
                const QByteArray b = m_port.readAll();
                m_pending.insert(m_pending.end(), b.begin(), b.end());
            }
        }
        // On timeout, partial bytes stay in m_pending and are reported as unexpected at the next
        // send. The returned Reply is not complete, so expect fails and expect-none passes.
        if (!m_pending.empty())
            say(stamp() + " PC -> " + name + "  (incomplete) " + hex(m_pending));
        return Reply();
    }

    void exchange(const std::string &payload, bool advanceTag, int waitMs)
    {
        const std::uint8_t tag = nextTag(advanceTag);
        sendBytes(encode(m_model, tag, payload));
        m_expectedTag = tag;
        m_last = receive(waitMs);
    }

    // A scan or a close: RK40 answers at once; RK80 stages the answer for the next poll.
    void command(const std::string &payload)
    {
        if (m_model == Model::RK40) {
            exchange(payload, true, timeoutMs);
            return;
        }
        // An RK80 answer must not come at once: any reply within gapMs is a failure. A poll with a
        // new tag then collects the staged answer.
        exchange(payload, true, gapMs);
        if (m_last.complete)
            fail("the PC answered a command at once: \"" + m_last.payload + "\"");
        exchange(pollPayload(m_model), true, timeoutMs);
    }

    Model m_model;
    QSerialPort &m_port;
    Bytes m_pending;
    Reply m_last;
    // Tags start at '1'.
    std::uint8_t m_tag = '1';
    std::uint8_t m_current = '1';
    int m_expectedTag = -1;
    int m_lineNo = 0;
    bool m_silent = false;
    QElapsedTimer m_quiet;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mercalo-register"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Plays an RK40 or RK80 cash register on a serial device."));
    p.addHelpOption();
    p.addOption({QStringLiteral("model"), QStringLiteral("RK40 or RK80."), QStringLiteral("model")});
    p.addOption({QStringLiteral("device"), QStringLiteral("Serial device, e.g. /dev/ttyS0 or /dev/pts/5."), QStringLiteral("path")});
    p.addOption({QStringLiteral("script"), QStringLiteral("Script of steps; without it commands are read from the keyboard."), QStringLiteral("file")});
    p.addOption({QStringLiteral("gap-ms"), QStringLiteral("Pause before every frame (default 350)."), QStringLiteral("ms"), QStringLiteral("350")});
    p.addOption({QStringLiteral("timeout-ms"), QStringLiteral("Longest wait for a reply (default 2000)."), QStringLiteral("ms"), QStringLiteral("2000")});
    p.addOption({QStringLiteral("poll-ms"), QStringLiteral("RK80 by hand: idle poll interval (default 1000)."), QStringLiteral("ms"), QStringLiteral("1000")});
    p.addOption({QStringLiteral("name"), QStringLiteral("The register's letter in the frame lines (default A)."), QStringLiteral("letter"),
                 QStringLiteral("A")});
    p.addOption({QStringLiteral("quiet-idle"), QStringLiteral("RK80 by hand: do not print idle polls.")});
    p.process(app);

    // The model is case-insensitive. Any other model, or no device, exits 2.
    const QString modelText = p.value(QStringLiteral("model")).toUpper();
    if ((modelText != QLatin1String("RK40") && modelText != QLatin1String("RK80")) || !p.isSet(QStringLiteral("device"))) {
        std::cerr << "usage: mercalo-register --model RK40|RK80 --device PATH [--script FILE]" << std::endl;
        return 2;
    }
    const Model model = modelText == QLatin1String("RK40") ? Model::RK40 : Model::RK80;

    QSerialPort port;
    port.setPortName(p.value(QStringLiteral("device")));
    // The port is fixed at 9600 baud, 8 data bits, no parity, one stop bit and no flow control.
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite)) {
        std::cerr << "cannot open " << p.value(QStringLiteral("device")).toStdString() << ": "
                  << port.errorString().toStdString() << std::endl;
        return 2;
    }

    Register reg(model, port);
    reg.gapMs = p.value(QStringLiteral("gap-ms")).toInt();
    reg.name = p.value(QStringLiteral("name")).toStdString();
    reg.timeoutMs = p.value(QStringLiteral("timeout-ms")).toInt();
    reg.quietIdle = p.isSet(QStringLiteral("quiet-idle"));

    if (p.isSet(QStringLiteral("script"))) {
        QFile f(p.value(QStringLiteral("script")));
        if (!f.open(QIODevice::ReadOnly)) {
            std::cerr << "cannot read " << f.fileName().toStdString() << std::endl;
            return 2;
        }
        int lineNo = 0;
        while (!f.atEnd()) {
            // Both LF and CR are trimmed, so scripts with CRLF line ends read the same.
            std::string line = f.readLine().toStdString();
            ++lineNo;
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            // An unknown step stops the script at once with exit 2, while failed checks only count
            // and the script goes on.
            if (!reg.run(line, lineNo)) {
                std::cerr << "line " << lineNo << ": unknown step: " << line << std::endl;
                return 2;
            }
        }
        std::cout << (reg.failures ? "FAILED: " : "passed: ") << reg.failures << " failure(s)" << std::endl;
        // Exits 1 when any check failed and 0 when all passed.
        return reg.failures ? 1 : 0;
    }

    // By hand: the same steps typed one per line; an RK80 register polls while it waits.
    std::cout << "mercalo-register " << modelText.toStdString()
              << ": scan BARCODE QTY | close | poll | command TEXT | raw HEX | quit" << std::endl;
    const int pollMs = p.value(QStringLiteral("poll-ms")).toInt();
    int lineNo = 0;
    std::string pendingLine;
    while (true) {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        // RK80 waits at most poll-ms for typing and sends an idle poll when nothing comes; RK40
        // blocks until input arrives.
        const int ready = ::poll(&pfd, 1, model == Model::RK80 ? pollMs : -1);
        if (ready == 0) {
            reg.idlePoll();
            continue;
        }
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // End of input or a read error ends the session.
        if (n <= 0) break;
        pendingLine.append(buf, std::size_t(n));
        std::size_t nl;
        bool quit = false;
        // Splits the input into lines and keeps a partial last line in pendingLine until its
        // newline arrives. quit or exit stops at once, and later lines of the same chunk are
        // ignored.
        while ((nl = pendingLine.find('\n')) != std::string::npos) {
            std::string line = pendingLine.substr(0, nl);
            pendingLine.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line == "quit" || line == "exit") { quit = true; break; }
            if (!reg.run(line, ++lineNo))
                std::cout << "unknown step: " << line << std::endl;
        }
        if (quit) break;
    }
    return reg.failures ? 1 : 0;
}
