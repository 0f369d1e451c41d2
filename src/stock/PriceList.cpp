#include "stock/PriceList.h"

#include "stock/PriceListProgress.h"

#include "store/BackgroundCheckpoints.h"
#include "store/BulkInsert.h"
#include "store/DbError.h"
#include "store/Regional.h"
#include "store/Solvara.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QVector>

#include <charconv>

namespace mercalo::stock {

namespace {

const QString kInsertDiskette = QStringLiteral("Introducir el floppy con el file LISTINO.TXT");
const QString kCompleted = QStringLiteral("Introducion listin completada");
const QString kError = QStringLiteral("Error introducion automatica. Verificar el file!!");

// Columns counted from 1, as the file's layout gives them.
QString cut(const QString &line, int from, int length)
{
    const QString s = line.mid(from - 1, length);
    return s.isNull() ? QStringLiteral("") : s;  // empty, never Null: an empty text is stored as such
}

// A file from the diskette may be UTF-8 or a Windows code page; a line that is not valid
// UTF-8 is read as Latin-1, so every byte stays one character and the columns stay put.
QString decodeLine(QByteArray raw, bool first)
{
    while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
    if (first && raw.startsWith("\xEF\xBB\xBF")) raw.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(raw);
    if (utf8.hasError()) s = QString::fromLatin1(raw);
    return s;
}

struct Rate { double iva; QVariant code; };

} // namespace

QStringList removableMediaRoots()
{
    QStringList roots;
    const QString user = qEnvironmentVariable("USER");
    if (!user.isEmpty() && !user.contains(QLatin1Char('/')) && user != QLatin1String("..")) {
        roots << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    }
    roots << QStringLiteral("/media") << QStringLiteral("/mnt") << QDir::homePath();
    return roots;
}

PriceListLocation priceListLocation(const QStringList &roots)
{
    auto listIn = [](const QString &folder) -> QString {
        const QDir dir(folder);
        for (const QFileInfo &fi : dir.entryInfoList(QDir::Files | QDir::Readable))
            if (fi.fileName().compare(priceListFileName, Qt::CaseInsensitive) == 0) return fi.absoluteFilePath();
        return {};
    };
    for (const QString &root : roots) {
        if (!QFileInfo(root).isDir()) continue;
        QString found = listIn(root);
        if (found.isEmpty()) {
            // A medium is mounted one level below the root (/media/user/LABEL).
            for (const QFileInfo &sub : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name)) {
                found = listIn(sub.absoluteFilePath());
                if (!found.isEmpty()) break;
            }
        }
        if (!found.isEmpty()) return {QFileInfo(found).absolutePath(), found};
    }
    for (const QString &root : roots)
        if (QFileInfo(root).isDir())
            return {root, QDir(root).filePath(priceListFileName)};
    return {QDir::homePath(), QDir(QDir::homePath()).filePath(priceListFileName)};
}

PriceListLine cutPriceListLine(const QString &line)
{
    PriceListLine l;
    l.codbar = cut(line, 1, 20);
    l.un_misura = cut(line, 22, 10);
    l.nome = cut(line, 33, 20);
    l.descrizione = cut(line, 54, 50);
    l.taglia = cut(line, 105, 5);
    l.colore = cut(line, 111, 15);
    l.prezzo_vendita_e = cut(line, 127, 10);
    l.prezzo_acquisto_e = cut(line, 138, 10);
    l.prezzo_vendita_iva_e = cut(line, 149, 10);
    l.prezzo_vendita = cut(line, 160, 10);
    l.prezzo_acquisto = cut(line, 171, 10);
    l.prezzo_vendita_iva = cut(line, 182, 10);
    l.aliquota = cut(line, 193, 2);
    return l;
}

