#pragma once
// A throw-away shop: a temporary folder with a fresh solvara.mdb and a context whose clock,
// messages, printing and outside programs are the recording test ones.
#include "support/RecordingServices.h"

#include <QTemporaryDir>
#include <memory>

namespace mercalo::test {

class TestShop {
public:
    explicit TestShop(QDate today = QDate(2026, 12, 13));
    ~TestShop();

    Context ctx;
    FixedClock clock;
    RecordingMessages messages;
    RecordingPrinting printing;
    RecordingOutside outside;
    RecordingWindows windows;

    Database &db() { return *ctx.Base_dati; }
    QString folder() const { return m_dir.path(); }
    QString dbPath() const;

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
};

} // namespace mercalo::test
