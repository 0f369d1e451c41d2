#pragma once
// The dialogue with the two cash registers: one tick reads what a register sent, answers it
// in the register model's frame format, records sale lines and closes tickets.
// Registers A and B each have their own state; nothing of it is shared between them.
#include "link/PendingWrites.h"
#include "link/SerialLine.h"
#include "store/Context.h"

#include <QChar>
#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <optional>

namespace mercalo::link {

class RegisterLink {
public:
    explicit RegisterLink(Context &ctx);
    ~RegisterLink();

    void setLine(Cassa cassa, SerialLine *line);   // nullptr = no register
    SerialLine *line(Cassa cassa) const { return state(cassa).line; }

    // Start states: idle replies (RK40), or tags cleared and the OPEN reply staged (RK80).
    void Avvio_rk40();
    void Avvio_rk80();
    // The start state of one register for the model in use (a line that came back).
    void restart(Cassa cassa);

    // One tick of one register.
    void Dialogo_rk40(Cassa cassa);
    void Dialogo_rk80(Cassa cassa);
    // The timer's tick: the model is read on every tick. A register waits a limited time for its
    // answer (replyTimeoutMs): a frame that may have waited longer than that by the time it is read
    // is neither answered nor acted on, and the tick's work (the database included, each call
    // bounded) must end in time for the answer to arrive while the register still waits, or the
    // register is not answered at all and nothing of it is recorded.
    void tick(Cassa cassa);
    // How long a register waits for an answer: the registers' (and the emulator's) two seconds.
    static constexpr int kReplyTimeoutMs = 2000;
    void setReplyTimeout(int ms) { m_replyTimeoutMs = ms; }
    // Kept back from the register's wait for the answer's way to it.
    static constexpr int kReplyMarginMs = 250;

    // Item requests: the reply payload (RK40) or article part / "<NON DISPONIBILE" (RK80).
    QString Articolo_rk40(Cassa cassa, const QString &barcode, double quantity);
    QString Articolo_rk80(Cassa cassa, const QString &barcode, double quantity);
    // Ticket close: renews the ticket number and stages the reply.
    void Chiusura_scontrino(Cassa cassa, bool rk40);

    // State, for the windows and the tests.
    QString risposta(Cassa cassa) const { return state(cassa).risposta; }
    QChar sigla(Cassa cassa) const { return QChar(state(cassa).sigla); }
    QChar siglaPrec(Cassa cassa) const { return QChar(state(cassa).siglaPrec); }
    void setRisposta(Cassa cassa, const QString &text) { state(cassa).risposta = text; }

    // How long since the register's last frame; -1 when none came yet.
    qint64 msSinceFrame(Cassa cassa) const;
    // Items answered today (an article found and sold), counted from today's sale lines of
    // the register by countItemsToday() and then by every answer.
    int itemsToday(Cassa cassa) const;
    void countItemsToday();

    static QString letter(Cassa cassa) { return cassa == Cassa::A ? QStringLiteral("A") : QStringLiteral("B"); }

    // Sale lines and ticket closes the database refused (read-only, full disk) are kept, in
    // order, here and in the journal file at `path`, and written as soon as it accepts writes
    // again: tried at most every few seconds from the ticks. What an earlier run left in the
    // journal is taken up.
    void setJournal(const QString &path);
    // Sale lines waiting to be recorded.
    int pendingSaleLines() const { return m_pending.saleLineCount(); }
    const PendingWrites &pending() const { return m_pending; }
    // Writes what is kept now, whatever the time since the last attempt (the ticks do it every
    // few seconds by themselves).
    void flushPendingNow() { m_lastFlush.invalidate(); flushPending(); }
    static constexpr int kFlushEveryMs = 3000;
    // How long one attempt at writing what is kept may hold the registers up.
    static constexpr int kFlushBoundMs = 1000;

private:
    struct State {
        SerialLine *line = nullptr;
        QString risposta = QStringLiteral("*P");   // Risposta_a / Risposta_b
        quint8 sigla = 0;                           // Sigla_a / Sigla_b
        quint8 siglaPrec = 0;                       // Sigla_prec_a / Sigla_prec_b
        qint64 lastFrameMs = -1;                    // on m_uptime
        qint64 lastReadMs = -1;                     // on m_uptime: the line's last read
        int answered = 0;                           // items answered on answeredDay
        QDate answeredDay;
    };

