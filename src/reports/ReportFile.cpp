/*
 * Reads a line-based report description into a ReportDef. loadReport reads and decodes the file
 * and hands the text to parseReport. parseReport walks the lines one at a time: each line that is
 * neither blank nor starting with # is split by tokenize, and its first word picks the setting.
 * query and lines open SQL blocks that run to an end line. After the last line the whole
 * definition is checked. Any failure returns nothing and, when an error is asked for, a Malformed
 * error with the 1-based line, or 0 for a fault of the whole file.
 */
#include "reports/ReportFile.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

namespace mercalo::reports {

namespace {

struct Tok {
    QString key;     // "mask" in mask="..."; empty for a plain word or text
    QString value;
    bool quoted = false;
};

// Splits one line: bare words, "quoted texts" ("" is a quote, \n a line break), key=value.
bool tokenize(const QString &line, QList<Tok> &out, QString &error)
{
    int p = 0;
    const int n = int(line.size());
    // Starts at the opening quote and leaves p just past the closing one. Only \n is an escape;
    // any other backslash stays as written. For example, "say ""hi""" gives say "hi".
    auto readQuoted = [&](QString &v) -> bool {
        ++p; // opening quote
        for (;;) {
            if (p >= n) { error = QStringLiteral("texto sin comillas de cierre"); return false; }
            const QChar c = line[p];
            if (c == QLatin1Char('"')) {
                if (p + 1 < n && line[p + 1] == QLatin1Char('"')) { v += c; p += 2; continue; }
                ++p;
                return true;
            }
            if (c == QLatin1Char('\\') && p + 1 < n && line[p + 1] == QLatin1Char('n')) { v += QLatin1Char('\n'); p += 2; continue; }
            v += c;
            ++p;
        }
    };
    while (p < n) {
        while (p < n && line[p].isSpace()) ++p;
        if (p >= n) break;
        Tok t;
        if (line[p] == QLatin1Char('"')) {
            if (!readQuoted(t.value)) return false;
            t.quoted = true;
        } else {
            // A bare word ends at a space, an = or a quote, so abc"def" yields two tokens: abc and
            // the quoted def.
            QString word;
            while (p < n && !line[p].isSpace() && line[p] != QLatin1Char('=') && line[p] != QLatin1Char('"')) word += line[p++];
            // word= makes the word a lowercased key. Its value is either quoted or runs to the
            // next space, so a mask containing a space needs quotes.
            if (p < n && line[p] == QLatin1Char('=')) {
                ++p;
                t.key = word.toLower();
                if (p < n && line[p] == QLatin1Char('"')) {
                    if (!readQuoted(t.value)) return false;
                    t.quoted = true;
                } else {
                    while (p < n && !line[p].isSpace()) t.value += line[p++];
                }
            } else {
                t.value = word;
            }
        }
        out.append(t);
    }
    return true;
}

// An empty string fails here, which is what makes required options such as top= or across= refuse
// to be absent.
bool toNumber(const QString &s, double &v)
{
    bool ok = false;
    v = s.toDouble(&ok);
    return ok;
}

std::optional<Qt::Alignment> alignment(const QString &w)
{
    const QString l = w.toLower();
    if (l == QLatin1String("left")) return Qt::AlignLeft;
    if (l == QLatin1String("right")) return Qt::AlignRight;
    if (l == QLatin1String("center")) return Qt::AlignHCenter;
    return std::nullopt;
}

} // namespace

std::optional<ReportDef> parseReport(const QString &text, ReportFileError *error)
{
    ReportDef def;
    QString err;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool sawQuery = false;
    int queryLine = 0, linesQueryLine = 0;   // where the blocks begin
    auto fail = [&](int lineNo, const QString &why) -> std::optional<ReportDef> {
        if (error) *error = ReportFileError{ReportFileError::Malformed, lineNo, why};
        return std::nullopt;
    };

    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Numbers count the raw lines, blank and comment lines included. Because \r is removed,
        // Windows line ends read the same, and an error points at the line an editor shows.
        const int lineNo = i + 1;

        QList<Tok> toks;
        if (!tokenize(trimmed, toks, err)) return fail(lineNo, err);
        // trimmed is not blank, so there is at least one token; the first token's value, in any
        // case, is the keyword.
        const QString word = toks.first().value.toLower();
        QList<Tok> args = toks.mid(1);
        QStringList plain;            // positional arguments
        QHash<QString, QString> opts; // key=value arguments and bare flags
        QList<Tok> quotedArgs;
        // Options go into opts, where a repeated key keeps its last value. Every other token is
        // positional, in order, and quoted ones are also kept apart for box texts.
        for (const Tok &t : args) {
            if (!t.key.isEmpty()) opts.insert(t.key, t.value);
            else {
                plain << t.value;
                if (t.quoted) quotedArgs << t;
            }
        }

        // A block takes the following raw lines up to one that is just end, in any case. Lines
        // starting with -- are dropped, while # lines and blank lines stay in the SQL. The opening
        // line is reported if end is missing or the body is empty. A second query block replaces
        // the first.
        if (word == QLatin1String("query") || word == QLatin1String("lines")) {
            QStringList body;
            int j = i + 1;
            for (; j < lines.size(); ++j) {
                const QString l = lines[j].trimmed();
                if (l.compare(QLatin1String("end"), Qt::CaseInsensitive) == 0) break;
                if (!l.startsWith(QLatin1String("--"))) body << lines[j];
            }
            if (j >= lines.size()) return fail(lineNo, QStringLiteral("el bloque no termina con una linea end"));
            const QString sql = body.join(QLatin1Char('\n')).trimmed();
            if (sql.isEmpty()) return fail(lineNo, QStringLiteral("consulta vacia"));
            if (word == QLatin1String("query")) { def.query = sql; sawQuery = true; queryLine = lineNo; }
            else { def.linesQuery = sql; linesQueryLine = lineNo; }
            // Resuming after the end line keeps block text from being read as settings.
            i = j;
            continue;
        }
        if (word == QLatin1String("title")) {
            if (plain.isEmpty()) return fail(lineNo, QStringLiteral("title sin texto"));
            def.title = plain.first();
        } else if (word == QLatin1String("layout")) {
            // A missing argument gives an empty name, which falls to the unknown-layout error.
            const QString l = plain.value(0).toLower();
            if (l == QLatin1String("list")) def.layout = ReportDef::List;
            else if (l == QLatin1String("document")) def.layout = ReportDef::Document;
            else if (l == QLatin1String("labels")) def.layout = ReportDef::Labels;
            else return fail(lineNo, QStringLiteral("layout desconocido: ") + l);
        } else if (word == QLatin1String("page")) {
            // Size and orientation words come in any number and order, and a later one overrides
            // an earlier: page a4 landscape a5 ends as A5 landscape.
            for (const QString &w : plain) {
                const QString l = w.toLower();
                if (l == QLatin1String("a4")) def.pageSize = QPageSize::A4;
                else if (l == QLatin1String("a5")) def.pageSize = QPageSize::A5;
                else if (l == QLatin1String("a3")) def.pageSize = QPageSize::A3;
                else if (l == QLatin1String("letter")) def.pageSize = QPageSize::Letter;
                else if (l == QLatin1String("legal")) def.pageSize = QPageSize::Legal;
                else if (l == QLatin1String("portrait")) def.orientation = QPageLayout::Portrait;
                else if (l == QLatin1String("landscape")) def.orientation = QPageLayout::Landscape;
                else return fail(lineNo, QStringLiteral("palabra desconocida en page: ") + w);
            }
        } else if (word == QLatin1String("margins")) {
            double v[4];
            if (plain.size() != 4) return fail(lineNo, QStringLiteral("margins necesita izquierda, arriba, derecha y abajo"));
            for (int k = 0; k < 4; ++k)
                if (!toNumber(plain[k], v[k])) return fail(lineNo, QStringLiteral("numero no valido"));
            def.margins = QMarginsF(v[0], v[1], v[2], v[3]);
        } else if (word == QLatin1String("font")) {
            // A family with spaces must be quoted to count as one argument, as in font "Times New
            // Roman" 10.
            double size = 0;
            if (plain.size() != 2 || !toNumber(plain[1], size) || size <= 0)
                return fail(lineNo, QStringLiteral("font necesita una familia y un tamaño"));
            def.fontFamily = plain[0];
            def.fontSize = size;
        } else if (word == QLatin1String("shop")) {
            // Anything but no, including no argument at all, turns the shop header on.
            def.shopHeader = plain.value(0).toLower() != QLatin1String("no");
        } else if (word == QLatin1String("column")) {
            ColumnDef c;
            if (plain.size() < 3) return fail(lineNo, QStringLiteral("column necesita campo, titulo y ancho"));
            // Words after the width set the alignment, the last one winning, or turn on sum.
            c.field = plain[0].toLower();
            c.caption = plain[1];
            if (!toNumber(plain[2], c.width) || c.width <= 0) return fail(lineNo, QStringLiteral("ancho no valido"));
            for (int k = 3; k < plain.size(); ++k) {
                if (auto a = alignment(plain[k])) c.align = *a;
                else if (plain[k].toLower() == QLatin1String("sum")) c.sum = true;
                else return fail(lineNo, QStringLiteral("palabra desconocida en column: ") + plain[k]);
            }
            c.mask = opts.value(QStringLiteral("mask"));
            def.columns << c;
        } else if (word == QLatin1String("group")) {
            if (plain.size() != 2) return fail(lineNo, QStringLiteral("group necesita un campo y un titulo"));
            def.groupField = plain[0].toLower();
            def.groupCaption = plain[1];
        } else if (word == QLatin1String("totals")) {
            def.totals = true;
            def.totalsCaption = plain.value(0, QStringLiteral("Total"));
        } else if (word == QLatin1String("table")) {
            // A missing option fails toNumber, and bottom must be strictly greater than top, so
            // top=10 bottom=10 is refused.
            bool ok1 = toNumber(opts.value(QStringLiteral("top")), def.tableTop);
            bool ok2 = toNumber(opts.value(QStringLiteral("bottom")), def.tableBottom);
            if (!ok1 || !ok2 || def.tableBottom <= def.tableTop) return fail(lineNo, QStringLiteral("table necesita top= y bottom="));
        } else if (word == QLatin1String("box")) {
            TextBox b;
            double v[4];
            if (plain.size() < 5) return fail(lineNo, QStringLiteral("box necesita x, y, ancho, alto y un texto"));
            for (int k = 0; k < 4; ++k)
                if (!toNumber(plain[k], v[k])) return fail(lineNo, QStringLiteral("numero no valido"));
            b.rect = QRectF(v[0], v[1], v[2], v[3]);
            if (quotedArgs.isEmpty()) return fail(lineNo, QStringLiteral("box sin texto entre comillas"));
            // The text is the last quoted positional argument. Since plain holds it too, the loop
            // below skips it when it is the final argument. For example, box 10 20 80 12 "Factura"
            // bold takes Factura with bold set.
            b.text = quotedArgs.last().value;
            for (int k = 4; k < plain.size(); ++k) {
                const QString w = plain[k].toLower();
                if (plain[k] == b.text && k == plain.size() - 1) continue;
                if (auto a = alignment(w)) b.align = *a;
                else if (w == QLatin1String("bold")) b.bold = true;
                else if (w == QLatin1String("frame")) b.frame = true;
                else if (w == QLatin1String("shaded")) b.shaded = true;
                else if (w == QLatin1String("detail")) b.detail = true;
                else return fail(lineNo, QStringLiteral("palabra desconocida en box: ") + plain[k]);
            }
            b.caption = opts.value(QStringLiteral("caption"));
            if (opts.contains(QStringLiteral("size")) && !toNumber(opts.value(QStringLiteral("size")), b.size))
                return fail(lineNo, QStringLiteral("tamaño no valido"));
            def.boxes << b;
        } else if (word == QLatin1String("image")) {
            ImageBox im;
            double v[4];
            if (plain.size() != 5) return fail(lineNo, QStringLiteral("image necesita un archivo y x, y, ancho, alto"));
            im.file = plain[0];
            for (int k = 0; k < 4; ++k)
                if (!toNumber(plain[k + 1], v[k])) return fail(lineNo, QStringLiteral("numero no valido"));
            im.rect = QRectF(v[0], v[1], v[2], v[3]);
            // Pictures come from the shop folder only.
            if (im.file.contains(QLatin1String("..")) || im.file.startsWith(QLatin1Char('/')) || im.file.contains(QLatin1Char(':')))
                return fail(lineNo, QStringLiteral("la imagen debe ser un archivo de la carpeta de la tienda"));
            // At this point img/logo.png has passed, while C:/logo.png, /logo.png and ../logo.png
            // were refused.
            def.images << im;
        } else if (word == QLatin1String("vat")) {
            // Field names are lowercased; gross=, currency= and top= are optional.
            def.vatRateField = opts.value(QStringLiteral("rate")).toLower();
            def.vatAmountField = opts.value(QStringLiteral("amount")).toLower();
            def.vatGrossField = opts.value(QStringLiteral("gross")).toLower();
            def.vatMask = opts.value(QStringLiteral("mask"), QStringLiteral("###,###,###,##0.00"));
            def.currency = opts.value(QStringLiteral("currency"));
            if (opts.contains(QStringLiteral("top")) && !toNumber(opts.value(QStringLiteral("top")), def.vatTop))
                return fail(lineNo, QStringLiteral("top no valido"));
            if (def.vatRateField.isEmpty() || def.vatAmountField.isEmpty())
                return fail(lineNo, QStringLiteral("vat necesita rate= y amount="));
        } else if (word == QLatin1String("label")) {
            // across and down must be at least 1 and are truncated, so across=2.5 gives 2.
            double a = 0, d = 0;
            if (!toNumber(opts.value(QStringLiteral("across")), a) || !toNumber(opts.value(QStringLiteral("down")), d)
                || !toNumber(opts.value(QStringLiteral("width")), def.labelWidth)
                || !toNumber(opts.value(QStringLiteral("height")), def.labelHeight) || a < 1 || d < 1)
                return fail(lineNo, QStringLiteral("label necesita across=, down=, width= y height="));
            def.across = int(a);
            def.down = int(d);
            toNumber(opts.value(QStringLiteral("hgap"), QStringLiteral("0")), def.hgap);
            toNumber(opts.value(QStringLiteral("vgap"), QStringLiteral("0")), def.vgap);
        } else {
            return fail(lineNo, QStringLiteral("palabra desconocida: ") + word);
        }
    }
    // The whole-file checks come after every line is read, because blocks and settings may appear
    // in any order.
    if (!sawQuery) return fail(0, QStringLiteral("no tiene consulta (query ... end)"));
    // A report reads; it never changes the shop's data.
    static const QRegularExpression readOnly(QStringLiteral("^\\s*(SELECT|WITH)\\b"), QRegularExpression::CaseInsensitiveOption);
    if (!readOnly.match(def.query).hasMatch()) return fail(queryLine, QStringLiteral("la consulta debe ser un SELECT"));
    if (!def.linesQuery.isEmpty() && !readOnly.match(def.linesQuery).hasMatch())
        return fail(linesQueryLine, QStringLiteral("la consulta de las lineas debe ser un SELECT"));
    // The main query must hold the {selection} marker; the lines query need not.
    if (!def.query.contains(QLatin1String("{selection}")))
        return fail(queryLine, QStringLiteral("la consulta no tiene {selection}"));
    // A list needs columns. A document may have none, but columns in a document need a lines
    // query.
    if (def.layout == ReportDef::List && def.columns.isEmpty()) return fail(0, QStringLiteral("una lista necesita columnas (column)"));
    if (def.layout == ReportDef::Document && def.linesQuery.isEmpty() && !def.columns.isEmpty())
        return fail(0, QStringLiteral("las columnas de un documento necesitan la consulta de las lineas (lines ... end)"));
    return def;
}

std::optional<ReportDef> loadReport(const QString &path, ReportFileError *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = ReportFileError{ReportFileError::CannotOpen, 0, f.errorString()};
        return std::nullopt;
    }
    // UTF-8 as shipped; a copy saved by an editor in the Windows code page still reads.
    const QByteArray bytes = f.readAll();
    // Any UTF-8 decoding error makes the whole file read as Latin-1 instead. A leading byte order
    // mark is dropped so it does not join the first keyword.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError()) text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return parseReport(text, error);
}

} // namespace mercalo::reports
