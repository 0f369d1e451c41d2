/*
 * Keeps an ordered queue of pending sale lines and ticket closes, each given a rising sequence
 * number. The queue is mirrored in a journal of tab-separated lines after a header that names the
 * journal with a UUID. setJournal reads back a journal left by an earlier run, and append numbers
 * an operation and adds its line. written(seq) drops everything up to seq, then rewrites or
 * deletes the journal. The query methods answer, per register, what is still kept.
 */
#include "link/PendingWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>

#include <unistd.h>

namespace mercalo::link {

namespace {

const QByteArray kHeader = "MERCALO-PENDIENTES";

char letterOf(Cassa c) { return c == Cassa::A ? 'A' : 'B'; }

QByteArray journalLine(const PendingOp &op)
{
    // Example close: "7\tC\tA\n". A sale line adds the ISO date, the ticket with 17 significant
    // digits so the double reads back unchanged, and the statement percent-encoded so its tabs and
    // newlines cannot split fields.
    QByteArray line = QByteArray::number(op.seq) + '\t';
    if (op.kind == PendingOp::TicketClose)
        return line + "C\t" + letterOf(op.cassa) + '\n';
    return line + "L\t" + letterOf(op.cassa) + '\t' + op.date.toString(Qt::ISODate).toLatin1() + '\t'
           + QByteArray::number(op.ticket, 'g', 17) + '\t' + op.statement.toUtf8().toPercentEncoding() + '\n';
}

bool parseLine(const QByteArray &line, PendingOp &op)
{
    const QList<QByteArray> f = line.split('\t');
    // The register field must be the single byte 'A' or 'B'.
    if (f.size() < 3 || f[2].size() != 1 || (f[2][0] != 'A' && f[2][0] != 'B'))
        return false;
    bool ok = false;
    op.seq = f[0].toLongLong(&ok);
    if (!ok) return false;
    op.cassa = f[2][0] == 'A' ? Cassa::A : Cassa::B;
    // A close has exactly 3 fields and a sale line exactly 6; any other count is rejected.
    if (f[1] == "C" && f.size() == 3) {
        op.kind = PendingOp::TicketClose;
        return true;
    }
    if (f[1] != "L" || f.size() != 6) return false;
    op.kind = PendingOp::SaleLine;
    op.date = QDate::fromString(QString::fromLatin1(f[3]), Qt::ISODate);
    op.ticket = f[4].toDouble(&ok);
    op.statement = QString::fromUtf8(QByteArray::fromPercentEncoding(f[5]));
    // The statement must still hold {id}, which is replaced with the new id when it is written.
    return ok && op.date.isValid() && op.statement.contains(QLatin1String("{id}"));
}

} // namespace

bool PendingWrites::setJournal(const QString &path)
{
    m_path = path;
    m_id.clear();
    QFile f(path);
    if (path.isEmpty() || !f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // A last line cut short by a crash is left out: its operation was never answered as kept.
    QList<QByteArray> lines = all.split('\n');
    // A text ending in '\n' leaves an empty last element instead; it fails parsing and is skipped.
    if (!all.endsWith('\n') && !lines.isEmpty()) lines.removeLast();
    // Without the header line the journal is refused and its id stays empty.
    if (lines.isEmpty() || !lines.first().startsWith(kHeader + '\t'))
        return false;
    m_id = QString::fromLatin1(lines.first().mid(kHeader.size() + 1).trimmed());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        PendingOp op;
        // Only numbers above the last one taken are accepted, so repeated or out-of-order lines
        // are dropped.
        if (parseLine(lines[i], op) && op.seq > lastSeq()) m_ops.append(op);
    }
    // Numbering continues after the journal's last operation.
    if (!m_ops.isEmpty()) m_written = m_ops.last().seq;
    return true;
}

int PendingWrites::saleLineCount() const
{
    int n = 0;
    for (const PendingOp &op : m_ops)
        if (op.kind == PendingOp::SaleLine) ++n;
    return n;
}

bool PendingWrites::writeJournalLine(const QByteArray &line)
{
    if (m_path.isEmpty()) return false;
    QFile f(m_path);
    // A new file gets a new id and the header line before its first operation.
    const bool fresh = !f.exists();
    if (fresh) {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }
    if (!f.open(QIODevice::Append))
        return false;
    QByteArray out = fresh ? kHeader + '\t' + m_id.toLatin1() + '\n' : QByteArray();
    out += line;
    const bool ok = f.write(out) == out.size() && f.flush();
    // On disk before the register is answered: a crash right after still has the line.
    if (ok) ::fsync(f.handle());
    return ok;
}

void PendingWrites::append(PendingOp op)
{
    // The number is taken before the journal write and kept even if that write fails.
    op.seq = ++m_written;
    writeJournalLine(journalLine(op));
    m_ops.append(op);
}

void PendingWrites::written(qint64 seq)
{
    // Operations are in sequence order, so dropping from the front stops at the first one above
    // seq.
    while (!m_ops.isEmpty() && m_ops.first().seq <= seq)
        m_ops.removeFirst();
    if (m_path.isEmpty()) return;
    if (m_ops.isEmpty()) {
        // With nothing left the id is cleared, so the next append starts a fresh journal under a
        // new id.
        QFile::remove(m_path);
        m_id.clear();
        return;
    }
    // QSaveFile replaces the journal only on commit, so a crash leaves either the old journal or
    // the new one whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(kHeader + '\t' + m_id.toLatin1() + '\n');
    for (const PendingOp &op : m_ops) f.write(journalLine(op));
    f.commit();
}

double PendingWrites::highestTicket(Cassa cassa, const QDate &date) const
{
    // Example: kept A lines of today with tickets 12 and 14 give 14; kept B lines or other dates
    // do not count.
    double top = 0;
    for (const PendingOp &op : m_ops)
        if (op.kind == PendingOp::SaleLine && op.cassa == cassa && op.date == date) top = std::max(top, op.ticket);
    return top;
}

bool PendingWrites::hasOpenSaleLines(Cassa cassa) const
{
    // Walks backwards: the register's latest kept operation decides, a sale line meaning open and
    // a close meaning not.
    for (auto it = m_ops.crbegin(); it != m_ops.crend(); ++it) {
        if (it->cassa != cassa) continue;
        return it->kind == PendingOp::SaleLine;
    }
    return false;
}

bool PendingWrites::hasTicketClose(Cassa cassa) const
{
    return std::any_of(m_ops.cbegin(), m_ops.cend(),
                       [cassa](const PendingOp &op) { return op.kind == PendingOp::TicketClose && op.cassa == cassa; });
}

} // namespace mercalo::link
