#include "link/RegisterLink.h"

#include "link/Frames.h"
#include "store/DbError.h"
#include "store/Dialect.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>

namespace mercalo::link {

namespace {

const QString notAvailable = QStringLiteral("<NON DISPONIBILE");
// The RK80's reply for an article it cannot sell: the cashier clears and scans again.
QString notAvailable80() { return QStringLiteral("0;") + notAvailable + QStringLiteral(";>PREMERE C;*3;"); }

// The register's own trimming: blanks only.
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' ')) ++b;
    while (e > b && s[e - 1] == QLatin1Char(' ')) --e;
    return s.mid(b, e - b);
}

bool isDigitByte(char c) { return c >= '0' && c <= '9'; }

QString padRight(const QString &s, int width)
{
    return s.size() >= width ? s.left(width) : s + QString(width - s.size(), QLatin1Char(' '));
}

QString number(double v) { return Regional::numberText(v); }

} // namespace

struct RegisterLink::Article {
    double codArt = 0;
    QString nome;
    QString descrizione;
    int aliquota = 0;
    double sconto = 0;
    bool offerta = false;
    double pv = 0, pvi = 0, pve = 0, pvie = 0;   // prezzo_vendita, _iva, _e, _iva_e
};

struct RegisterLink::Prices {
    double n = 0;   // net unit price, recorded as prezzo
    double g = 0;   // VAT-inclusive unit price shown on the register
    double e = 0;   // euro net unit price, recorded as prezzo_e
    double d = 0;   // discount recorded with the line
    QString mark;   // " 3X2" or empty
};

QString likeLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('['))
            out += QLatin1Char('[') + c + QLatin1Char(']');
        else
            out += c;
    }
    return out;
}

bool sellable(double quantity, double unitNet, double unitGross, double unitEuro)
{
    // The largest quantity a register's field holds (RK40: seven digits of thousandths) and the
    // largest amount its ten-character price field shows.
    constexpr double maxQuantity = 9999.999;
    constexpr double maxAmount = 9999999999.0;
    if (!std::isfinite(quantity) || std::fabs(quantity) > maxQuantity)
        return false;
    for (double unit : {unitNet, unitGross, unitEuro}) {
        const double amount = quantity * unit;
        if (!std::isfinite(unit) || !std::isfinite(amount) || std::fabs(unit) > maxAmount || std::fabs(amount) > maxAmount)
            return false;
    }
    return true;
}

QString rk40PriceField(double price)
{
    constexpr int width = 10;
    QString s = number(price);
    // An offer average such as two thirds of a price has more decimals than the field holds:
    // round decimals away, never whole digits.
    for (int decimals = 9; s.size() > width && decimals >= 0; --decimals)
        s = number(Regional::roundHalfAway(price, decimals));
    if (s.size() > width && s.startsWith(QLatin1Char(' ')))
        s.remove(0, 1);
    if (s.size() > width)
        return QString();
    return QString(width - s.size(), QLatin1Char(' ')) + s;
}

RegisterLink::RegisterLink(Context &ctx) : m_ctx(ctx)
{
    m_uptime.start();
}

void RegisterLink::setLine(Cassa cassa, SerialLine *line)
{
    state(cassa).line = line;
    state(cassa).lastReadMs = -1;   // nothing read from it yet
}

int RegisterLink::nextTicketOfToday(Cassa cassa)
{
    return Prossimo_del_giorno(m_ctx.db(), m_ctx.today(), QStringLiteral("scontrino"), QStringLiteral("cod_sco"),
                               QStringLiteral("data"), QStringLiteral(" and flag_reg='") + letter(cassa) + QLatin1Char('\''));
}

void RegisterLink::Avvio_rk40()
{
    m_a.risposta = QStringLiteral("*P");
    m_b.risposta = QStringLiteral("*P");
}

void RegisterLink::Avvio_rk80()
{
    for (Cassa c : {Cassa::A, Cassa::B})
        restartRk80(c);
}