std::optional<double> priceListNumber(const QString &field)
{
    // Blanks, an optional sign, digits with at most one decimal point, blanks.
    const QChar *p = field.constData();
    const QChar *end = p + field.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (p < end && blank(*p)) ++p;
    while (end > p && blank(end[-1])) --end;
    const QChar *start = p;
    if (p < end && (*p == QLatin1Char('+') || *p == QLatin1Char('-'))) ++p;
    int digits = 0, points = 0;
    for (; p < end; ++p) {
        if (p->unicode() >= '0' && p->unicode() <= '9') ++digits;
        else if (*p == QLatin1Char('.') && ++points == 1) continue;
        else return std::nullopt;
    }
    if (digits == 0) return std::nullopt;
    // Checked above to be plain ASCII: read without the locale machinery (correctly rounded).
    char buffer[64];
    const qsizetype n = end - start;
    if (n >= qsizetype(sizeof buffer)) {
        bool ok = false;
        const double v = QStringView(start, end).toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    qsizetype k = 0;
    for (const QChar *c = start; c < end; ++c)
        if (*c != QLatin1Char('+')) buffer[k++] = char(c->unicode());   // from_chars takes no '+'
    double v = 0;
    const auto [ptr, ec] = std::from_chars(buffer, buffer + k, v);
    if (ec != std::errc() || ptr != buffer + k) return std::nullopt;
    return v;
}

PriceListOutcome importPriceList(Database &db, const QString &path, const ImportPause &pause)
{
    PriceListOutcome out;
    out.status = PriceListOutcome::Failed;

    qint64 code = 0;

    // The VAT rates in table order: a line takes the first whose iva equals its rate.
    QVector<Rate> rates;
    try {
        auto rs = db.openRecordset(QStringLiteral("select * from aliquote"), dbOpenSnapshot);
        for (; !rs->eof(); rs->moveNext()) {
            const QVariant iva = rs->field(QStringLiteral("iva"));
            if (!iva.isNull()) rates.append({Regional::toNumber(iva), rs->field(QStringLiteral("cod_aliquota"))});
        }
    } catch (const DbError &e) {
        out.reason = e.text();
        return out;
    }

    QFile file(path);
    if (path.isEmpty() || QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        out.reason = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return out;
    }

    // An import of this file that stopped half-way left its first lines in: they are not added
    // again, the import goes on after them.
    qint64 alreadyIn = 0;
    try {
        if (const auto before = unfinishedImport(db)) {
            alreadyIn = linesAlreadyIn(file, *before);
            file.seek(0);
        }
    } catch (const DbError &e) {
        out.reason = e.text();
        return out;
    }
    out.resumedAfter = int(alreadyIn);
    // The lines in so far (those of the import that stopped, then this one's), and their
    // fingerprint: recorded with every commit, so that a stop at any moment leaves what the
    // next import of the file needs to go on.
    LinesFingerprint fingerprint;
    qint64 linesIn = 0;
    auto recordProgress = [&](bool fileComplete) {
        if (fileComplete) forgetImportProgress(db);
        else if (linesIn > 0) recordImportProgress(db, linesIn, fingerprint.value());
    };

    // Lines go in by batches, each inside a transaction: the file's order and the codes are
    // those of one insert per line, and what came before a refused line is committed.
    // Each batch's transaction holds the articles' numbering lock and takes its first code
    // inside: another PC adding an article meanwhile waits for the batch, then gets the code
    // after it, and the next batch goes on after that PC's article.
    // The log is copied into the file beside the import, not inside whichever commit (the
    // import's or a register's) fills it.
    BackgroundCheckpoints checkpoints(db);
    // A batch's commit does not wait for the disk; the last one does, and takes every batch before
    // it to the disk with it. What the registers write between two batches is synced as always.
    std::optional<Database::UnsyncedCommits> unsynced;
    auto beginBatch = [&]() -> bool {
        try { unsynced.emplace(db); } catch (const DbError &) {}
        try {
            db.beginTransaction();
            return true;
        } catch (const DbError &) {
            unsynced.reset();
            return false;
        }
    };
    bool ownTransaction = !db.inTransaction();
    if (ownTransaction) ownTransaction = beginBatch();
    QElapsedTimer batchClock;
    batchClock.start();
    auto takeFirstCode = [&]() -> bool {
        if (!db.inTransaction()) {
            // No transaction to be had (the file cannot be written): the inserts report it.
            code = Prossimo_codice(db, QStringLiteral("magazzino"), QStringLiteral("cod_art"));
            return true;
        }
        try {
            db.lockForNumbering({QStringLiteral("magazzino")});
            code = takeCode(db, QStringLiteral("magazzino"), QStringLiteral("cod_art"));
            return true;
        } catch (const DbError &e) {
            out.reason = e.text();
            return false;
        }
    };
    int pending = 0;
    auto commitPending = [&](bool fileComplete) -> bool {
        try {
            recordProgress(fileComplete);
            if (ownTransaction) db.commit();
        } catch (const DbError &e) {
            if (!ownTransaction) {
                out.reason = e.text();
                pending = 0;
                return false;
            }
            try { db.rollback(); } catch (const DbError &) {}
            unsynced.reset();
            out.reason = e.text();
            pending = 0;
            ownTransaction = false;
            return false;
        }
        unsynced.reset();
        out.imported += pending;
        pending = 0;
        return true;
    };

    // Before the insert is prepared: on a server preparing it takes a lock of its own on the table.
    if (!takeFirstCode()) {
        if (ownTransaction) { try { db.rollback(); } catch (const DbError &) {} }
        return out;
    }

    std::unique_ptr<BulkInsert> insert;
    try {
        insert = std::make_unique<BulkInsert>(
            db, QStringLiteral("magazzino"),
            QStringList{QStringLiteral("cod_art"), QStringLiteral("codbar"), QStringLiteral("un_misura"), QStringLiteral("nome"),
                        QStringLiteral("descrizione"), QStringLiteral("taglia"), QStringLiteral("colore"),
                        QStringLiteral("prezzo_vendita_e"), QStringLiteral("prezzo_acquisto_e"), QStringLiteral("prezzo_vendita_iva_e"),
                        QStringLiteral("prezzo_vendita"), QStringLiteral("prezzo_acquisto"), QStringLiteral("prezzo_vendita_iva"),
                        QStringLiteral("aliquota")});
    } catch (const DbError &e) {
        out.reason = e.text();
        if (ownTransaction) commitPending(false);
        return out;
    }

    int lineNumber = 0;
    bool failed = false;
    while (!file.atEnd()) {
        const QByteArray raw = file.readLine();
        if (raw.isEmpty() && file.error() != QFile::NoError) {
            out.reason = file.errorString();
            out.failedLine = lineNumber + 1;
            failed = true;
            break;
        }
        ++lineNumber;
        if (lineNumber <= alreadyIn) {
            fingerprint.add(raw);
            linesIn = lineNumber;
            continue;
        }
        const PriceListLine l = cutPriceListLine(decodeLine(raw, lineNumber == 1));

        const QString *numbers[] = {&l.prezzo_vendita_e, &l.prezzo_acquisto_e, &l.prezzo_vendita_iva_e,
                                    &l.prezzo_vendita, &l.prezzo_acquisto, &l.prezzo_vendita_iva};
        QVariantList values{code, l.codbar, l.un_misura, l.nome, l.descrizione, l.taglia, l.colore};
        for (const QString *n : numbers) {
            const auto v = priceListNumber(*n);
            if (!v) { out.reason = QStringLiteral("not a number: '%1'").arg(*n); break; }
            values << *v;
        }
        if (values.size() != 13) { failed = true; out.failedLine = lineNumber; break; }
        const auto rate = priceListNumber(l.aliquota);
        if (!rate) {
            out.reason = QStringLiteral("not a rate: '%1'").arg(l.aliquota);
            failed = true; out.failedLine = lineNumber; break;
        }
        // A rate no row of aliquote has refuses the line, as a line the database refuses:
        // an article never gets another rate's code, nor none without a word.
        const Rate *match = nullptr;
        for (const Rate &r : rates)
            if (r.iva == *rate) { match = &r; break; }
        if (!match) {
            out.reason = QStringLiteral("no VAT rate of %1 %").arg(l.aliquota);
            failed = true; out.failedLine = lineNumber; break;
        }
        values << match->code;

        try {
            insert->insert(values);
        } catch (const DbError &e) {
            out.reason = e.text();
            failed = true; out.failedLine = lineNumber; break;
        }
        fingerprint.add(raw);
        linesIn = lineNumber;
        ++code;
        ++pending;
        if (pending >= priceListBatch || batchClock.elapsed() >= priceListBatchMs) {
            if (!commitPending(false)) { failed = true; out.failedLine = lineNumber; break; }
            if (pause) pause(false);
            batchClock.restart();
            if (ownTransaction) ownTransaction = beginBatch();
            if (!takeFirstCode()) { failed = true; out.failedLine = lineNumber + 1; break; }
        }
    }
    insert.reset();
    // What came before the end, or before the refused line, stays: the last commit waits for the
    // disk.
    unsynced.reset();
    if (!commitPending(!failed) && !failed) {
        failed = true;
        out.failedLine = lineNumber;
    }
    if (!failed) out.status = PriceListOutcome::Completed;
    return out;
}

PriceListOutcome Carica_listino(Context &ctx, FileChooser &chooser, const ImportPause &pause)
{
    ctx.messages->inform(kInsertDiskette);
    const PriceListLocation where = priceListLocation();
    const QString path = chooser.choosePriceList(where.folder, where.file);
    if (path.isEmpty())
        return {};  // cancelled: nothing changes
    PriceListOutcome out = importPriceList(ctx.db(), path, pause);
    if (pause) pause(true);
    if (out.resumedAfter > 0)
        ctx.messages->inform(QStringLiteral("Este listin ya estaba introducido hasta la linea %1 (la introduccion anterior no "
                                            "termino): se ha seguido desde la linea %2, sin repetir los articulos ya introducidos.")
                                 .arg(out.resumedAfter).arg(out.resumedAfter + 1));
    ctx.messages->inform(out.status == PriceListOutcome::Completed ? kCompleted : kError);
    return out;
}

} // namespace mercalo::stock
