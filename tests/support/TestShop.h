#pragma once
// A throw-away shop: a temporary folder with a fresh solvara.mdb (or a fresh database on the test
// program's own PostgreSQL server) and a context whose clock, messages, printing and outside
// programs are the recording test ones.
#include "support/RecordingServices.h"

#include <QTemporaryDir>
#include <memory>

namespace mercalo::test {

// The engine the shops of a test are made on: SQLite, unless the test program runs its cases on
// both engines (BothEngines.h) and is in its PostgreSQL round.
enum class Engine { Sqlite, Postgres };
Engine currentEngine();
void setCurrentEngine(Engine engine);

class TestShop {
public:
    // Throws std::runtime_error when the PostgreSQL test server cannot start (the test fails).
    explicit TestShop(QDate today = QDate(2026, 12, 13), Engine engine = currentEngine());
    ~TestShop();

    Context ctx;
    FixedClock clock;
    RecordingMessages messages;
    RecordingPrinting printing;
    RecordingOutside outside;
    RecordingWindows windows;

    Database &db() { return *ctx.Base_dati; }
    QString folder() const { return m_dir.path(); }
    // The database: the folder's solvara.mdb, or the server database's address.
    QString dbPath() const;
    bool isPostgres() const { return m_engine == Engine::Postgres; }

    // Fixture helpers (statements in the program's dialect).
    void exec(const QString &statement) { db().execute(statement); }
    QVariant value(const QString &statement) { return db().firstField(statement); }
    // Opens Elenco_aliquote as start-up does.
    void openRates();
    // Adds an article with the usual columns; returns its code.
    int addArticle(const QString &codbar, const QString &nome, double prezzoIva, double prezzoIvaE,
                   int aliquota = 1, double giacenza = 0);

private:
    QTemporaryDir m_dir;
    Engine m_engine;
    QString m_location;
};

} // namespace mercalo::test
