#pragma once
// The tables of solvara.mdb, their columns and how each column is kept.
#include <QString>
#include <QStringList>

namespace mercalo::schema {

enum class ColumnKind { Integer, Number, Text, Date, Boolean };

// The kind of a column by its name (names mean the same in every table). Unknown names are Text.
ColumnKind kindOf(const QString &column);

// All statements that create an empty database of ours (tables, indexes, triggers).
QStringList createStatements();
// What brings a file of an older schema version up to this one (added columns with their
// triggers, then the new version number). Empty when the file is current.
QStringList upgradeStatements(int fromVersion);
// The configuration row of a new shop.
QString configurationRowStatement();

// Marks a database file as ours (PRAGMA application_id).
constexpr int applicationId = 0x4D52434C; // "MRCL"
constexpr int schemaVersion = 2;

QStringList tableNames();

} // namespace mercalo::schema
