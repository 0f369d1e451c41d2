#pragma once
// The label sheet: the label text of an article, the work table `barcode` the label report
// reads, and the detail font handed to the report engine.
#include "store/Database.h"

#include <QString>

namespace mercalo::labels {

// Blanks off both ends (spaces only: a line break inside or at the end stays).
QString trimBlanks(const QString &text);

// The label text for a barcode: the article's name, the extra text and its price (euro, or
// pesetas with the euro price on a second line); the extra text alone when no article has
// that barcode. Throws DbError.
QString labelText(Database &db, bool usaEuro, const QString &codbar, const QString &extra);

// Empties table `barcode`. Throws DbError.
void clearLabelTable(Database &db);
// One row per copy, id_bar 1..copies, each with the trimmed label text; copies below 1 write
// no row, a fraction counts its whole part. Throws DbError.
void writeLabelRows(Database &db, const QString &label, double copies);

// "DETAIL;font;size;italic;bold;N;N" with "Y"/"N" flags.
QString detailFont(const QString &font, const QString &size, bool italic, bool bold);

} // namespace mercalo::labels