    struct Article;
    struct Prices;

    State &state(Cassa cassa) { return cassa == Cassa::A ? m_a : m_b; }
    const State &state(Cassa cassa) const { return cassa == Cassa::A ? m_a : m_b; }
    double &ticket(Cassa cassa) { return cassa == Cassa::A ? m_ctx.Prossimo_ticket_a : m_ctx.Prossimo_ticket_b; }
    int nextTicketOfToday(Cassa cassa);

    bool findArticle(const QString &openPattern, const QString &findPattern, Article &out);
    // Throws DbError.
    bool readArticle(const QString &openPattern, const QString &findPattern, Article &out);
    Prices prices(const Article &a, double quantity) const;
    QVariant vatRate(int aliquota);
    // `charged`: the unit price as the register was told it.
    void recordSaleLine(Cassa cassa, const Article &a, const Prices &p, double quantity, const QVariant &iva, double charged);
    // A write of the link: done now (what apply gave back), or kept when the database refuses
    // it for a while.
    std::optional<double> write(const PendingOp &op);
    // Throws DbError. A close gives back the register's next ticket number, a sale line 0.
    double apply(const PendingOp &op);
    // Runs the work in a transaction (the one open, or its own) that numbers scontrino's rows
    // as their one writer (Database::lockForNumbering). Throws DbError, its own undone.
    void numbered(const std::function<void()> &work);
    void flushPending();
    // The register's lines not yet taken off stock, taken off in one transaction that also takes
    // the register's next ticket number (given back). Throws DbError when the database refused
    // it for a while (nothing is then changed).
    double takeOffStock(Cassa cassa);
    // The statements that take the register's open lines off stock (two per line, in the
    // dialect), and the one that then clears their mark. Throws DbError.
    QStringList stockStatements(Cassa cassa);
    static QString clearedMarks(Cassa cassa);
    bool hasOpenLines(Cassa cassa);
    double nextTicketAfterClose(Cassa cassa);
    QString item80(Cassa cassa, const QByteArray &payload);
    void deliveryCheck(State &s);
    void restartRk80(Cassa cassa);
    void noteFrame(State &s) { s.lastFrameMs = m_uptime.elapsed(); }
    // Reads what the register sent; false when it may be older than the register waits (a tick
    // that came late): it is then dropped.
    bool readFresh(State &s, QByteArray &in);
    void noteAnswered(Cassa cassa);

    Context &m_ctx;
    State m_a;
    State m_b;
    PendingWrites m_pending;
    QElapsedTimer m_lastFlush;
    QElapsedTimer m_uptime;
    int m_replyTimeoutMs = kReplyTimeoutMs;
    // By when the tick in progress answers its register, or not at all.
    QDeadlineTimer m_answerBy{QDeadlineTimer::Forever};
    // The tick's sale line ran out of time: neither recorded nor kept.
    bool m_writeAbandoned = false;
};

// A received text made to match itself only in a like pattern: the wildcard characters
// '*', '?', '#' and '[' are wrapped in brackets ("12*4" -> "12[*]4").
QString likeLiteral(const QString &text);

// A line the registers can show and the shop can record: a finite quantity within the
// register's quantity field, finite unit prices and line amounts within its price field.
bool sellable(double quantity, double unitNet, double unitGross, double unitEuro);

// G in the number-text form, fitted into the RK40 price field of 10 characters by rounding
// away decimals (never whole digits). Empty when even the whole number does not fit.
QString rk40PriceField(double price);

} // namespace mercalo::link
