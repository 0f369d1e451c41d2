/*
 * Builds an article's label text from its magazzino row, fills the barcode work table with one row
 * per copy, and formats the report's detail font string. Rows always number from 1, so the table
 * must be emptied before each new set is written.
 */
#include "labels/LabelSheet.h"

#include "store/Dialect.h"
#include "store/Regional.h"

#include <cmath>

namespace mercalo::labels {

QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Only the space character counts as a blank. For example, "  ab \r\n " becomes "ab \r\n".
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

QString labelText(Database &db, bool usaEuro, const QString &codbar, const QString &extra)
{
    auto rs = db.openRecordset(QStringLiteral("select * from magazzino where codbar=") + dialect::quoted(codbar),
                               dbOpenSnapshot);
    // With no matching article, the label is just the trimmed extra text.
    if (rs->eof())
        return trimBlanks(extra);

    // The space is always added, so an empty extra text leaves a trailing blank.
    const QString head = trimBlanks(rs->field(QStringLiteral("nome")).toString()) + QLatin1Char(' ') + trimBlanks(extra);
    const QString euro = QStringLiteral("  E ")
        + Regional::formatMask(Regional::toNumber(rs->field(QStringLiteral("prezzo_vendita_iva_e"))),
                               QStringLiteral("###,###,###,##0.00"));
    if (usaEuro)
        return head + euro;
    // Pesetas use a whole-number mask; the euro price follows on its own CRLF line.
    return head + QStringLiteral("  £ ")
        + Regional::formatMask(Regional::toNumber(rs->field(QStringLiteral("prezzo_vendita_iva"))),
                               QStringLiteral("###,###,###,##0"))
        + QStringLiteral("\r\n") + euro;
}

void clearLabelTable(Database &db)
{
    db.execute(QStringLiteral("delete from barcode"));
}

void writeLabelRows(Database &db, const QString &label, double copies)
{
    const QString text = dialect::quoted(trimBlanks(label));
    // Many copies are many rows: one transaction keeps that quick.
    const bool own = !db.inTransaction();
    // A transaction is opened only if none is running, so a caller's transaction is neither
    // committed nor rolled back here.
    if (own)
        db.beginTransaction();
    try {
        // For example, copies 2.7 gives i = 1, 2 and writes two rows; 0 or a negative value writes
        // none.
        for (double i = 1; i <= copies; ++i)
            db.execute(QStringLiteral("insert into barcode (id_bar, descrizione) values (") + Regional::numberText(i)
                       + QStringLiteral(", ") + text + QLatin1Char(')'));
    } catch (...) {
        // Any failure undoes the rows written so far, then rethrows to the caller.
        if (own)
            db.rollback();
        throw;
    }
    if (own)
        db.commit();
}

QString detailFont(const QString &font, const QString &size, bool italic, bool bold)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("Y") : QStringLiteral("N"); };
    // Italic comes before bold in the output, matching the parameter order.
    return QStringLiteral("DETAIL;") + trimBlanks(font) + QLatin1Char(';') + trimBlanks(size) + QLatin1Char(';')
        + flag(italic) + QLatin1Char(';') + flag(bold) + QStringLiteral(";N;N");
}

} // namespace mercalo::labels