void RegisterLink::restartRk80(Cassa c)
{
    State &s = state(c);
    s.sigla = 0;
    s.siglaPrec = 0;
    // Lines kept while the database refuses writes hold their numbers too.
    ticket(c) = nextTicketAfterClose(c);
    s.risposta = QStringLiteral("0;<OPEN;$N. ") + letter(c) + number(ticket(c));
}

void RegisterLink::restart(Cassa cassa)
{
    if (m_ctx.Cassa_rk40) {
        State &s = state(cassa);
        s.risposta = QStringLiteral("*P");
        s.sigla = 0;
        s.siglaPrec = 0;
    } else {
        restartRk80(cassa);
    }
}

qint64 RegisterLink::msSinceFrame(Cassa cassa) const
{
    const qint64 last = state(cassa).lastFrameMs;
    return last < 0 ? -1 : m_uptime.elapsed() - last;
}

int RegisterLink::itemsToday(Cassa cassa) const
{
    const State &s = state(cassa);
    return s.answeredDay == m_ctx.today() ? s.answered : 0;
}

void RegisterLink::countItemsToday()
{
    for (Cassa c : {Cassa::A, Cassa::B}) {
        State &s = state(c);
        s.answeredDay = m_ctx.today();
        s.answered = 0;
        try {
            s.answered = int(Regional::toNumber(m_ctx.db().firstField(
                QStringLiteral("select count(*) from scontrino where data=datevalue('") + Regional::formatDate(s.answeredDay)
                + QStringLiteral("') and flag_reg='") + letter(c) + QLatin1Char('\''))));
        } catch (const DbError &) {
            // Counted from the answers alone.
        }
    }
}

void RegisterLink::noteAnswered(Cassa cassa)
{
    State &s = state(cassa);
    const QDate today = m_ctx.today();
    if (s.answeredDay != today) {
        s.answeredDay = today;
        s.answered = 0;
    }
    ++s.answered;
}

void RegisterLink::tick(Cassa cassa)
{
    // A tick must never take the program down: whatever slips through is dropped with it.
    try {
        // A frame read now came after the line's last read, so the register waits for its answer
        // at least until the reply timeout after that read: the answer goes out by then, or not at all.
        const qint64 sinceRead = state(cassa).lastReadMs < 0 ? 0 : m_uptime.elapsed() - state(cassa).lastReadMs;
        m_answerBy = QDeadlineTimer(std::max<qint64>(0, m_replyTimeoutMs - kReplyMarginMs - sinceRead), Qt::PreciseTimer);
        struct Reset {
            RegisterLink &link;
            ~Reset() { link.m_answerBy = QDeadlineTimer(QDeadlineTimer::Forever); link.m_writeAbandoned = false; }
        } reset{*this};
        {
            // Every call the tick makes to the database ends by then too.
            std::optional<Database::Bound> bound;
            if (m_ctx.Base_dati) bound.emplace(*m_ctx.Base_dati, m_answerBy);
            // The answer to the last sale line sent, long there by now: a refused line is kept
            // before anything of this tick looks at what is kept.
            if (m_ctx.Base_dati) m_ctx.Base_dati->settle();
            if (m_ctx.Cassa_rk40)
                Dialogo_rk40(cassa);
            else
                Dialogo_rk80(cassa);
        }
        // What is kept is written once the register has its answer, within a bound of its own.
        flushPending();
    } catch (const std::exception &) {
    }
}

bool RegisterLink::readFresh(State &s, QByteArray &in)
{
    in = s.line->readAll();
    s.lastReadMs = m_uptime.elapsed();
    if (in.size() <= 3 || !m_answerBy.hasExpired())
        return true;
    // Read too late for the register to be waiting still (the program was held up): it is not
    // answered, and what it asked for is not done.
    noteFrame(s);
    s.line->clearInput();
    return false;
}

