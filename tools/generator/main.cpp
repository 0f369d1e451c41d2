// Fills a shop folder with a shop-sized database, deterministically from a seed:
// articles, VAT rates, customers, suppliers with their article links, years of sale lines on
// registers A, B and F, stock loads, invoices and delivery notes.
#include "store/Database.h"
#include "store/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

#include <sqlite3.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Thin wrapper over a raw sqlite3 handle that turns every SQLite error into std::runtime_error
// carrying the SQLite message; exec and prepare also append the SQL text. The single catch in main
// reports the error and exits 1. main opens and closes the handle; this struct does not.
struct Db {
    sqlite3 *h = nullptr;
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        // sqlite3_exec allocates the message itself, so it is freed with sqlite3_free before
        // throwing; a null message is reported as "?".
        if (sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string e = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(e + " in: " + sql);
        }
    }
    sqlite3_stmt *prepare(const std::string &sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sqlite3_errmsg(h)) + " in: " + sql);
        return s;
    }
    // Only for statements that return no rows: any result other than SQLITE_DONE, SQLITE_ROW
    // included, throws. The reset lets one prepared statement run again, but the reset keeps old
    // bindings, which is why every loop rebinds every parameter.
    void step(sqlite3_stmt *s)
    {
        if (sqlite3_step(s) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(h));
        sqlite3_reset(s);
    }
};

// One article's prices, kept in memory so sale lines and stock loads reuse them. pv is pvi with
// the rate iva taken out, and pa is 60% of pv. Each E field is derived from the plain one through
// cambio and rounded to cents. aliquota is the code (1-4) of the rate in aliquote.
struct Article {
    std::string nome;
    double pv, pvE, pvi, pviE, pa, paE, iva;
    int aliquota;
};

// Left-pads the body to 12 digits and appends the EAN-13 check digit: digits at even positions
// weigh 1 and odd ones 3. Example with body 840000000001: 8*1 + 4*3 + 1*3 = 23, the check is (10 -
// 3) % 10 = 7, giving 8400000000017.
std::string ean13(long long body12)
{
    std::string s = std::to_string(body12);
    while (s.size() < 12) s = "0" + s;
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (s[i] - '0') * (i % 2 ? 3 : 1);
    // The outer % 10 turns a check of 10 into 0 when the weighted sum already ends in 0.
    return s + char('0' + (10 - sum % 10) % 10);
}

