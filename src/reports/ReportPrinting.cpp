/*
 * Turns a report definition into printed or PDF pages. run loads the report file, puts the job's
 * translated selection formula into its query, fetches every row (and, for documents, every row's
 * lines) into memory, and only then opens a printer or PDF writer and hands the rows to Renderer.
 * Each query runs under ReadOnly, so the connection refuses writes while it reads. Renderer draws
 * one of three layouts (a list with group and grand totals, documents with a line table and VAT
 * summary, or a grid of labels) through Page, which converts millimetres to device pixels and
 * caches font measurements.
 */
#include "reports/ReportPrinting.h"

#include "reports/Formula.h"
#include "reports/ReportFile.h"
#include "store/Database.h"
#include "store/DbError.h"
#include "store/Regional.h"
#include "store/Schema.h"
#include "store/Solvara.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <memory>

namespace mercalo::reports {

namespace {

// The rows of one query, held in memory: names once, values row by row.
struct Rows {
    // Column names as the query returned them, in column order; each row in rows holds its values
    // at the same indices.
    QStringList names;
    QVector<QVector<QVariant>> rows;

    // Finds a column by name ignoring case and returns the first match, or -1; callers treat -1 as
    // an absent field and either skip it or report the name as unknown.
    int index(const QString &name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
};

// While a report reads, the connection refuses every write: a report file is text anyone can
// edit, and its queries must not be able to change the shop's data.
class ReadOnly {
public:
    // Switches the session to read-only on construction, PostgreSQL through
    // default_transaction_read_only and SQLite through query_only; the setting lasts until the
    // destructor turns it back off.
    explicit ReadOnly(Database &db) : m_db(db)
    {
        m_db.run(m_db.isPostgres() ? QStringLiteral("SET default_transaction_read_only = on") : QStringLiteral("PRAGMA query_only = 1"));
    }
    // Restores writing; an exception here is swallowed, since a destructor that throws while
    // another exception unwinds the stack would end the program.
    ~ReadOnly()
    {
        try {
            m_db.run(m_db.isPostgres() ? QStringLiteral("SET default_transaction_read_only = off") : QStringLiteral("PRAGMA query_only = 0"));
        } catch (...) {
        }
    }
private:
    Database &m_db;
};

// Runs one query with its bound values under a ReadOnly guard and copies every row into memory, so
// the guard is released before the caller works with the rows. A database error thrown by run
// propagates to the caller.
Rows fetch(Database &db, const QString &sql, const QVariantList &values)
{
    ReadOnly guard(db);
    QSqlQuery q = db.run(sql, values);
    Rows r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) r.names << rec.fieldName(i);
    const int n = int(r.names.size());
    while (q.next()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) row[i] = q.value(i);
        r.rows.append(std::move(row));
    }
    return r;
}

// ":name" outside quoted texts becomes a bound value taken from `lookup`; an unknown name fails.
bool bindNamed(const QString &sql, const std::function<std::optional<QVariant>(const QString &)> &lookup,
               QString &out, QVariantList &values, QString &error)
{
    // Copies sql character by character into out, turning each :name into ? and appending its
    // value, so values line up with the ? marks in order. Example: "WHERE doc = :numero AND x =
    // ':y'" becomes "WHERE doc = ? AND x = ':y'" with one value, the quoted :y kept as text.
    out.clear();
    bool inQuote = false;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A single quote toggles the quoted state; a doubled quote inside a text toggles twice and
        // leaves the state unchanged.
        if (c == QLatin1Char('\'')) inQuote = !inQuote;
        if (!inQuote && c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            // j stops at the first character that is not a letter, digit or underscore, so the
            // name is sql[i+1..j-1]; i is set to j-1 so the loop resumes right after the name.
            int j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_'))) ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            const auto v = lookup(name);
            // The first unknown name stops the binding with out only half built, and the caller
            // fails with this message.
            if (!v) { error = QStringLiteral("unknown parameter :") + name; return false; }
            out += QLatin1Char('?');
            values << *v;
            i = j - 1;
            continue;
        }
        out += c;
    }
    return true;
}

bool isIsoDate(const QString &s)
{
    // Both the length test and the pattern must pass; only then does display try to read the text
    // as a date.
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return s.size() == 10 && re.match(s).hasMatch();
}

// Turns a value into the text a cell shows. Null gives empty text, and a mask formats the value as
// a number through Regional. Without a mask, a double gets the regional number form, a yyyy-MM-dd
// text that is a real date gets the regional date form, and anything else its plain string.
QString display(const QVariant &v, const QString &mask)
{
    if (v.isNull()) return QString();
    if (!mask.isEmpty()) {
        // A mask with optional decimals only ("##0.##") shows whole values without a comma.
        QString s = Regional::formatMask(Regional::toNumber(v), mask);
        if (s.endsWith(QLatin1Char(','))) s.chop(1);
        return s;
    }
    if (v.typeId() == QMetaType::Double) return Regional::regionalNumber(v.toDouble());
    const QString s = v.toString();
    // A text of ISO shape that is no real date, such as one with month 13, stays as written.
    if (isIsoDate(s)) {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        if (d.isValid()) return Regional::formatDate(d);
    }
    return s;
}

// "[field]" and "[field|mask]" with the values of one row.
QString substitute(const QString &text, const std::function<std::optional<QVariant>(const QString &)> &value)
{
    // Group 1 is the field name, which must start with a letter or underscore; group 2, optional
    // after a bar, is a display mask up to the closing bracket. Example: "Nº [numero|##0]" shows
    // the row's numero through mask ##0.
    static const QRegularExpression re(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)(?:\\|([^\\]]*))?\\]"));
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const auto v = value(m.captured(1));
        // An unknown field becomes empty text rather than staying as [field]; known values are
        // trimmed of surrounding spaces.
        out += v ? display(*v, m.captured(2)).trimmed() : QString();
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

