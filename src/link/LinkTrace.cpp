/*
 * Writes register traffic to a trace file as one text line per read or write, and keeps the file
 * under a byte limit. TracedLine forwards each call to the wrapped line and hands the bytes to
 * LinkTrace::record. record appends the line, adds its length to m_size, and halves the file once
 * m_size passes the limit. When a write falls short, the file is closed and failed is called.
 */
#include "link/LinkTrace.h"

#include <QDir>
#include <QFileInfo>
#include <QTime>

namespace mercalo::link {

QByteArray traceLine(const QTime &time, const QString &from, const QString &to, const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray line = time.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
    line += ' ' + from.toLatin1() + " -> " + to.toLatin1() + "  ";
    // Each byte takes up to three hex characters and one text character, about 4 per byte.
    line.reserve(line.size() + bytes.size() * 4 + 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (i) line += ' ';
        // High nibble first: 0x2A becomes "2A".
        line += digits[c >> 4];
        line += digits[c & 15];
    }
    line += "  |";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes outside 32..126, control bytes included, show as '.'.
        line += (c >= 32 && c < 127) ? ch : '.';
    }
    line += '|';
    return line;
}

bool LinkTrace::open(const QString &path, QString *error)
{
    // Closing first lets the same trace move to another path.
    close();
    m_file.setFileName(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        if (error) *error = m_file.errorString();
        return false;
    }
    // The file is opened for appending, so the count starts from what is already there.
    m_size = m_file.size();
    return true;
}

void LinkTrace::close()
{
    if (m_file.isOpen()) m_file.close();
}

void LinkTrace::record(Cassa cassa, bool received, const QByteArray &bytes)
{
    if (!m_file.isOpen() || bytes.isEmpty()) return;
    const QString reg = cassa == Cassa::A ? QStringLiteral("A") : QStringLiteral("B");
    const QByteArray line = traceLine(QTime::currentTime(), received ? reg : QStringLiteral("PC"),
                                      received ? QStringLiteral("PC") : reg, bytes) + '\n';
    // After a short write the trace is off: isOn turns false and later records return at once.
    if (m_file.write(line) != line.size()) {
        const QString why = m_file.errorString();
        m_file.close();
        if (failed) failed(why);
        return;
    }
    m_size += line.size();
    if (m_size > m_limit) dropOlderHalf();
}

void LinkTrace::dropOlderHalf()
{
    // Keeps the newer half, from the first whole line on.
    const QString path = m_file.fileName();
    m_file.close();
    QFile in(path);
    QByteArray kept;
    if (in.open(QIODevice::ReadOnly)) {
        // Reads the last limit/2 bytes. The first partial line, up to its newline, is then
        // dropped, so the kept text starts with a whole line.
        in.seek(in.size() - m_limit / 2);
        kept = in.readAll();
        in.close();
        const qsizetype nl = kept.indexOf('\n');
        kept = nl < 0 ? QByteArray() : kept.mid(nl + 1);
    }
    // The kept text goes to a side file that replaces the original; if any step fails, the side
    // file is removed and the trace stays closed.
    QFile out(path + QStringLiteral(".nuevo"));
    const bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(kept) == kept.size() && out.flush();
    out.close();
    if (!ok || !(QFile::remove(path) && QFile::rename(out.fileName(), path))) {
        QFile::remove(out.fileName());
        if (failed) failed(QStringLiteral("no se puede acortar el archivo"));
        return;
    }
    QString error;
    // Reopening sets m_size from the shortened file.
    if (!open(path, &error) && failed) failed(error);
}

QByteArray TracedLine::readAll()
{
    QByteArray in = m_line.readAll();
    // Empty reads leave no trace line.
    if (!in.isEmpty()) m_trace.record(m_cassa, true, in);
    return in;
}

void TracedLine::write(const QByteArray &bytes)
{
    m_trace.record(m_cassa, false, bytes);
    m_line.write(bytes);
}

} // namespace mercalo::link