// Dates are stored as yyyy-MM-dd text, so text order equals date order.
std::string iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Rounds to cents as std::round does, with halves away from zero: 3.14159 becomes 314.159, then
// 314, then 3.14.
double round2(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Fills a shop folder with a shop-sized database."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Shop folder (must not hold solvara.mdb yet)."));
    p.addOption({QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("articles"), QStringLiteral("Articles."), QStringLiteral("N"), QStringLiteral("100000")});
    p.addOption({QStringLiteral("customers"), QStringLiteral("Customers."), QStringLiteral("N"), QStringLiteral("2000")});
    p.addOption({QStringLiteral("suppliers"), QStringLiteral("Suppliers."), QStringLiteral("N"), QStringLiteral("500")});
    p.addOption({QStringLiteral("sales"), QStringLiteral("Sale lines."), QStringLiteral("N"), QStringLiteral("5000000")});
    p.addOption({QStringLiteral("loads"), QStringLiteral("Stock loads."), QStringLiteral("N"), QStringLiteral("200000")});
    p.addOption({QStringLiteral("invoices"), QStringLiteral("Invoices."), QStringLiteral("N"), QStringLiteral("3000")});
    p.addOption({QStringLiteral("ddt"), QStringLiteral("Delivery notes."), QStringLiteral("N"), QStringLiteral("1500")});
    p.addOption({QStringLiteral("years"), QStringLiteral("Years of sales up to today."), QStringLiteral("N"), QStringLiteral("5")});
    p.addOption({QStringLiteral("today"), QStringLiteral("Last day of sales (dd/mm/yyyy)."), QStringLiteral("DATE")});
    p.process(app);
    QTextStream out(stdout), err(stderr);
    if (p.positionalArguments().size() != 1) {
        err << "usage: mercalo-generate [options] FOLDER\n";
        return 2;
    }
    const QString folder = p.positionalArguments().first();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("solvara.mdb"));
    // QString::toInt gives 0 for text that is not a number, so a mistyped count silently means
    // zero rows of that kind.
    const int nArticles = p.value(QStringLiteral("articles")).toInt();
    const int nCustomers = p.value(QStringLiteral("customers")).toInt();
    const int nSuppliers = p.value(QStringLiteral("suppliers")).toInt();
    const long long nSales = p.value(QStringLiteral("sales")).toLongLong();
    const int nLoads = p.value(QStringLiteral("loads")).toInt();
    const int nInvoices = p.value(QStringLiteral("invoices")).toInt();
    const int nDdt = p.value(QStringLiteral("ddt")).toInt();
    // --today is read as dd/MM/yyyy; without it the run ends on the current date. Only an explicit
    // --today with the same seed and options repeats a database exactly.
    const QDate today = p.isSet(QStringLiteral("today"))
        ? QDate::fromString(p.value(QStringLiteral("today")), QStringLiteral("dd/MM/yyyy"))
        : QDate::currentDate();
    // first is the day after today minus N years, so the range covers exactly N years and ends on
    // today inclusive. With --years 1, days is 365, or 366 when a leap day falls inside.
    const QDate first = today.addYears(-p.value(QStringLiteral("years")).toInt()).addDays(1);
    const int days = int(first.daysTo(today)) + 1;

    QElapsedTimer timer;
    timer.start();
    try {
        // Creating the file through the store's own code gives it the program's schema, including
        // the indexes and triggers dropped below. A failure here ends the run with exit 1 before
        // any row is written.
        mercalo::Database::create(path);
    } catch (const mercalo::DbError &e) {
        err << "mercalo-generate: " << e.text() << "\n";
        return 1;
    }

    // All randomness comes from this one generator, drawn in a fixed order, so the same seed and
    // options give the same rows. uni is inclusive at both ends; chance(pr) is true with
    // probability pr.
    std::mt19937_64 rng(p.value(QStringLiteral("seed")).toULongLong());
    auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto chance = [&](double pr) { return std::uniform_real_distribution<double>(0, 1)(rng) < pr; };
    // Every E price below is the plain price divided by cambio and then rounded to cents.
    const double cambio = 166.386;

    Db db;
    // The file is opened a second time through raw SQLite for the bulk load. That handle is closed
    // before Database::open reopens the file at the end.
    if (sqlite3_open(path.toUtf8().constData(), &db.h) != SQLITE_OK) {
        err << "mercalo-generate: cannot open " << path << "\n";
        return 1;
    }
    try {
        // Turns off syncing to disk for the load; a crash during the run can leave the file
        // damaged.
        db.exec("PRAGMA synchronous = OFF");
        // Bulk load without indexes and triggers; both come back at the end.
        std::vector<std::string> drop;
        {
            // Only objects with SQL text are dropped: the automatic indexes SQLite makes for
            // UNIQUE and PRIMARY KEY constraints have NULL sql and cannot be dropped. The names
            // are collected and the statement finalized before any DROP runs.
            sqlite3_stmt *s = db.prepare("SELECT type, name FROM sqlite_master WHERE type IN ('index','trigger') AND sql IS NOT NULL");
            while (sqlite3_step(s) == SQLITE_ROW)
                drop.push_back(std::string("DROP ") + (const char *)sqlite3_column_text(s, 0) + " " + (const char *)sqlite3_column_text(s, 1));
            sqlite3_finalize(s);
        }
        for (const auto &d : drop) db.exec(d);
        // Every row goes into this one transaction. A throw before COMMIT leads to the handle
        // being closed with the transaction still open, so none of the rows are kept.
        db.exec("BEGIN");
        // Fills the single generale row with fixed shop details; the same details are written as
        // literals into every invoice and delivery note below.
        db.exec("UPDATE generale SET ser1=0, ser2=0, nome='COMERCIAL EJEMPLO SL', indirizzo='CALLE MAYOR 1', "
                "citta='28001 MADRID', telfax='910 000 000', cod_fisc='B00000000', sottoscrta=5 WHERE cod_gen=1");

        // Codes 1-4 map to these rates in order. Articles draw only codes 1-3, so the rate with
        // code 4 exists in aliquote but no article uses it.
        const double rates[] = {4, 7, 16, 0};
        {
            sqlite3_stmt *s = db.prepare("INSERT INTO aliquote (cod_aliquota, iva) VALUES (?, ?)");
            for (int i = 0; i < 4; ++i) {
                sqlite3_bind_int(s, 1, i + 1);
                sqlite3_bind_double(s, 2, rates[i]);
                db.step(s);
            }
            sqlite3_finalize(s);
        }
        static const char *words[] = {"CAMISA", "PANTALON", "JERSEY", "FALDA", "CALCETIN", "ZAPATO", "BOLSO", "GORRA",
                                      "CHAQUETA", "VESTIDO", "CINTURON", "BUFANDA", "GUANTE", "CORBATA", "PIJAMA", "ABRIGO"};
        static const char *colours[] = {"ROJO", "AZUL", "VERDE", "NEGRO", "BLANCO", "GRIS", "AMARILLO", "MARRON"};
        static const char *sizes[] = {"XS", "S", "M", "L", "XL", "38", "40", "42", "44"};
        static const char *makers[] = {"TEXTIL NORTE", "CONFECCIONES SUR", "MODA ESTE", "HILADOS OESTE", "TEJIDOS CENTRO"};

        std::vector<Article> articles(nArticles);
        {
            sqlite3_stmt *s = db.prepare(
                "INSERT INTO magazzino (cod_art, nome, descrizione, codbar, un_misura, colore, taglia, prezzo_acquisto, "
                "prezzo_acquisto_e, prezzo_vendita, prezzo_vendita_e, prezzo_vendita_iva, prezzo_vendita_iva_e, aliquota, "
                "sconto, offerta, reparto, giacenza, sottoscorta, previsto, integrazione, cod_for) "
                "VALUES (?,?,?,?,'UD',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            // Each article's cod_art is i + 1, so articles[art] and cod_art art + 1 refer to the
            // same row in the sale and load loops.
            for (int i = 0; i < nArticles; ++i) {
                Article &a = articles[i];
                a.aliquota = uni(1, 3);
                a.iva = rates[a.aliquota - 1];
                // Worked prices for a draw of 15 with code 3 (rate 16): pvi is 1500, pv is
                // floor(1500 / 116 * 100) = floor(1293.1) = 1293, and pa is floor(1293 * 0.6) =
                // floor(775.8) = 775. pvi is always a multiple of 100, from 100 to 50000.
                a.pvi = uni(1, 500) * 100.0;
                a.pviE = round2(a.pvi / cambio);
                a.pv = std::floor(a.pvi / (100 + a.iva) * 100);
                // pvE is derived from the rounded pviE rather than from pv, so it agrees with the
                // E price that includes the rate.
                a.pvE = round2(a.pviE / (100 + a.iva) * 100);
                a.pa = std::floor(a.pv * 0.6);
                a.paE = round2(a.pa / cambio);
                // For i = 42 the word is words[42 % 16] = CINTURON and "100042".substr(1) is
                // "00042", giving "CINTURON 00042".
                const std::string nome = std::string(words[i % 16]) + " " + std::to_string(100000 + i).substr(1);
                a.nome = nome;
                // These draws, and those inside the binds, happen in statement order. Moving or
                // adding a draw shifts every later random value, and so every later row for a
                // given seed.
                const bool offer = chance(0.05);
                const double previsto = chance(0.5) ? uni(10, 60) : 0;
                const double giacenza = uni(0, 80);
                int k = 1;
                sqlite3_bind_int(s, k++, i + 1);
                sqlite3_bind_text(s, k++, nome.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, k++, makers[uni(0, 4)], -1, SQLITE_STATIC);
                // Consecutive bodies give each article a distinct barcode with a correct check
                // digit.
                const std::string cb = ean13(840000000000LL + i);
                sqlite3_bind_text(s, k++, cb.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, k++, colours[uni(0, 7)], -1, SQLITE_STATIC);
                sqlite3_bind_text(s, k++, sizes[uni(0, 8)], -1, SQLITE_STATIC);
                sqlite3_bind_double(s, k++, a.pa);
                sqlite3_bind_double(s, k++, a.paE);
                sqlite3_bind_double(s, k++, a.pv);
                sqlite3_bind_double(s, k++, a.pvE);
                sqlite3_bind_double(s, k++, a.pvi);
                sqlite3_bind_double(s, k++, a.pviE);
                sqlite3_bind_int(s, k++, a.aliquota);
                // An offer article gets sconto NULL. Otherwise one article in ten gets 5, 10, 15
                // or 20, and the rest get 0.
                if (offer) sqlite3_bind_null(s, k++);
                else sqlite3_bind_double(s, k++, chance(0.1) ? uni(1, 4) * 5 : 0);
                sqlite3_bind_int(s, k++, offer ? 1 : 0);
                sqlite3_bind_int(s, k++, uni(1, 20));
                sqlite3_bind_double(s, k++, giacenza);
                sqlite3_bind_double(s, k++, uni(0, 10));
                sqlite3_bind_double(s, k++, previsto);
                // When previsto is set, integrazione is previsto minus stock, so it goes negative
                // when stock already exceeds it: 20 - 35 = -15.
                sqlite3_bind_double(s, k++, previsto > 0 ? previsto - giacenza : 0);
                // cod_for is 0 when there are no suppliers; the for_art copy below skips those
                // articles.
                sqlite3_bind_int(s, k++, nSuppliers > 0 ? uni(1, nSuppliers) : 0);
                db.step(s);
            }
            sqlite3_finalize(s);
        }
        {
            // Only the name, tax code and mail vary per customer, all built from the number.
            // Invoices and delivery notes rebuild the same name and code from a drawn number
            // instead of reading this table.
            sqlite3_stmt *c = db.prepare("INSERT INTO clienti (cod_cli, nome, indirizzo, citta, cod_fiscale, telefono, fax, \"e-mail\", sconto) "
                                         "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?)");
            for (int i = 1; i <= nCustomers; ++i) {
                const std::string n = "CLIENTE " + std::to_string(i);
                sqlite3_bind_int(c, 1, i);
                sqlite3_bind_text(c, 2, n.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(c, 3, "CALLE REAL 10", -1, SQLITE_STATIC);
                sqlite3_bind_text(c, 4, "MADRID", -1, SQLITE_STATIC);
                const std::string cf = "X" + std::to_string(1000000 + i);
                sqlite3_bind_text(c, 5, cf.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(c, 6, "600000000", -1, SQLITE_STATIC);
                const std::string mail = "cliente" + std::to_string(i) + "@example.com";
                sqlite3_bind_text(c, 7, mail.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(c, 8, chance(0.2) ? uni(1, 3) * 5 : 0);
                db.step(c);
            }
            sqlite3_finalize(c);
            sqlite3_stmt *f = db.prepare("INSERT INTO fornitori (cod_for, nome, indirizzo, citta, cod_fiscale, telefono) VALUES (?, ?, 'POLIGONO 5', 'VALENCIA', ?, '960000000')");
            for (int i = 1; i <= nSuppliers; ++i) {
                const std::string n = "PROVEEDOR " + std::to_string(i);
                sqlite3_bind_int(f, 1, i);
                sqlite3_bind_text(f, 2, n.c_str(), -1, SQLITE_TRANSIENT);
                const std::string cf = "B" + std::to_string(2000000 + i);
                sqlite3_bind_text(f, 3, cf.c_str(), -1, SQLITE_TRANSIENT);
                db.step(f);
            }
            sqlite3_finalize(f);
            // Links each article to the supplier drawn for it by copying from magazzino once all
            // articles exist. A single step is enough because INSERT ... SELECT returns no rows.
            sqlite3_stmt *l = db.prepare("INSERT INTO for_art (cod_for, cod_art) SELECT cod_for, cod_art FROM magazzino WHERE cod_for > 0");
            db.step(l);
            sqlite3_finalize(l);
        }
        // Sale lines: tickets of one to eight lines, registers A and B, and typed lines F.
        {
            sqlite3_stmt *s = db.prepare(
                "INSERT INTO scontrino (id_sco, cod_sco, data, flag_reg, cod_art, descrizione, quanti, prezzo, prezzo_e, "
                "iva, sconto, ptot, ptot_e, flag_fat) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0)");
            // Lines are spread evenly over the days, and the first extra days get one line more.
            // Example: 10 lines over 3 days gives perDay 3 and extra 1, so the days get 4, 3 and 3
            // lines.
            const long long perDay = nSales / days;
            long long extra = nSales - perDay * days;
            long long id = 0;
            for (int d = 0; d < days; ++d) {
                const std::string date = iso(first.addDays(d));
                long long lines = perDay + (extra > 0 ? 1 : 0);
                if (extra > 0) --extra;
                // Ticket numbers count separately per register and restart every day.
                int ticket[3] = {0, 0, 0};
                while (lines > 0) {
                    // One ticket in ten goes to register F; the rest split evenly between A and B.
                    const int r = chance(0.1) ? 2 : uni(0, 1);
                    // A one-letter string ended by NUL, so bind_text with length -1 reads just the
                    // letter.
                    const char reg[2] = {"ABF"[r], 0};
                    const int no = ++ticket[r];
                    // A ticket has 1 to 8 lines, cut down to what is left of the day's count, so
                    // each day ends on exactly its share.
                    const int n = int(std::min<long long>(lines, uni(1, 8)));
                    for (int j = 0; j < n; ++j) {
                        const int art = uni(0, nArticles - 1);
                        const Article &a = articles[art];
                        const double q = uni(1, 3);
                        int k = 1;
                        // id_sco runs from 1 across all days and registers. cod_sco is the per-day
                        // ticket number that the lines of one ticket share.
                        sqlite3_bind_int64(s, k++, ++id);
                        sqlite3_bind_int(s, k++, no);
                        sqlite3_bind_text(s, k++, date.c_str(), -1, SQLITE_TRANSIENT);
                        sqlite3_bind_text(s, k++, reg, -1, SQLITE_TRANSIENT);
                        sqlite3_bind_int(s, k++, art + 1);
                        // The description is the article name plus a trailing space. ptot is
                        // quantity times the unit price, with discount 0.
                        sqlite3_bind_text(s, k++, (a.nome + " ").c_str(), -1, SQLITE_TRANSIENT);
                        sqlite3_bind_double(s, k++, q);
                        sqlite3_bind_double(s, k++, a.pv);
                        sqlite3_bind_double(s, k++, a.pvE);
                        sqlite3_bind_double(s, k++, a.iva);
                        sqlite3_bind_double(s, k++, 0);
                        sqlite3_bind_double(s, k++, q * a.pv);
                        sqlite3_bind_double(s, k++, q * a.pvE);
                        db.step(s);
                    }
                    lines -= n;
                }
            }
            sqlite3_finalize(s);
        }
        {
            // Stock loads take a random article, 1 to 50 units, on a random day within the range.
            sqlite3_stmt *s = db.prepare("INSERT INTO acquisti (cod_art, quanti, prezzo, prezzo_e, data) VALUES (?,?,?,?,?)");
            for (int i = 0; i < nLoads; ++i) {
                const int art = uni(0, nArticles - 1);
                const Article &a = articles[art];
                const double q = uni(1, 50);
                sqlite3_bind_int(s, 1, art + 1);
                sqlite3_bind_double(s, 2, q);
                // The price is the whole load including the rate: 10 units at pa 775 with rate 16
                // give 10 * 775 * 116 / 100 = 8990.
                sqlite3_bind_double(s, 3, q * a.pa * (100 + a.iva) / 100);
                sqlite3_bind_double(s, 4, round2(q * a.paE * (100 + a.iva) / 100));
                const std::string date = iso(first.addDays(uni(0, days - 1)));
                sqlite3_bind_text(s, 5, date.c_str(), -1, SQLITE_TRANSIENT);
                db.step(s);
            }
            sqlite3_finalize(s);
        }
        {
            // Documents, numbered per year in date order.
            std::vector<QDate> invDates, ddtDates;
            // Dates are drawn first and sorted, so each year's documents are numbered 1, 2, ... in
            // date order.
            for (int i = 0; i < nInvoices; ++i) invDates.push_back(first.addDays(uni(0, days - 1)));
            for (int i = 0; i < nDdt; ++i) ddtDates.push_back(first.addDays(uni(0, days - 1)));
            std::sort(invDates.begin(), invDates.end());
            std::sort(ddtDates.begin(), ddtDates.end());
            sqlite3_stmt *f = db.prepare(
                "INSERT INTO new_fattura (cod_fat, data_fat, cod_sco, cod_sco2, flag_reg, euro, nome_p, indirizzo_p, citta_p, "
                "cod_fisc_p, nome_c, indirizzo_c, citta_c, cod_fisc_c, pagamento, colli, peso, porto, mezzo) "
                "VALUES (?,?,?,?,?,?,'COMERCIAL EJEMPLO SL','CALLE MAYOR 1','28001 MADRID','B00000000',?,'CALLE REAL 10','MADRID',?,"
                "'CONTADO','1','','DEBIDOS','MITTENTE')");
            int no = 0, year = 0;
            for (const QDate &d : invDates) {
                // Numbering restarts at 1 when the year changes; this relies on the sort above.
                if (d.year() != year) { year = d.year(); no = 0; }
                // max(1, ...) keeps the range valid with no customers; the document then names
                // customer 1.
                const int cli = uni(1, std::max(1, nCustomers));
                sqlite3_bind_int(f, 1, ++no);
                const std::string ds = iso(d);
                sqlite3_bind_text(f, 2, ds.c_str(), -1, SQLITE_TRANSIENT);
                // cod_sco and cod_sco2 are drawn on their own and need not match a generated
                // ticket.
                sqlite3_bind_int(f, 3, uni(1, 50));
                sqlite3_bind_int(f, 4, uni(1, 50));
                sqlite3_bind_text(f, 5, chance(0.5) ? "A" : "F", -1, SQLITE_STATIC);
                // euro is 1 for invoices dated 2002 or later and 0 for earlier ones.
                sqlite3_bind_int(f, 6, d.year() >= 2002 ? 1 : 0);
                const std::string n = "CLIENTE " + std::to_string(cli);
                sqlite3_bind_text(f, 7, n.c_str(), -1, SQLITE_TRANSIENT);
                const std::string cf = "X" + std::to_string(1000000 + cli);
                sqlite3_bind_text(f, 8, cf.c_str(), -1, SQLITE_TRANSIENT);
                db.step(f);
            }
            sqlite3_finalize(f);
            sqlite3_stmt *t = db.prepare(
                "INSERT INTO new_ddt (cod_ddt, data_ddt, cod_sco, flag_reg, flag_fat, nome_p, indirizzo_p, citta_p, cod_fisc_p, "
                "nome_c, indirizzo_c, citta_c, cod_fisc_c, mezzo, vettore, luogo_dest, est_beni, n_colli, peso, porto, cau_tra, pagamento) "
                "VALUES (?,?,?,'F',0,'COMERCIAL EJEMPLO SL','CALLE MAYOR 1','28001 MADRID','B00000000',?,'CALLE REAL 10','MADRID',?,"
                "'VETTORE','TRANSPORTES RAPIDOS','IDEM','CAJAS','2','10 KG','PAGADOS','VENTA','CONTADO')");
            // Resetting no and year gives delivery notes their own yearly numbering.
            no = 0; year = 0;
            for (const QDate &d : ddtDates) {
                if (d.year() != year) { year = d.year(); no = 0; }
                const int cli = uni(1, std::max(1, nCustomers));
                sqlite3_bind_int(t, 1, ++no);
                const std::string ds = iso(d);
                sqlite3_bind_text(t, 2, ds.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(t, 3, uni(1, 20));
                const std::string n = "CLIENTE " + std::to_string(cli);
                sqlite3_bind_text(t, 4, n.c_str(), -1, SQLITE_TRANSIENT);
                const std::string cf = "X" + std::to_string(1000000 + cli);
                sqlite3_bind_text(t, 5, cf.c_str(), -1, SQLITE_TRANSIENT);
                db.step(t);
            }
            sqlite3_finalize(t);
        }
        // Indexes and triggers are rebuilt after the commit, from the schema's own CREATE INDEX
        // and CREATE TRIGGER statements; the tables already exist from Database::create.
        db.exec("COMMIT");
        const qint64 loaded = timer.elapsed();
        for (const QString &st : mercalo::schema::createStatements())
            if (st.startsWith(QLatin1String("CREATE INDEX")) || st.startsWith(QLatin1String("CREATE TRIGGER")))
                db.exec(st.toStdString());
        // The raw handle is closed before Database::open reopens the file. Clearing db.h means the
        // catch below closes a null handle.
        sqlite3_close(db.h);
        db.h = nullptr;
        // The running totals of the graphs, built from the rows once, as an existing file gets them.
        auto shop = mercalo::Database::open(path);
        shop->rebuildRunningTotals();
        // ANALYZE refreshes the query planner's statistics for the new row counts. The TRUNCATE
        // checkpoint copies the write-ahead log into the main file and empties the log.
        shop->executeNative(QStringLiteral("ANALYZE"));
        shop->executeNative(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Resetting the pointer closes the database before the summary is printed.
        shop.reset();
        // The time is split into rows (create plus load) and the rest (indexes, running totals,
        // analyze and checkpoint).
        out << "Generated " << path << ": " << nArticles << " articles, " << nCustomers << " customers, " << nSuppliers
            << " suppliers, " << nSales << " sale lines over " << days << " days, " << nLoads << " stock loads, "
            << nInvoices << " invoices, " << nDdt << " delivery notes in " << QString::number(timer.elapsed() / 1000.0, 'f', 1)
            << " s (rows " << QString::number(loaded / 1000.0, 'f', 1) << " s, indexes "
            << QString::number((timer.elapsed() - loaded) / 1000.0, 'f', 1) << " s).\n";
    } catch (const std::exception &e) {
        err << "mercalo-generate: " << e.what() << "\n";
        sqlite3_close(db.h);
        return 1;
    }
    return 0;
}