// "DETAIL;font;size;italic;bold;underline;strike" -> the detail font; nothing for another text.
std::optional<QFont> detailFontFrom(const QString &spec)
{
    // Needs at least the tag, the family and the size; the four flags after them are optional and
    // count as set only when they read Y. Example: "DETAIL;TNRoman;8;N;Y" gives Times New Roman at
    // 8 points, bold, not italic, with underline and strike-out off.
    const QStringList parts = spec.split(QLatin1Char(';'));
    if (parts.size() < 3 || parts[0].trimmed().compare(QLatin1String("DETAIL"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString family = parts[1].trimmed();
    if (family.compare(QLatin1String("TNRoman"), Qt::CaseInsensitive) == 0) family = QStringLiteral("Times New Roman");
    bool ok = false;
    const double size = parts[2].trimmed().toDouble(&ok);
    // An empty family or a size that is not a positive number rejects the whole text, and the
    // renderer then uses the report font for detail.
    if (family.isEmpty() || !ok || size <= 0) return std::nullopt;
    QFont f(family);
    f.setPointSizeF(size);
    auto flag = [&](int i) { return parts.value(i).trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0; };
    f.setItalic(flag(3));
    f.setBold(flag(4));
    f.setUnderline(flag(5));
    f.setStrikeOut(flag(6));
    return f;
}

// Painting in millimetres on a page of the device.
class Page {
public:
    // m_f is device pixels per millimetre: at 300 dpi it is 300 / 25.4, about 11.81.
    Page(QPagedPaintDevice &dev, QPainter &p) : m_dev(dev), m_p(p), m_f(dev.logicalDpiX() / 25.4) {}

    double px(double mm) const { return mm * m_f; }
    QRectF r(const QRectF &mm) const { return QRectF(px(mm.x()), px(mm.y()), px(mm.width()), px(mm.height())); }
    QPainter &painter() { return m_p; }
    // Converts the font's line height back to millimetres, so layout code can add it to positions
    // given in millimetres.
    double lineHeight(const QFont &f) const { return QFontMetricsF(f, &m_dev).height() / m_f; }

    // One line of text in a cell, vertically centred, cut with an ellipsis when too long.
    // Drawn at a point: the layout engine is only needed for text that wraps.
    void text(const QRectF &mm, const QString &s, const QFont &f, Qt::Alignment a)
    {
        // Text with a line break goes to the wrapping path, anchored at the top rather than
        // centred.
        if (s.contains(QLatin1Char('\n'))) { textTop(mm, s, f, a); return; }
        const QFontMetricsF &fm = metrics(f);
        const QRectF rr = r(mm);
        QString t = s;
        // The fast per-character width decides whether eliding is needed; after eliding, the width
        // is measured again on the shortened text, which now ends in an ellipsis.
        double w = advance(t);
        if (w > rr.width()) {
            t = fm.elidedText(t, Qt::ElideRight, rr.width());
            w = fm.horizontalAdvance(t);
        }
        double x = rr.left();
        // Right alignment wins over centring when both flags are set; otherwise the text starts at
        // the cell's left edge.
        if (a & Qt::AlignRight) x = rr.right() - w;
        else if (a & Qt::AlignHCenter) x = rr.left() + (rr.width() - w) / 2;
        // Placing the baseline half of (ascent - descent) below the cell centre centres the
        // glyphs' height vertically.
        const double baseline = rr.center().y() + (fm.ascent() - fm.descent()) / 2;
        // The font is set only when it differs, which spares a state change for each of the many
        // cells drawn in the same font.
        if (m_p.font() != f) m_p.setFont(f);
        m_p.drawText(QPointF(x, baseline), t);
    }
    void textTop(const QRectF &mm, const QString &s, const QFont &f, Qt::Alignment a)
    {
        // Lets QPainter wrap words inside the rectangle, keeping the caller's horizontal alignment
        // and forcing the top.
        m_p.setFont(f);
        m_p.drawText(r(mm), int(a | Qt::AlignTop | Qt::TextWordWrap), s);
    }
    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2, QColor c = Qt::black)
    {
        // Pen width is given in millimetres and converted; the pen is reset to thin black
        // afterwards so later text is not drawn with it.
        m_p.setPen(QPen(c, px(widthMm)));
        m_p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
        m_p.setPen(Qt::black);
    }
    void fill(const QRectF &mm, QColor c) { m_p.fillRect(r(mm), c); }
    void frame(const QRectF &mm, double widthMm = 0.25)
    {
        m_p.setPen(QPen(Qt::black, px(widthMm)));
        // NoBrush keeps the frame from covering a shaded fill drawn beneath it.
        m_p.setBrush(Qt::NoBrush);
        m_p.drawRect(r(mm));
        m_p.setPen(Qt::black);
    }
    void image(const QRectF &mm, const QImage &img)
    {
        // A null image, such as a file that could not be found or read, draws nothing.
        if (img.isNull()) return;
        QSizeF s = img.size();
        // The image is scaled to fit the box keeping its aspect ratio and is centred in it.
        // Example: a 200×100 image in a 40×40 mm box takes 40×20 mm, placed 10 mm below the box
        // top.
        s.scale(r(mm).size(), Qt::KeepAspectRatio);
        const QRectF target(r(mm).center() - QPointF(s.width() / 2, s.height() / 2), s);
        m_p.drawImage(target, img);
    }

private:
    const QFontMetricsF &metrics(const QFont &f)
    {
        // Metrics are rebuilt only when the font changes, and the character advances cached for
        // the old font are dropped with them.
        if (!m_metrics || !(m_metricsFont == f)) {
            m_metricsFont = f;
            m_metrics.emplace(f, &m_dev);
            m_advances.clear();
        }
        return *m_metrics;
    }
    // The width of a one-line text from the advances of its characters, kept per font: list
    // cells repeat the same few characters hundreds of thousands of times, and measuring
    // each text whole would shape it twice.
    double advance(const QString &t)
    {
        // Relies on metrics() having been called for the current font first, as text() does, since
        // it reads m_metrics directly and caches under that font.
        double w = 0;
        for (const QChar c : t) {
            auto it = m_advances.constFind(c.unicode());
            if (it == m_advances.cend()) it = m_advances.insert(c.unicode(), m_metrics->horizontalAdvance(c));
            w += *it;
        }
        return w;
    }

    QPagedPaintDevice &m_dev;
    QPainter &m_p;
    double m_f;
    QFont m_metricsFont;
    std::optional<QFontMetricsF> m_metrics;
    // Advance of each UTF-16 code unit in m_metricsFont, in device pixels.
    QHash<char16_t, double> m_advances;
};

// Builds a font from a family, a point size and a weight; Renderer makes its fixed set of fonts
// with it.
QFont makeFont(const QString &family, double size, bool bold = false)
{
    QFont f(family);
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// The five texts of the shop header, read from row 1 of generale; listPage leaves each empty one
// out of the header.
struct Shop { QString nome, indirizzo, citta, telfax, codFisc; };

// Draws one report on a device, keeping the page count across everything it draws; run uses one
// Renderer per output.
class Renderer {
public:
    Renderer(const ReportDef &def, QPagedPaintDevice &dev, QPainter &p, const QString &shopFolder, QDate today,
             const std::optional<QFont> &detailFont)
        : m_def(def), m_dev(dev), m_page(dev, p), m_shopFolder(shopFolder), m_today(today)
    {
        // Works from the paper size in millimetres and swaps width and height for landscape: A4
        // landscape gives m_w 297 and m_h 210.
        const QSizeF size = QPageSize(def.pageSize).size(QPageSize::Millimeter);
        m_w = def.orientation == QPageLayout::Landscape ? size.height() : size.width();
        m_h = def.orientation == QPageLayout::Landscape ? size.width() : size.height();
        m_font = makeFont(def.fontFamily, def.fontSize);
        // Without a valid detail font text from the job, detail cells use the report font.
        m_detail = detailFont ? *detailFont : m_font;
        m_bold = makeFont(def.fontFamily, def.fontSize, true);
        // Caption and small fonts are one and one and a half points smaller than the report font,
        // but never below 6 points: at 9 points they are 8 and 7.5.
        m_caption = makeFont(def.fontFamily, std::max(6.0, def.fontSize - 1), true);
        m_small = makeFont(def.fontFamily, std::max(6.0, def.fontSize - 1.5));
    }

    // Pages begun so far; run reports it as the page count of the output.
    int pages() const { return m_pages; }

    void list(const Rows &data, const Shop &shop)
    {
        // bottom keeps 8 mm above the bottom margin free for the footer, which footer() draws 5 mm
        // above the margin.
        const double left = m_def.margins.left(), right = m_w - m_def.margins.right();
        const double bottom = m_h - m_def.margins.bottom() - 8;
        // Rows are 1.3 detail-font lines high, leaving space between rows.
        m_rowH = m_page.lineHeight(m_detail) * 1.3;
        layoutColumns(m_def.columns, left, right);
        QVector<int> idx;
        // idx holds each column's position in the query result, -1 for a field the query lacks;
        // such a column keeps its caption and width, but its cells stay empty.
        for (const ColumnDef &c : m_def.columns) idx << data.index(c.field);
        const int groupIdx = m_def.groupField.isEmpty() ? -1 : data.index(m_def.groupField);
        QVector<double> groupSums(m_def.columns.size(), 0), totalSums(m_def.columns.size(), 0);
        int groupCount = 0;

        // valueOf gives, for one row, the field lookup that substitute needs to fill [field]
        // markers in captions.
        auto valueOf = [&](const QVector<QVariant> &row) {
            return [&row, &data](const QString &name) -> std::optional<QVariant> {
                const int i = data.index(name);
                if (i < 0) return std::nullopt;
                return row[i];
            };
        };

        double y = listPage(shop);
        // room starts a new page when the next block of the given height would cross bottom.
        auto room = [&](double need) {
            if (y + need > bottom) y = listPage(shop);
        };
        // Draws a totals row: a rule (doubled and heavier for the grand total), a bold caption,
        // and the sum under every summed column, formatted with that column's mask.
        auto sumsLine = [&](const QString &caption, const QVector<double> &sums, bool strong) {
            room(m_rowH * 1.4);
            m_page.line(left, y, right, y, strong ? 0.35 : 0.2);
            if (strong) m_page.line(left, y + 0.6, right, y + 0.6, 0.2);
            const double yy = y + 0.8;
            // The caption runs over the columns up to the first summed one.
            int firstSum = int(m_def.columns.size());
            for (int c = 0; c < m_def.columns.size(); ++c)
                if (m_def.columns[c].sum) { firstSum = c; break; }
            // The caption spans from the left edge to the first summed column, or to the right
            // edge when no column is summed. Example: with sums only in column 2, the caption
            // fills the space of columns 0 and 1.
            const double capRight = firstSum < m_def.columns.size() ? m_x[firstSum] : right;
            m_page.text(QRectF(left + 1, yy, capRight - left - 2, m_rowH), caption, m_bold, Qt::AlignLeft);
            for (int c = 0; c < m_def.columns.size(); ++c) {
                if (!m_def.columns[c].sum) continue;
                m_page.text(cell(c, yy), display(sums[c], m_def.columns[c].mask), m_bold, m_def.columns[c].align);
            }
            y = yy + m_rowH * 1.2;
        };

        QString currentGroup;
        QVector<QVariant> groupRow;
        bool first = true;
        for (const auto &row : data.rows) {
            // Groups follow the order of the query's rows: a new group starts each time the group
            // field's text differs from the previous row's, so rows must come sorted by it to get
            // one heading per value.
            if (groupIdx >= 0) {
                const QString g = row[groupIdx].toString();
                if (first || g != currentGroup) {
                    // Before the new heading, the previous group's totals are printed, captioned
                    // from the group caption with that group's first row and its row count.
                    // Example: group caption [zona] and 4 rows in zone Norte give "Total Norte
                    // (4)".
                    if (!first)
                        sumsLine(substitute(QStringLiteral("Total ") + m_def.groupCaption, valueOf(groupRow))
                                     + QStringLiteral(" (%1)").arg(groupCount), groupSums, false);
                    groupSums.fill(0);
                    groupCount = 0;
                    currentGroup = g;
                    groupRow = row;
                    // Asking for 3.2 row heights keeps a heading from being left at a page bottom
                    // without room for the rows after it.
                    room(m_rowH * 3.2);
                    y += m_rowH * 0.4;
                    m_page.fill(QRectF(left, y, right - left, m_rowH), QColor(238, 238, 238));
                    m_page.text(QRectF(left + 1, y, right - left - 2, m_rowH),
                                substitute(m_def.groupCaption, valueOf(row)), m_bold, Qt::AlignLeft);
                    y += m_rowH * 1.1;
                }
            }
            first = false;
            // Each detail row asks for one row height; at a page break the new page already
            // repeats the header and the column captions.
            room(m_rowH);
            for (int c = 0; c < m_def.columns.size(); ++c) {
                const int i = idx[c];
                if (i < 0) continue;
                m_page.text(cell(c, y), display(row[i], m_def.columns[c].mask), m_detail, m_def.columns[c].align);
                if (m_def.columns[c].sum) {
                    // Summed columns add their values, read as numbers by Regional::toNumber, to
                    // both the group and the grand totals.
                    const double v = Regional::toNumber(row[i]);
                    groupSums[c] += v;
                    totalSums[c] += v;
                }
            }
            ++groupCount;
            y += m_rowH;
            m_page.line(left, y, right, y, 0.1, QColor(200, 200, 200));
        }
        // After the last row the final group's totals are printed; first is still true only when
        // there were no rows.
        if (groupIdx >= 0 && !first)
            sumsLine(substitute(QStringLiteral("Total ") + m_def.groupCaption, valueOf(groupRow))
                         + QStringLiteral(" (%1)").arg(groupCount), groupSums, false);
        // An empty result prints a notice that there are no records under the captions, in place
        // of rows.
        if (data.rows.isEmpty()) {
            m_page.text(QRectF(left, y + 2, right - left, m_rowH), QStringLiteral("Ningún registro."), m_font, Qt::AlignLeft);
            y += m_rowH * 2;
        }
        if (m_def.totals) {
            QString caption = m_def.totalsCaption;
            // [count] in the totals caption becomes the number of rows, grouped with thousand
            // separators by the mask.
            caption.replace(QLatin1String("[count]"), Regional::formatMask(double(data.rows.size()), QStringLiteral("###,###,###,##0")));
            y += m_rowH * 0.3;
            sumsLine(caption, totalSums, true);
        }
    }

    // One document per row of `headers`; `lines(row)` gives its lines.
    void documents(const Rows &headers, const std::function<Rows(const QVector<QVariant> &)> &linesOf)
    {
        // Lines are asked for in header order, one call per header, which the counter in run
        // relies on.
        for (const auto &header : headers.rows) {
            const Rows lines = linesOf(header);
            document(headers, header, lines);
        }
    }

    void labels(const Rows &data)
    {
        // Labels fill a grid row by row, across then down. Example: across 3 and down 8 make 24
        // per page; index 24 starts page 2 in slot 0, and index 25 goes to slot 1, the second
        // label of the first row.
        const int perPage = m_def.across * m_def.down;
        QHash<QString, QImage> images;
        // Each distinct image file is loaded once and reused for every label.
        for (const ImageBox &im : m_def.images) images.insert(im.file, loadImage(im.file));
        for (int i = 0; i < data.rows.size(); ++i) {
            if (i % perPage == 0) newPage();
            const int slot = i % perPage;
            // x0 and y0 are the label's top-left corner in millimetres: slot 1 with margins 12,
            // width 70 and no gap gives x0 = 82 and y0 = 12.
            const double x0 = m_def.margins.left() + (slot % m_def.across) * (m_def.labelWidth + m_def.hgap);
            const double y0 = m_def.margins.top() + (slot / m_def.across) * (m_def.labelHeight + m_def.vgap);
            const auto &row = data.rows[i];
            for (const ImageBox &im : m_def.images)
                m_page.image(im.rect.translated(x0, y0), images.value(im.file));
            for (const TextBox &b : m_def.boxes) {
                // Boxes are shifted onto the label in a copy, so the definition's boxes keep their
                // label-relative rectangles for the next label.
                TextBox placed = b;
                placed.rect.translate(x0, y0);
                placed.detail = true;   // everything on a label is detail
                drawBox(placed, [&](const QString &name) -> std::optional<QVariant> {
                    const int k = data.index(name);
                    if (k < 0) return std::nullopt;
                    return row[k];
                });
            }
        }
    }

private:
    void newPage()
    {
        // A painter begun on the device already has its first page, so only later pages ask the
        // device for a new one.
        if (m_pages > 0) m_dev.newPage();
        ++m_pages;
    }

    QImage loadImage(const QString &file) const
    {
        // The label bitmap may be written with any letter case of its name.
        QDir dir(m_shopFolder);
        // An exact-case match comes first; only when none is found are the folder's files scanned
        // for a name equal ignoring case. With no match at all the original path is kept, and the
        // image loads as null.
        const QStringList found = dir.entryList(QStringList{file}, QDir::Files | QDir::CaseSensitive);
        QString path = dir.filePath(file);
        if (found.isEmpty()) {
            for (const QString &name : dir.entryList(QDir::Files))
                if (name.compare(file, Qt::CaseInsensitive) == 0) { path = dir.filePath(name); break; }
        }
        return QImage(path);
    }

    void layoutColumns(const QList<ColumnDef> &cols, double left, double right)
    {
        double total = 0;
        for (const ColumnDef &c : cols) total += c.width;
        // Columns wider in total than the space between margins are shrunk in proportion; narrower
        // ones keep their widths. Example: widths 40, 60 and 100 in 186 mm scale by 0.93 to 37.2,
        // 55.8 and 93, starting at 12, 49.2 and 105.
        const double scale = total > right - left ? (right - left) / total : 1.0;
        m_x.clear();
        m_cw.clear();
        double x = left;
        for (const ColumnDef &c : cols) {
            m_x << x;
            m_cw << c.width * scale;
            x += c.width * scale;
        }
    }
    // A cell is inset 1 mm on each side of its column so neighbouring texts do not touch.
    QRectF cell(int c, double y) const { return QRectF(m_x[c] + 1, y, m_cw[c] - 2, m_rowH); }

    double listPage(const Shop &shop)
    {
        // Starts a list page: shop header on the left, title and date on the right, column
        // captions, then the footer. It returns the y where rows begin, and needs the column
        // positions already laid out.
        newPage();
        const double left = m_def.margins.left(), right = m_w - m_def.margins.right();
        double y = m_def.margins.top();
        double shopBottom = y;
        if (m_def.shopHeader) {
            const QFont name = makeFont(m_def.fontFamily, m_def.fontSize + 3, true);
            const double nh = m_page.lineHeight(name);
            const double sh = m_page.lineHeight(m_small);
            m_page.textTop(QRectF(left, y, (right - left) * 0.55, nh * 2.2), shop.nome.trimmed(), name, Qt::AlignLeft);
            // A shop name with a line break takes two name lines before the address lines.
            double yy = y + nh * (shop.nome.trimmed().contains(QLatin1Char('\n')) ? 2.1 : 1.1);
            QStringList lines;
            if (!shop.indirizzo.trimmed().isEmpty()) lines << shop.indirizzo.trimmed();
            if (!shop.citta.trimmed().isEmpty()) lines << shop.citta.trimmed();
            if (!shop.telfax.trimmed().isEmpty()) lines << QStringLiteral("Tel./Fax ") + shop.telfax.trimmed();
            if (!shop.codFisc.trimmed().isEmpty()) lines << QStringLiteral("NIF ") + shop.codFisc.trimmed();
            for (const QString &l : lines) {
                m_page.text(QRectF(left, yy, (right - left) * 0.55, sh), l, m_small, Qt::AlignLeft);
                yy += sh;
            }
            shopBottom = yy;
        }
        const QFont titleFont = makeFont(m_def.fontFamily, m_def.fontSize + 6, true);
        const double th = m_page.lineHeight(titleFont);
        m_page.text(QRectF(left + (right - left) * 0.4, y, (right - left) * 0.6, th), m_def.title, titleFont, Qt::AlignRight);
        const double sh = m_page.lineHeight(m_small);
        m_page.text(QRectF(left + (right - left) * 0.4, y + th + 0.5, (right - left) * 0.6, sh),
                    QStringLiteral("Fecha: ") + Regional::formatDate(m_today), m_small, Qt::AlignRight);
        // Captions start 3 mm below whichever is lower, the shop lines or the title and date.
        y = std::max(shopBottom, y + th + sh + 1) + 3;
        m_page.line(left, y, right, y, 0.4);
        y += 2;
        // Column captions.
        const double ch = m_page.lineHeight(m_caption) * 1.6;
        m_page.fill(QRectF(left, y, right - left, ch), QColor(225, 225, 225));
        for (int c = 0; c < m_def.columns.size(); ++c)
            m_page.text(QRectF(m_x[c] + 1, y, m_cw[c] - 2, ch), m_def.columns[c].caption, m_caption, m_def.columns[c].align);
        y += ch;
        m_page.line(left, y, right, y, 0.25);
        // The footer is drawn on each page, carrying the running page number.
        footer();
        return y + 0.8;
    }

    void footer()
    {
        const double left = m_def.margins.left(), right = m_w - m_def.margins.right();
        const double y = m_h - m_def.margins.bottom() - 5;
        m_page.line(left, y, right, y, 0.15, QColor(120, 120, 120));
        m_page.text(QRectF(left, y + 0.5, (right - left) / 2, 4.5), m_def.title, m_small, Qt::AlignLeft);
        m_page.text(QRectF(left + (right - left) / 2, y + 0.5, (right - left) / 2, 4.5),
                    QStringLiteral("Página %1").arg(m_pages), m_small, Qt::AlignRight);
    }

    void drawBox(const TextBox &b, const std::function<std::optional<QVariant>(const QString &)> &value)
    {
        // Detail boxes use the detail font unchanged unless they give a size; only then do their
        // size and bold apply. Other boxes take the report font with their own size and bold.
        QFont f = b.detail ? m_detail : m_font;
        if (!b.detail || b.size > 0) {
            if (b.size > 0) f.setPointSizeF(b.size);
            if (b.bold) f.setBold(true);
        }
        QRectF inner = b.rect;
        if (b.shaded) m_page.fill(b.rect, QColor(235, 235, 235));
        if (b.frame) {
            m_page.frame(b.rect);
            // A framed box insets its text 1.5 mm from the sides and 1 mm from top and bottom.
            inner = b.rect.adjusted(1.5, 1, -1.5, -1);
        }
        if (!b.caption.isEmpty()) {
            const double ch = m_page.lineHeight(m_small);
            QFont cap = m_small;
            cap.setBold(true);
            m_page.text(QRectF(inner.x(), inner.y(), inner.width(), ch), b.caption, cap, b.align);
            // The caption's height plus 0.5 mm is taken off the top of the text area.
            inner.setTop(inner.top() + ch + 0.5);
        }
        // Blank lines left by empty values are dropped, so an address block closes up.
        QStringList lines = substitute(b.text, value).split(QLatin1Char('\n'));
        lines.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
        QString s = lines.join(QLatin1Char('\n'));
        // Carriage returns from CRLF texts are removed so they do not show in the drawn text.
        s.remove(QLatin1Char('\r'));
        m_page.textTop(inner, s, f, b.align);
    }

    void document(const Rows &headers, const QVector<QVariant> &header, const Rows &lines)
    {
        // [page] on a document box gives the page number within the current document; any other
        // name reads the document's header row.
        auto headerValue = [&](const QString &name) -> std::optional<QVariant> {
            if (name == QLatin1String("page")) return QVariant(m_docPage);
            const int i = headers.index(name);
            if (i < 0) return std::nullopt;
            return header[i];
        };
        const double left = m_def.margins.left(), right = m_w - m_def.margins.right();
        layoutColumns(m_def.columns, left, right);
        m_rowH = m_page.lineHeight(m_detail) * 1.35;
        QVector<int> idx;
        for (const ColumnDef &c : m_def.columns) idx << lines.index(c.field);
        const double capH = m_page.lineHeight(m_caption) * 1.6;
        const double top = m_def.tableTop, bottom = m_def.tableBottom;
        QHash<QString, QImage> images;
        for (const ImageBox &im : m_def.images) images.insert(im.file, loadImage(im.file));

        // Page numbering restarts for each document.
        m_docPage = 0;
        // Each page of a document redraws every image and box (so [page] shows its number). When
        // there are columns it then draws the table's caption band, frame and column rules between
        // tableTop and tableBottom, and returns the y of the first line.
        auto startPage = [&]() {
            newPage();
            ++m_docPage;
            for (const ImageBox &im : m_def.images) m_page.image(im.rect, images.value(im.file));
            for (const TextBox &b : m_def.boxes) drawBox(b, headerValue);
            if (m_def.columns.isEmpty()) return top;
            m_page.fill(QRectF(left, top, right - left, capH), QColor(225, 225, 225));
            for (int c = 0; c < m_def.columns.size(); ++c)
                m_page.text(QRectF(m_x[c] + 1, top, m_cw[c] - 2, capH), m_def.columns[c].caption, m_caption, m_def.columns[c].align);
            m_page.frame(QRectF(left, top, right - left, bottom - top));
            m_page.line(left, top + capH, right, top + capH, 0.25);
            for (int c = 1; c < m_def.columns.size(); ++c)
                m_page.line(m_x[c], top, m_x[c], bottom, 0.15);
            return top + capH + 0.8;
        };

        double y = startPage();
        for (const auto &row : lines.rows) {
            // A line that would end within 1 mm of the table bottom moves to a new page, with a
            // continuation note drawn just below the table.
            if (y + m_rowH > bottom - 1) {
                m_page.text(QRectF(left, bottom + 1, right - left, m_rowH), QStringLiteral("Sigue en la página siguiente..."),
                            m_small, Qt::AlignRight);
                y = startPage();
            }
            for (int c = 0; c < m_def.columns.size(); ++c) {
                if (idx[c] < 0) continue;
                m_page.text(cell(c, y), display(row[idx[c]], m_def.columns[c].mask), m_detail, m_def.columns[c].align);
            }
            y += m_rowH;
        }
        // The VAT block follows the table of the document's last page; it is drawn only when a
        // rate field is named.
        if (!m_def.vatRateField.isEmpty()) vatSummary(lines, left, right);
    }

    void vatSummary(const Rows &lines, double left, double right)
    {
        // A rate or amount field missing from the lines leaves byRate empty, and the block prints
        // with no rate rows and a zero total.
        const int ri = lines.index(m_def.vatRateField), ai = lines.index(m_def.vatAmountField);
        const int gi = m_def.vatGrossField.isEmpty() ? -1 : lines.index(m_def.vatGrossField);
        struct Sums { double net = 0, gross = 0; };
        QMap<double, Sums> byRate;   // ascending rate
        if (ri >= 0 && ai >= 0)
            for (const auto &row : lines.rows) {
                // Lines are summed per rate, keeping net and VAT-included amounts apart; a line
                // counts as VAT-included when the gross field exists and is non-zero there.
                Sums &s = byRate[Regional::toNumber(row[ri])];
                (gi >= 0 && Regional::toNumber(row[gi]) != 0 ? s.gross : s.net) += Regional::toNumber(row[ai]);
            }
        // VAT per rate is rounded like the amounts (the mask's decimals).
        const int dot = m_def.vatMask.indexOf(QLatin1Char('.'));
        // Decimals are the characters after the mask's dot: "###,##0.00" gives 2, and a mask
        // without a dot gives 0.
        const int decimals = dot < 0 ? 0 : int(m_def.vatMask.size() - dot - 1);
        auto round = [decimals](double v) { return Regional::roundHalfAway(v, decimals); };
        // Net amounts get their VAT added. Amounts with VAT included keep their sum: the VAT is
        // split out of it and any rounding difference stays in the base, so the invoice totals
        // what the customer paid.
        QMap<double, std::pair<double, double>> base;   // rate -> (base, VAT)
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
            const double rate = it.key();
            // Example: a net 100.00 at rate 21 gives VAT 21.00; a gross 121.00 at 21 takes as VAT
            // 121.00 less what Scorporo_iva returns, and its base keeps the rest.
            const double netBase = round(it.value().net);
            const double netVat = round(netBase * rate / 100.0);
            const double gross = round(it.value().gross);
            const double grossVat = round(gross - Scorporo_iva(gross, rate));
            // Per rate the two kinds combine: the base is the net base plus the gross amount less
            // its VAT, and the VAT is the sum of both VATs.
            base[rate] = {round(netBase + gross - grossVat), round(netVat + grossVat)};
        }

        const double y0 = m_def.vatTop;
        const double rowH = m_page.lineHeight(m_font) * 1.4;
        const double capH = m_page.lineHeight(m_caption) * 1.6;
        const double width = (right - left) * 0.62;
        // The summary takes 62% of the width in four equal columns: base, rate, VAT and amount.
        const double cw = width / 4;
        const QStringList caps{QStringLiteral("Base imponible"), QStringLiteral("% IVA"), QStringLiteral("Cuota IVA"),
                               QStringLiteral("Importe")};
        m_page.fill(QRectF(left, y0, width, capH), QColor(225, 225, 225));
        for (int c = 0; c < 4; ++c)
            m_page.text(QRectF(left + c * cw + 1, y0, cw - 2, capH), caps[c], m_caption, Qt::AlignRight);
        double y = y0 + capH + 0.5;
        double totalBase = 0, totalVat = 0;
        for (auto it = base.cbegin(); it != base.cend(); ++it) {
            const double b = it.value().first;
            const double v = it.value().second;
            totalBase += b;
            totalVat += v;
            // The rate is shown with mask ##0.## so whole rates print without decimals.
            const QStringList cells{display(b, m_def.vatMask), display(it.key(), QStringLiteral("##0.##")),
                                    display(v, m_def.vatMask), display(b + v, m_def.vatMask)};
            for (int c = 0; c < 4; ++c)
                m_page.text(QRectF(left + c * cw + 1, y, cw - 2, rowH), cells[c], m_font, Qt::AlignRight);
            y += rowH;
        }
        // The frame is at least the caption and two rows tall, so a single rate or none still gets
        // a full box.
        const double boxH = std::max(y + 1 - y0, capH + rowH * 2);
        m_page.frame(QRectF(left, y0, width, boxH));
        // The note that prices include VAT appears below the box only when some rate had
        // VAT-included amounts.
        const bool anyGross = std::any_of(byRate.cbegin(), byRate.cend(), [](const Sums &s) { return s.gross != 0; });
        if (anyGross)
            m_page.text(QRectF(left, y0 + boxH + 0.5, width, capH), QStringLiteral("Precios con IVA incluido"), m_caption,
                        Qt::AlignLeft);
        // The total, framed on the right.
        const double tx = left + width + 4;
        const QRectF tot(tx, y0, right - tx, boxH);
        m_page.fill(tot, QColor(235, 235, 235));
        m_page.frame(tot, 0.4);
        const QString cur = m_def.currency.isEmpty() ? QString() : QStringLiteral(" (") + m_def.currency + QLatin1Char(')');
        m_page.text(QRectF(tx + 2, y0 + 1, tot.width() - 4, capH), QStringLiteral("TOTAL FACTURA") + cur, m_bold, Qt::AlignLeft);
        const QFont big = makeFont(m_def.fontFamily, m_def.fontSize + 5, true);
        m_page.text(QRectF(tx + 2, y0 + capH + 1, tot.width() - 4, boxH - capH - 2),
                    display(totalBase + totalVat, m_def.vatMask), big, Qt::AlignRight);
    }

    const ReportDef &m_def;
    QPagedPaintDevice &m_dev;
    Page m_page;
    QString m_shopFolder;
    QDate m_today;
    // Page width and height in millimetres, set from the definition by the constructor.
    double m_w = 210, m_h = 297;
    QFont m_font, m_detail, m_bold, m_small, m_caption;
    // Left edge and width of each column in millimetres, filled by layoutColumns and read by cell
    // and the caption drawing.
    QVector<double> m_x, m_cw;
    // Row height in millimetres, set by list and document before any row is drawn.
    double m_rowH = 5;
    int m_pages = 0;
    // Page number within the current document, read by [page].
    int m_docPage = 0;
};

} // namespace

ReportPrinting::ReportPrinting(Context &ctx) : m_ctx(ctx) {}

QString ReportPrinting::pdfPathFor(const QString &reportFile) const
{
    // Builds stampe/<report name>-yyyyMMdd-HHmmss.pdf in the shop folder, creating the folder,
    // with the context clock when one is set and the system clock otherwise. Example: ventas.rpt
    // gives ventas-<date>-<time>.pdf.
    const QDate d = m_ctx.clock ? m_ctx.clock->today() : QDate::currentDate();
    const QTime t = m_ctx.clock ? m_ctx.clock->now() : QTime::currentTime();
    QDir dir(m_ctx.shopFolder);
    dir.mkpath(QStringLiteral("stampe"));
    dir.cd(QStringLiteral("stampe"));
    const QString base = QFileInfo(reportFile).completeBaseName() + QLatin1Char('-') + d.toString(QStringLiteral("yyyyMMdd"))
                         + QLatin1Char('-') + t.toString(QStringLiteral("HHmmss"));
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    // Two prints within the same second keep both documents.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QStringLiteral("-%1.pdf").arg(n));
    return path;
}

bool ReportPrinting::run(const PrintJob &job)
{
    // Each run starts with empty error, file and page count; fail stores the reason and returns
    // false.
    m_lastError.clear();
    m_lastFile.clear();
    m_lastPages = 0;
    auto fail = [this](const QString &why) { m_lastError = why; return false; };

    // Only destination 1 is handled; any other fails without output.
    if (job.destination != 1) return fail(QStringLiteral("unknown destination"));
    if (!m_ctx.Base_dati) return fail(QStringLiteral("no database"));
    QString error;
    ReportFileError fileError;
    const auto def = loadReport(job.reportFile, &fileError);
    if (!def) {
        // A file that is missing prints nothing, as every call site expects. One that is there
        // but wrong (edited by hand, say) is named to the user with its line, or nothing at all
        // would tell why the printout never came.
        if (fileError.kind == ReportFileError::Malformed && m_ctx.messages) {
            const QString where = fileError.line > 0
                ? QStringLiteral("El informe %1 tiene un error en la linea %2: %3.").arg(job.reportFile, QString::number(fileError.line), fileError.what)
                : QStringLiteral("El informe %1 no se puede usar: %2.").arg(job.reportFile, fileError.what);
            m_ctx.messages->inform(where + QStringLiteral("\nNo se ha impreso nada."));
        }
        return fail(fileError.line > 0 ? QStringLiteral("line %1: %2").arg(fileError.line).arg(fileError.what) : fileError.what);
    }
    Database &db = *m_ctx.Base_dati;

    try {
        // Formula fields must be real columns of our tables.
        QHash<QString, QSet<QString>> columns;
        const QStringList tables = schema::tableNames();
        auto exists = [&](const QString &table, const QString &column) {
            // A table outside the schema's table names is never queried, and its columns count as
            // absent.
            if (!tables.contains(table)) return false;
            if (!columns.contains(table)) {
                QSet<QString> names;
                QSqlQuery q = db.isPostgres()
                    ? db.run(QStringLiteral("SELECT NULL, column_name FROM information_schema.columns "
                                            "WHERE table_schema = current_schema() AND table_name = ?"), {table})
                    : db.run(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
                while (q.next()) names.insert(q.value(1).toString().toLower());
                columns.insert(table, names);
            }
            return columns.value(table).contains(column);
        };
        // translateFormula turns the job's selection formula into SQL with bound values, checking
        // each field it names with exists.
        const auto cond = translateFormula(job.selectionFormula, exists, &error);
        if (!cond) return fail(QStringLiteral("formula: ") + error);

        QString sql;
        QVariantList values;
        // Every {selection} in the query receives the condition's SQL, and its values are appended
        // once per occurrence so they match the ? marks. Example: a query with two {selection} and
        // a condition with one value binds that value twice.
        const QStringList parts = def->query.split(QStringLiteral("{selection}"));
        for (int i = 0; i < parts.size(); ++i) {
            sql += parts[i];
            if (i + 1 < parts.size()) { sql += cond->sql; values += cond->values; }
        }
        const Rows data = fetch(db, sql, values);
        // Documents and labels with no rows fail before any output is opened; an empty list still
        // prints its notice.
        if (def->layout == ReportDef::Document && data.rows.isEmpty())
            return fail(QStringLiteral("no document selected"));
        if (def->layout == ReportDef::Labels && data.rows.isEmpty())
            return fail(QStringLiteral("no labels"));

        Shop shop;
        {
            // The shop is row 1 of generale; without that row the header lines stay empty.
            QSqlQuery q = db.run(QStringLiteral("SELECT nome, indirizzo, citta, telfax, cod_fisc FROM generale WHERE cod_gen = 1"));
            if (q.next())
                shop = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                        q.value(4).toString()};
        }

        // Lines of each document, checked before anything is printed.
        QVector<Rows> lines;
        // Every document's lines are fetched before any page is drawn, so an unknown parameter or
        // a database error fails the run with no partial output.
        if (def->layout == ReportDef::Document && !def->linesQuery.isEmpty()) {
            for (const auto &header : data.rows) {
                QString lsql;
                QVariantList lvalues;
                const bool ok = bindNamed(def->linesQuery, [&](const QString &name) -> std::optional<QVariant> {
                    const int i = data.index(name);
                    if (i < 0) return std::nullopt;
                    return header[i];
                }, lsql, lvalues, error);
                if (!ok) return fail(error);
                lines << fetch(db, lsql, lvalues);
            }
        }

        // The output.
        const QPageLayout pageLayout(QPageSize(def->pageSize), def->orientation, QMarginsF(0, 0, 0, 0));
        std::unique_ptr<QPagedPaintDevice> device;
        // A forced PDF path wins. Otherwise the default printer is used, unless PDF is preferred
        // or there is no printer; then a PDF named by pdfPathFor is written.
        QString pdfPath = m_forcedPdf;
        QString printerName;
        if (pdfPath.isEmpty()) {
            const QPrinterInfo printer = m_preferPdf ? QPrinterInfo() : QPrinterInfo::defaultPrinter();
            if (!printer.isNull()) {
                auto p = std::make_unique<QPrinter>(printer, QPrinter::HighResolution);
                p->setFullPage(true);
                p->setPageLayout(pageLayout);
                p->setDocName(def->title);
                printerName = printer.printerName();
                device = std::move(p);
            } else {
                pdfPath = pdfPathFor(job.reportFile);
            }
        }
        if (!device) {
            // The PDF's folder is created first, since a forced path may point to one that does
            // not exist.
            QDir().mkpath(QFileInfo(pdfPath).absolutePath());
            auto w = std::make_unique<QPdfWriter>(pdfPath);
            // At 300 dpi one millimetre is about 11.81 device pixels.
            w->setResolution(300);
            w->setPageLayout(pageLayout);
            w->setTitle(def->title);
            w->setCreator(QStringLiteral("Mercalo"));
            device = std::move(w);
        }

        QPainter painter;
        // When the painter cannot begin on the device, nothing is drawn and the run fails.
        if (!painter.begin(device.get())) return fail(QStringLiteral("cannot open the output"));
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QDate today = m_ctx.clock ? m_ctx.clock->today() : QDate::currentDate();
        Renderer r(*def, *device, painter, m_ctx.shopFolder, today, detailFontFrom(job.detailFont));
        switch (def->layout) {
        case ReportDef::List:
            r.list(data, shop);
            break;
        case ReportDef::Document: {
            int n = 0;
            // The line sets are consumed in the order of the header rows with n as the index; with
            // no lines query the vector is empty, and value() gives empty Rows.
            r.documents(data, [&](const QVector<QVariant> &) { return lines.value(n++); });
            break;
        }
        case ReportDef::Labels:
            r.labels(data);
            break;
        }
        painter.end();
        // m_lastFile stays empty when a printer was used, and m_lastPrinter names it.
        m_lastFile = pdfPath;
        m_lastPrinter = printerName;
        m_lastPages = r.pages();
        return true;
    } catch (const DbError &e) {
        return fail(e.text());
    }
}

} // namespace mercalo::reports