void RegisterLink::Dialogo_rk40(Cassa cassa)
{
    State &s = state(cassa);
    if (!s.line || !s.line->isOpen())
        return;
    QByteArray in;
    if (!readFresh(s, in))
        return;
    if (in.size() <= 3)
        return;
    noteFrame(s);
    s.sigla = static_cast<quint8>(in[2]);
    if (in.size() > 18) {
        if (in[13] == 'I') {
            const QString barcode = fromLine(in.mid(14, 15));
            // A quantity that is not finite is not sold (the item request answers it as unknown).
            const double quantity = Regional::leadingReading(fromLine(in.mid(29, 7))) / 1000.0;
            s.risposta = Articolo_rk40(cassa, barcode, quantity);
        } else if (in[13] == 'S' && in[17] == 'C' && in[18] == 'T') {
            Chiusura_scontrino(cassa, true);
        }
    }
    if (m_answerBy.hasExpired()) {
        // The work took longer than the register waits: no answer, and a sale line whose write
        // ran out of time was neither recorded nor kept.
        s.line->clearInput();
        s.risposta = QStringLiteral("*P");
        return;
    }
    s.line->write(rk40::frame(static_cast<char>(s.sigla), toLine(s.risposta)));
    s.line->clearInput();
    s.risposta = QStringLiteral("*P");
}

void RegisterLink::deliveryCheck(State &s)
{
    // The register moved on to a newer tag (or wrapped round): what was staged has arrived.
    if (s.siglaPrec < s.sigla || int(s.sigla) - int(s.siglaPrec) < -10)
        s.risposta = QStringLiteral("0");
}

void RegisterLink::Dialogo_rk80(Cassa cassa)
{
    State &s = state(cassa);
    if (!s.line || !s.line->isOpen())
        return;
    QByteArray in;
    if (!readFresh(s, in))
        return;
    if (in.size() <= 3)
        return;
    noteFrame(s);
    s.sigla = static_cast<quint8>(in[2]);
    const QByteArray p = rk80::payload(in);
    const bool poll = in.size() <= 4 || (p.size() > 0 && p[0] == 'A') || (p.size() > 1 && p[1] == 'A');
    if (!poll) {
        if (p.contains("B01")) {
            s.risposta = item80(cassa, p);
            // A sale line whose write ran out of time was not recorded: the register is not told
            // it was sold.
            if (m_writeAbandoned) s.risposta = notAvailable80();
        }
        if (p.contains("B90") && !m_answerBy.hasExpired()) {
            s.risposta = QStringLiteral("XXXX:XX");
            s.line->write(rk80::frame(static_cast<char>(s.sigla), QByteArray()));
            s.line->clearInput();
            deliveryCheck(s);
        }
        if (p.contains("B17"))
            Chiusura_scontrino(cassa, false);
        if (p.contains("B10"))
            s.risposta = QStringLiteral("0");
    } else {
        s.line->write(rk80::frame(static_cast<char>(s.sigla), toLine(s.risposta)));
        s.line->clearInput();
        deliveryCheck(s);
    }
    s.siglaPrec = s.sigla;
}

QString RegisterLink::item80(Cassa cassa, const QByteArray &p)
{
    const QString refused = notAvailable80();
    // Barcode between the first and the second ':', then one or two quantity digits. A
    // request without them cannot be sold: the cashier is asked to clear and scan again.
    const qsizetype first = p.indexOf(':');
    const qsizetype second = first < 0 ? -1 : p.indexOf(':', first + 1);
    if (second < 0)
        return refused;
    const char q1 = second + 1 < p.size() ? p[second + 1] : '\0';
    const bool hasQ2 = second + 2 < p.size();
    const char q2 = hasQ2 ? p[second + 2] : '\0';
    if (!isDigitByte(q1))
        return refused;
    const QString barcode = fromLine(p.mid(first + 1, second - first - 1));
    QByteArray qty(1, q1);
    if (hasQ2)
        qty.append(q2);
    const double quantity = Regional::leadingReading(fromLine(qty));
    const QString part = Articolo_rk80(cassa, barcode, quantity);
    if (part == notAvailable)
        return refused;
    QString keys = number(q1 - '0' + 48) + QLatin1Char(':');
    keys += isDigitByte(q2) ? number(q2 - '0' + 48) + QLatin1Char(':') : QStringLiteral(" ");
    return QStringLiteral("0;#S3:") + keys + QStringLiteral("42") + part;
}

