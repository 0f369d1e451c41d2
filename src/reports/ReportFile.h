#pragma once
// A report file (*.rpt): our own small text format, described in docs/report-format.md.
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <optional>

namespace mercalo::reports {

struct ColumnDef {
    QString field;
    QString caption;
    double width = 20;                    // mm
    Qt::Alignment align = Qt::AlignLeft;
    QString mask;                         // a display mask, "###,###,###,##0.00"
    bool sum = false;                     // summed in group and report totals
};

// A placed text: "[field]" and "[field|mask]" are replaced by the row's values.
struct TextBox {
    QRectF rect;                          // mm (page for documents, label for labels)
    QString text;
    QString caption;                      // small caption printed above the text inside the frame
    double size = 0;                      // points; 0 = the report font
    bool bold = false;
    bool frame = false;
    bool shaded = false;
    Qt::Alignment align = Qt::AlignLeft;
    bool detail = false;                  // drawn in the detail font
};

struct ImageBox {
    QRectF rect;                          // mm
    QString file;                         // relative to the shop folder
};

struct ReportDef {
    enum Layout { List, Document, Labels };

    QString title;
    Layout layout = List;
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{12, 12, 12, 12};    // mm: left, top, right, bottom
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 9;
    bool shopHeader = true;

    QString query;                        // holds {selection}
    QList<ColumnDef> columns;
    QString groupField;                   // list: one group level
    QString groupCaption;
    bool totals = false;
    QString totalsCaption;

    // Document: one page set per row of the query, its lines from the lines query, whose
    // :name parameters take the values of the document row.
    QString linesQuery;
    QList<TextBox> boxes;
    QList<ImageBox> images;
    double tableTop = 100, tableBottom = 230;  // mm
    QString vatRateField, vatAmountField, vatMask, currency;
    // Optional: a lines column that is non-zero where the line's amount already includes VAT
    // (what a register charged); such amounts have their VAT split out, not added.
    QString vatGrossField;
    double vatTop = 235;

    // Labels.
    int across = 3, down = 8;
    double labelWidth = 70, labelHeight = 37, hgap = 0, vgap = 0;
};

// Why a report file gives no report: it cannot be opened, or what it says is wrong, at a line
// (counted from 1) or in the file as a whole (line 0). In Spanish: the user is told.
struct ReportFileError {
    enum Kind { CannotOpen, Malformed };
    Kind kind = Malformed;
    int line = 0;
    QString what;
};

// Reads a report file. Nothing (and why) when it cannot be read.
std::optional<ReportDef> parseReport(const QString &text, ReportFileError *error = nullptr);
std::optional<ReportDef> loadReport(const QString &path, ReportFileError *error = nullptr);

} // namespace mercalo::reports
