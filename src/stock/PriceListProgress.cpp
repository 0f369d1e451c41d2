/*
 * Keeps the line count and fingerprint of an unfinished price-list import in a single row (id 1)
 * of importazione_listino. LinesFingerprint hashes lines in blocks of 1024: each full block's
 * SHA-256 is chained into m_chain. value() folds in the partial block without changing the chain,
 * so it can be read after any line. linesAlreadyIn rebuilds the fingerprint over the file's first
 * lines and compares it with the stored one. recordImportProgress upserts the row and
 * forgetImportProgress deletes it.
 */
#include "stock/PriceListProgress.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QSqlQuery>

namespace mercalo::stock {

namespace {

QByteArray sha256(const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

} // namespace

// The chain starts as 32 zero bytes, the size of one SHA-256 digest.
LinesFingerprint::LinesFingerprint() : m_chain(32, '\0') {}

void LinesFingerprint::add(const QByteArray &line)
{
    m_block += withoutLineEnd(line);
    m_block += '\n';
    if (++m_linesInBlock == kBlockLines) {
        m_chain = sha256(m_chain + sha256(m_block));
        m_block.clear();
        m_linesInBlock = 0;
    }
}

QByteArray LinesFingerprint::value() const
{
    // The block at hand counts with its lines so far; the full blocks' chain stays as it is.
    return sha256(m_chain + sha256(m_block)).toHex();
}

QByteArray withoutLineEnd(QByteArray raw)
{
    while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
    return raw;
}

std::optional<ImportProgress> unfinishedImport(Database &db)
{
    QSqlQuery q = db.run(QStringLiteral("SELECT righe, impronta FROM importazione_listino WHERE id = 1"));
    if (!q.next()) return std::nullopt;
    // The stored hex text is read back as Latin-1 bytes, so it compares byte for byte with
    // value().
    return ImportProgress{q.value(0).toLongLong(), q.value(1).toString().toLatin1()};
}

qint64 linesAlreadyIn(QIODevice &file, const ImportProgress &progress)
{
    if (progress.lines <= 0) return 0;
    LinesFingerprint fingerprint;
    qint64 lines = 0;
    while (lines < progress.lines && !file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty()) break;   // a read error: not the same file as far as we know
        fingerprint.add(raw);
        ++lines;
    }
    // A file shorter than the recorded count, or whose lines differ, gives 0: the import starts
    // again from the first line.
    return lines == progress.lines && fingerprint.value() == progress.fingerprint ? lines : 0;
}

void recordImportProgress(Database &db, qint64 lines, const QByteArray &fingerprint)
{
    db.run(QStringLiteral("INSERT INTO importazione_listino (id, righe, impronta) VALUES (1, ?, ?) "
                          "ON CONFLICT (id) DO UPDATE SET righe = excluded.righe, impronta = excluded.impronta"),
           {lines, QString::fromLatin1(fingerprint)});
}

void forgetImportProgress(Database &db)
{
    db.run(QStringLiteral("DELETE FROM importazione_listino"));
}

} // namespace mercalo::stock