bool RegisterLink::findArticle(const QString &openPattern, const QString &findPattern, Article &out)
{
    // A server that dropped the connection (it restarted) is connected again and asked once more.
    for (int attempt = 0;; ++attempt) {
        try {
            return readArticle(openPattern, findPattern, out);
        } catch (const DbError &e) {
            // The article cannot be read: answered as not found, nothing recorded.
            if (attempt > 0 || !e.isTransient() || !m_ctx.db().isPostgres() || !m_ctx.db().serverReachable())
                return false;
        }
    }
}

bool RegisterLink::readArticle(const QString &openPattern, const QString &findPattern, Article &out)
{
    auto rs = m_ctx.db().openRecordset(QStringLiteral("select * from magazzino where codbar like ")
                                           + dialect::quoted(openPattern),
                                       dbOpenSnapshot);
    rs->findFirst(QStringLiteral("codbar like ") + dialect::quoted(findPattern));
    if (rs->noMatch())
        return false;
    auto num = [&](const char *name) { return Regional::toNumber(rs->field(QLatin1String(name))); };
    auto text = [&](const char *name) { return Null_a_default(rs->field(QLatin1String(name)), 0).toString(); };
    out.codArt = num("cod_art");
    out.nome = text("nome");
    out.descrizione = text("descrizione");
    const double aliquota = num("aliquota");
    out.aliquota = std::isfinite(aliquota) && std::fabs(aliquota) < 1e6 ? int(aliquota) : 0;
    out.sconto = num("sconto");
    const QVariant offerta = rs->field(QStringLiteral("offerta"));
    out.offerta = !offerta.isNull() && Regional::toNumber(offerta) != 0;
    out.pv = num("prezzo_vendita");
    out.pvi = num("prezzo_vendita_iva");
    out.pve = num("prezzo_vendita_e");
    out.pvie = num("prezzo_vendita_iva_e");
    return true;
}

RegisterLink::Prices RegisterLink::prices(const Article &a, double quantity) const
{
    Prices p;
    p.d = a.sconto > 0 ? a.sconto : 0;
    // Every third whole piece is free; the quantity is rounded half to even first.
    const double w = Regional::roundHalfEven(quantity);
    auto threeForTwo = [w](double price) { return std::trunc(w / 3) * 2 * price + std::fmod(w, 3) * price; };
    auto less = [&p](double price) { return p.d > 0 ? price - price * p.d / 100 : price; };
    const bool offer = quantity > 2 && a.offerta;
    if (m_ctx.Usa_euro) {
        if (offer) {
            p.n = threeForTwo(a.pve) / quantity;
            p.g = threeForTwo(a.pvie) / quantity;
            p.mark = QStringLiteral(" 3X2");
        } else {
            p.n = a.pve;
            p.g = less(a.pvie);
        }
        p.e = p.n;
    } else {
        if (offer) {
            p.n = threeForTwo(a.pv) / quantity + 1;   // one peseta more on the average
            p.g = threeForTwo(a.pvi) / quantity;
            p.e = threeForTwo(a.pve) / quantity;
            p.mark = QStringLiteral(" 3X2");
        } else {
            p.n = a.pv;
            p.g = less(a.pvi);
            p.e = a.pve;
            if (a.offerta)
                p.mark = QStringLiteral(" 3X2");
        }
    }
    return p;
}

QVariant RegisterLink::vatRate(int aliquota)
{
    // A rate missing from the start-up snapshot is recorded as unknown (Null), never as the
    // rate of whatever row the snapshot happened to stand on.
    Recordset *rates = m_ctx.Elenco_aliquote.get();
    if (!rates || !rates->isOpen())
        return QVariant();
    try {
        rates->findFirst(QStringLiteral("cod_aliquota=") + number(aliquota));
        if (rates->noMatch())
            return QVariant();
        return rates->field(QStringLiteral("iva"));
    } catch (const DbError &) {
        return QVariant();
    }
}

