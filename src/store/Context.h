#pragma once
// The program context: what the whole program shares, built once in main() and passed by
// reference to every window and service. No other global state.
#include "store/Database.h"
#include "store/Recordset.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTime>
#include <memory>

namespace mercalo {

// Today's date and the time. Every "today" of the program comes from here; tests set it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDate today() const = 0;
    virtual QTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDate today() const override { return QDate::currentDate(); }
    QTime now() const override { return QTime::currentTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDate d = QDate(2026, 12, 13), QTime t = QTime(10, 0)) : m_date(d), m_time(t) {}
    QDate today() const override { return m_date; }
    QTime now() const override { return m_time; }
    void set(QDate d, QTime t = QTime(10, 0)) { m_date = d; m_time = t; }
private:
    QDate m_date;
    QTime m_time;
};

// Every message box and Yes/No question goes through here.
class Messages {
public:
    enum Buttons { Ok, YesNo };
    enum Answer { AnswerOk, AnswerYes, AnswerNo };
    virtual ~Messages() = default;
    // An empty title means the program's name.
    virtual Answer show(const QString &text, Buttons buttons = Ok, const QString &title = QString()) = 0;
    bool ask(const QString &text, const QString &title = QString()) { return show(text, YesNo, title) == AnswerYes; }
    void inform(const QString &text, const QString &title = QString()) { show(text, Ok, title); }
};

// One print of a report file: the four-step call (destination, file, formula, run).
struct PrintJob {
    int destination = 1;          // 1 = the printer
    QString reportFile;           // full path
    QString selectionFormula;
    QString detailFont;           // "DETAIL;font;size;italic;bold;N;N" or empty
};

class Printing {
public:
    virtual ~Printing() = default;
    // Errors are the caller's to ignore: a missing file or an unreadable formula prints
    // nothing. Returns false when nothing was printed.
    virtual bool run(const PrintJob &job) = 0;
};

// Calculator, text editor, web page: found on the system.
class OutsidePrograms {
public:
    virtual ~OutsidePrograms() = default;
    virtual bool startCalculator() = 0;
    virtual bool startTextEditor(const QString &file = QString()) = 0;
    virtual bool openUrl(const QString &url) = 0;
};

// Opens and finds the child windows of the main window by their names ("frmarticoli",
// "fr_barcode", "frmclienti", ...). Each child window exists at most once: opening it again
// brings it forward. Returned as QObject so logic code stays free of widgets.
class Windows {
public:
    virtual ~Windows() = default;
    virtual QObject *open(const QString &name) = 0;    // nullptr when there is no such window
    virtual QObject *find(const QString &name) const = 0; // the open window or nullptr
    virtual void showModal(const QString &name) = 0;   // the setup window "frmsetup"
};

struct Context {
    QString shopFolder;                       // the program folder: database, reports, texts, pictures
    // The shop's database on a PostgreSQL server (postgresql://...), given at the start; empty:
    // the folder's solvara.mdb. May hold a password: never shown (Database::displayLocation).
    QString databaseAddress;
    std::unique_ptr<Database> Base_dati;
    std::unique_ptr<Recordset> Elenco_aliquote;

    // Start-up state.
    int Porta_cassa_a = 0;
    int Porta_cassa_b = 0;
    bool Cassa_rk40 = true;
    double Prossimo_ticket_a = 1;
    double Prossimo_ticket_b = 1;
    int Sottoscorta_default = 0;
    bool Usa_euro = false;
    bool Euro_in_cassa = false;
    double Cambio_euro = 0;
    QString Data_euro_testo;
    QString Messaggio_guida;
    int Cliente_nuovo = -1;
    QString Barcode_etichetta;

    // Hand-over select statements for the article, customer and supplier windows.
    QString Sql_articoli;
    QString Sql_clienti;
    QString Sql_fornitori;

    // Where the register link keeps sales the database refused until it takes them (empty: in
    // memory only).
    QString pendingJournal;

    // COM1-COM4 mapped to device paths.
    QMap<int, QString> comDevices;
    // The devices the command line gave for this run (--comN): in comDevices too, and left out
    // of what the setup window remembers.
    QMap<int, QString> comOverrides;

    // Services (owned elsewhere: main() or the test).
    Clock *clock = nullptr;
    Messages *messages = nullptr;
    Printing *printing = nullptr;
    OutsidePrograms *outside = nullptr;
    Windows *windows = nullptr;

    Database &db() { return *Base_dati; }
    QDate today() const { return clock->today(); }
    QString path(const QString &fileName) const { return shopFolder + QLatin1Char('/') + fileName; }
    // What Base_dati opens: the server address, else the folder's solvara.mdb.
    QString databaseLocation() const { return databaseAddress.isEmpty() ? path(QStringLiteral("solvara.mdb")) : databaseAddress; }

    // Opens the VAT snapshot Elenco_aliquote anew: at start-up, and whenever a rate is added
    // or changed, so the register link and the stock loads record the rate in force. Throws
    // DbError (the old snapshot then stays).
    void renewVatSnapshot();

    static QMap<int, QString> defaultComDevices();
};

} // namespace mercalo
