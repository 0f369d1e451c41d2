#pragma once
// What the register link could not write while the database refused writes (a read-only file,
// a full disk): the sale lines and ticket closes, kept in order in the program and in a small
// journal file, until they are written with their original dates and ticket numbers.
#include "link/SerialLine.h"

#include <QDate>
#include <QList>
#include <QString>

namespace mercalo::link {

struct PendingOp {
    enum Kind { SaleLine, TicketClose };
    Kind kind = SaleLine;
    Cassa cassa = Cassa::A;
    QDate date;           // a sale line's date
    double ticket = 0;    // a sale line's ticket number
    QString statement;    // a sale line's insert, "{id}" standing for its id_sco
    qint64 seq = 0;       // its place in the journal
};

class PendingWrites {
public:
    // The journal file that keeps the operations across a crash: what an earlier run left there
    // is read back. An empty path keeps them in memory only. False when an existing journal
    // could not be read.
    bool setJournal(const QString &path);
    QString journalPath() const { return m_path; }
    // Names this journal in the database's record of how far it has been written.
    QString journalId() const { return m_id; }

    bool isEmpty() const { return m_ops.isEmpty(); }
    const QList<PendingOp> &ops() const { return m_ops; }
    int saleLineCount() const;
    qint64 lastSeq() const { return m_ops.isEmpty() ? m_written : m_ops.last().seq; }

    // Keeps one more operation, last; also in the journal when there is one (a journal that
    // cannot be written leaves the operation in memory only).
    void append(PendingOp op);
    // The operations up to `seq` are in the database: they are dropped (the journal goes once
    // nothing is left).
    void written(qint64 seq);

    // The highest ticket number of `date` among the kept sale lines of a register (0: none).
    double highestTicket(Cassa cassa, const QDate &date) const;
    // True when a register has kept sale lines after its last kept ticket close.
    bool hasOpenSaleLines(Cassa cassa) const;
    // True when a ticket close of a register is kept.
    bool hasTicketClose(Cassa cassa) const;

private:
    bool writeJournalLine(const QByteArray &line);
    QString m_path;
    QString m_id;
    qint64 m_written = 0;   // the last sequence number handed out
    QList<PendingOp> m_ops;
};

} // namespace mercalo::link