RegisterLink::~RegisterLink()
{
    // The last sale line sent is answered while this link can still keep it.
    if (m_ctx.Base_dati) m_ctx.Base_dati->settle();
}

void RegisterLink::recordSaleLine(Cassa cassa, const Article &a, const Prices &p, double quantity, const QVariant &iva,
                                  double charged)
{
    const QString descr = trimBlanks(a.nome) + QLatin1Char(' ') + trimBlanks(a.descrizione) + p.mark;
    const QString ivaText = iva.isNull() ? QStringLiteral("null") : number(Regional::toNumber(iva));
    PendingOp op;
    op.kind = PendingOp::SaleLine;
    op.cassa = cassa;
    op.date = m_ctx.today();
    op.ticket = ticket(cassa);
    op.statement =
        QStringLiteral("insert into scontrino (id_sco, cod_sco, descrizione, prezzo, iva, data, quanti, cod_art, "
                       "sconto, prezzo_e, flag_reg, ptot, ptot_e, ")
        + (m_ctx.Usa_euro ? QStringLiteral("prezzo_ivato_e") : QStringLiteral("prezzo_ivato"))
        + QStringLiteral(", da_scaricare) values ({id},") + number(ticket(cassa)) + QLatin1Char(',') + dialect::quoted(descr)
        + QLatin1Char(',') + number(p.n) + QLatin1Char(',') + ivaText + QStringLiteral(",datevalue('")
        + Regional::formatDate(op.date) + QStringLiteral("'),") + Regional::plainDecimal(quantity)
        + QLatin1Char(',') + number(a.codArt) + QLatin1Char(',') + number(p.d) + QLatin1Char(',') + number(p.e)
        + QStringLiteral(",'") + letter(cassa) + QStringLiteral("',") + number(quantity * p.n) + QLatin1Char(',')
        + number(quantity * p.e) + QLatin1Char(',') + number(charged) + QStringLiteral(",true)");
    write(op);
}

std::optional<double> RegisterLink::write(const PendingOp &op)
{
    // What is kept waits for nothing newer: the order of the writes is the order of the sales.
    if (!m_pending.isEmpty()) {
        m_pending.append(op);
        return std::nullopt;
    }
    try {
        return apply(op);
    } catch (const DbError &e) {
        // Cut at the tick's deadline: the register is not told it was sold, so nothing is kept.
        if (e.isDeadline()) {
            m_writeAbandoned = true;
            return std::nullopt;
        }
        // A refusal that goes away by itself (read-only, full disk, a server that cannot be
        // reached, a file that could not yet take this version's columns) keeps the write for
        // later; any other failure is skipped, the register gets its answer all the same.
        if (e.isTransient() || !m_ctx.db().isSchemaCurrent()) m_pending.append(op);
    }
    return std::nullopt;
}

void RegisterLink::numbered(const std::function<void()> &work)
{
    Database &db = m_ctx.db();
    const bool own = !db.inTransaction();
    if (own) db.beginTransaction();
    try {
        db.lockForNumbering({QStringLiteral("scontrino")});
        work();
        if (own) db.commit();
    } catch (const DbError &) {
        if (own) {
            try { db.rollback(); } catch (const DbError &) {}
        }
        throw;
    }
}

double RegisterLink::apply(const PendingOp &op)
{
    if (op.kind == PendingOp::SaleLine) {
        // The id is the highest + 1, read by the insert itself while it holds the lock on
        // scontrino: another PC selling at the same moment waits for it and takes the next one.
        // On a server the lock and the insert are one round trip.
        QString statement = op.statement;
        statement.replace(statement.indexOf(QLatin1String("{id}")), 4,
                          QStringLiteral("(select coalesce(max(id_sco), 0) + 1 from scontrino)"));
        Database &db = m_ctx.db();
        const QString sql = db.translate(statement);
        const auto bound = dialect::bindInsertValues(sql);
        const Database::Statement insert = bound ? Database::Statement{bound->sql, bound->values} : Database::Statement{sql, {}};
        // Committed before the register is answered, on a server too (one round trip): an
        // answered line is on the database's disk or kept, never only on its way to a server that
        // may stop answering before it gets there.
        db.runAll({insert}, {QStringLiteral("scontrino")});
        return 0;
    }
    return takeOffStock(op.cassa);
}

