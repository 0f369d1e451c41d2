#pragma once
// Many rows into one table, one statement prepared once: the price-list import's hundreds of
// thousands of lines. On SQLite the values go straight to the engine (binding through Qt's
// generic layer costs more than the insert itself); on any other engine through Qt SQL.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace mercalo {

class Database;

class BulkInsert {
public:
    // Prepares "INSERT INTO table (columns) VALUES (?, ...)". Throws DbError.
    BulkInsert(Database &db, const QString &table, const QStringList &columns);
    ~BulkInsert();
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    // Inserts one row (values in the order of the columns). Throws DbError with the engine's text.
    void insert(const QVariantList &values);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace mercalo