void RegisterLink::flushPending()
{
    if (m_pending.isEmpty()) return;
    // One attempt every few seconds, never inside another's transaction.
    if (m_lastFlush.isValid() && m_lastFlush.elapsed() < kFlushEveryMs) return;
    m_lastFlush.start();
    Database &db = m_ctx.db();
    if (db.inTransaction()) return;
    // A server that does not answer holds the registers up no longer than this; a long backlog
    // goes in several commits, each well inside it.
    QElapsedTimer spent;
    spent.start();
    Database::Bound bound(db, QDeadlineTimer(kFlushBoundMs, Qt::PreciseTimer));
    qint64 upTo = 0;
    try {
        if (!db.serverReachable()) return;   // a server that went away: connected again once it is back
        db.reopenIfWritable();   // a file or folder that was read-only at the start
        db.upgradeSchema();      // a file that could not take this version's columns at the start
        db.beginTransaction();
    } catch (const DbError &) {
        return;
    }
    try {
        // Before the first write: the kept lines take their ids as one writer.
        db.lockForNumbering({QStringLiteral("scontrino")});
        for (const PendingOp &op : m_pending.ops()) {
            apply(op);
            upTo = op.seq;
            if (spent.elapsed() > kFlushBoundMs / 2) break;
        }
        // Recorded with the writes: after a crash the journal is not written a second time.
        if (!m_pending.journalId().isEmpty())
            db.executeNative(QStringLiteral("INSERT INTO pendenti_scritti (diario, ultimo) VALUES (?, ?) "
                                            "ON CONFLICT (diario) DO UPDATE SET ultimo = excluded.ultimo"),
                             {m_pending.journalId(), upTo});
        db.commit();
    } catch (const DbError &) {
        try { db.rollback(); } catch (const DbError &) {}
        return;
    }
    m_pending.written(upTo);
}

void RegisterLink::setJournal(const QString &path)
{
    m_pending.setJournal(path);
    if (m_pending.isEmpty() || m_pending.journalId().isEmpty()) return;
    // What a crash left in the journal after it was written is not written again.
    try {
        QSqlQuery q = m_ctx.db().run(QStringLiteral("SELECT ultimo FROM pendenti_scritti WHERE diario = ?"), {m_pending.journalId()});
        if (q.next()) m_pending.written(q.value(0).toLongLong());
    } catch (const DbError &) {
    }
}

QString RegisterLink::Articolo_rk40(Cassa cassa, const QString &barcode, double quantity)
{
    const QString code = trimBlanks(barcode);
    // No article has an empty barcode or one with a NUL in it; such a request would only
    // read the whole article table.
    if (code.isEmpty() || code.contains(QChar(0)))
        return QString();
    const QString lit = likeLiteral(code);
    Article a;
    if (!findArticle(lit + QLatin1Char('*'), lit, a))
        return QString();
    const QVariant iva = vatRate(a.aliquota);
    const Prices p = prices(a, quantity);
    // A quantity or amount no register field can hold is not sold: answered as unknown.
    if (!sellable(quantity, p.n, p.g, p.e))
        return QString();

    const QString price = rk40PriceField(p.g);
    if (price.isEmpty())
        return QString();   // a price the register cannot show is not sold

    QString descr;
    if (m_ctx.Usa_euro || !m_ctx.Euro_in_cassa) {
        descr = trimBlanks(a.nome.left(14)) + p.mark;
    } else {
        // "E." + the line's euro amount + a blank + as much of the name as fits in 18.
        const double amount = quantity * a.pvie;
        QString amountText = trimBlanks(number(amount));
        for (int decimals = 9; 15 - p.mark.size() - amountText.size() < 0 && decimals >= 0; --decimals)
            amountText = trimBlanks(number(Regional::roundHalfAway(amount, decimals)));
        const qsizetype room = 15 - p.mark.size() - amountText.size();
        descr = QStringLiteral("E.") + amountText + QLatin1Char(' ')
                + (room > 0 ? trimBlanks(a.nome.left(room)) : QString()) + p.mark;
    }
    const QChar vat(static_cast<char16_t>(((65 + a.aliquota) % 256 + 256) % 256));
    const QString reply = padRight(descr, 18) + price + vat + QStringLiteral("0000");
    // The register charges the price as it reads it in the field.
    recordSaleLine(cassa, a, p, quantity, iva, price.trimmed().toDouble());
    noteAnswered(cassa);
    return reply;
}

QString RegisterLink::Articolo_rk80(Cassa cassa, const QString &barcode, double quantity)
{
    if (barcode.isEmpty() || barcode.contains(QChar(0)))
        return notAvailable;
    const QString lit = likeLiteral(barcode);
    Article a;
    // The register sends the barcode without its check digit.
    if (!findArticle(lit + QLatin1Char('*'), lit + QLatin1Char('#'), a))
        return notAvailable;
    const QVariant iva = vatRate(a.aliquota);
    const Prices p = prices(a, quantity);
    if (!sellable(quantity, p.n, p.g, p.e))
        return notAvailable;

    QString part;
    for (const QChar c : Regional::regionalNumber(p.g)) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        part += QLatin1Char(':') + number(digit ? c.unicode() - '0' + 48 : 48);
    }
    part += QLatin1Char(':') + number(64 + a.aliquota);
    if (m_ctx.Usa_euro || !m_ctx.Euro_in_cassa)
        part += QStringLiteral(";*3;$") + trimBlanks(a.nome) + p.mark + QStringLiteral(";#A");
    else
        part += QStringLiteral(";*3;$E.") + number(quantity * a.pvie) + QLatin1Char(' ') + trimBlanks(a.nome) + p.mark
                + QStringLiteral(";#A");
    recordSaleLine(cassa, a, p, quantity, iva, p.g);
    noteAnswered(cassa);
    return part;
}

double RegisterLink::nextTicketAfterClose(Cassa cassa)
{
    // Lines kept while the database refused writes count as sold under their numbers too.
    return std::max<double>(nextTicketOfToday(cassa), m_pending.highestTicket(cassa, m_ctx.today()) + 1);
}

bool RegisterLink::hasOpenLines(Cassa cassa)
{
    // A kept close takes off every line of the register before it, written or kept: only the
    // lines kept after it are open (a second close before it is written finds an empty ticket).
    if (m_pending.hasTicketClose(cassa))
        return m_pending.hasOpenSaleLines(cassa);
    if (m_pending.hasOpenSaleLines(cassa))
        return true;
    // Throws DbError when the lines cannot be read.
    QSqlQuery q = m_ctx.db().run(QStringLiteral("SELECT 1 FROM scontrino WHERE da_scaricare = 1 AND flag_reg = ? LIMIT 1"),
                                 {letter(cassa)});
    return q.next();
}

QStringList RegisterLink::stockStatements(Cassa cassa)
{
    // By article: two PCs closing tickets of the same articles update their rows in one
    // order, so neither waits for the other's row while holding one it wants.
    QSqlQuery lines = m_ctx.db().run(QStringLiteral("SELECT quanti, cod_art FROM scontrino WHERE da_scaricare = 1 AND flag_reg = ? "
                                                    "ORDER BY cod_art, id_sco"), {letter(cassa)});
    QStringList statements;
    while (lines.next()) {
        const QString quanti = Regional::plainDecimal(Regional::toNumber(Null_a_default(lines.value(0), 1)));
        const QString codArt = number(Regional::toNumber(Null_a_default(lines.value(1), 1)));
        statements << QStringLiteral("update magazzino set giacenza=giacenza -") + quanti + QStringLiteral(" where cod_art=") + codArt;
        statements << QStringLiteral("update magazzino set integrazione=previsto-giacenza where cod_art=") + codArt
                          + QStringLiteral(" and previsto>0");
    }
    return statements;
}

QString RegisterLink::clearedMarks(Cassa cassa)
{
    return QStringLiteral("update scontrino set da_scaricare=0 where da_scaricare=1 and flag_reg='") + letter(cassa)
           + QLatin1Char('\'');
}

double RegisterLink::takeOffStock(Cassa cassa)
{
    // Every line of the register not yet taken off stock: the ticket being closed, and the lines
    // of a ticket that was never closed (the program stopped while it was open), whatever their
    // numbers and dates. They are taken off once: the stock statements and the clearing of their
    // mark commit together, as one writer of scontrino (a close on another PC waits for it).
    Database &db = m_ctx.db();
    double next = 0;
    if (db.isPostgres()) {
        // On a server a refused statement spoils the whole transaction: the stock statements and
        // the clearing go in one round trip, and a refusal undoes the close.
        auto statementsOfTicket = [&] {
            QVector<Database::Statement> all;
            for (const QString &statement : stockStatements(cassa)) all.append({db.translate(statement), {}});
            all.append({db.translate(clearedMarks(cassa)), {}});
            return all;
        };
        if (db.inTransaction()) {   // kept writes, written together
            db.lockForNumbering({QStringLiteral("scontrino")});
            next = nextTicketAfterClose(cassa);
            db.runAll(statementsOfTicket());
            return next;
        }
        // Committed before the register is answered, as a sale line is; a refusal that goes away
        // by itself keeps the close for later.
        db.beginTransaction();
        try {
            db.lockForNumbering({QStringLiteral("scontrino")});
            // The next ticket number is taken before the stock is touched, in the same transaction.
            next = nextTicketAfterClose(cassa);
            db.runAll(statementsOfTicket());
            db.commit();
        } catch (const DbError &) {
            try { db.rollback(); } catch (const DbError &) {}
            throw;
        }
        return next;
    }
    numbered([&] {
        next = nextTicketAfterClose(cassa);
        // A statement the database refuses for good is skipped; a refusal that goes away by
        // itself undoes the whole close, to be done again later.
        for (const QString &statement : stockStatements(cassa)) {
            try {
                db.execute(statement);
            } catch (const DbError &e) {
                if (e.isTransient()) throw;
            }
        }
        db.execute(clearedMarks(cassa));
    });
    return next;
}

void RegisterLink::Chiusura_scontrino(Cassa cassa, bool rk40)
{
    State &s = state(cassa);
    bool hasLines = false;
    try {
        hasLines = hasOpenLines(cassa);
    } catch (const DbError &) {
        // The ticket cannot be read: nothing is taken off stock and the ticket keeps its
        // number (renewing it now could hand out a number already used today).
        if (!rk40)
            s.risposta = QStringLiteral("0;$CASSA ") + letter(cassa) + QLatin1Char('-') + number(ticket(cassa));
        return;
    }

    PendingOp close;
    close.kind = PendingOp::TicketClose;
    close.cassa = cassa;
    if (rk40) {
        // A ticket without lines changes nothing: the number stays and the answer is "*P".
        if (!hasLines)
            return;
        // The next number is taken before the stock is touched, in the close's transaction (a
        // close that is kept for later takes it from what is known now).
        const auto written = write(close);
        ticket(cassa) = written ? *written : nextTicketAfterClose(cassa);
        const QString reply = QStringLiteral("*TSCASSA ") + letter(cassa) + QLatin1Char('-') + number(ticket(cassa));
        for (int pass = 0; pass <= 2000; ++pass)   // the register's short busy wait
            s.risposta = reply;
        return;
    }

    if (hasLines) {
        const auto written = write(close);
        ticket(cassa) = written ? *written : nextTicketAfterClose(cassa);
    } else {
        // A ticket without lines keeps its number; the kept lines count as written, or a number
        // already used today would be handed out again.
        ticket(cassa) = nextTicketAfterClose(cassa);
    }
    s.risposta = QStringLiteral("0;$CASSA ") + letter(cassa) + QLatin1Char('-') + number(ticket(cassa));
}

} // namespace mercalo::link
