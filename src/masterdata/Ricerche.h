#pragma once
// The statements of the search window: the filled boxes of one frame joined into a select
// statement for the article, supplier or customer register.
//
// Typed texts go in quoted (an apostrophe just works) and the wildcards a user types stay
// wildcards; the number boxes go in as numbers in the statement's own syntax (a decimal
// comma becomes a point), never as the typed text.
#include <QString>

namespace mercalo::masterdata {

struct ArticleSearch {
    QString codbar;      // Text0, exact
    QString nome;        // Text1, anywhere in the name
    QString produttore;  // Text2, anywhere in descrizione
    QString prezzo;      // Text3, the net sale price in pesetas
    QString colore;      // Text6, exact
    QString taglia;      // Text9, exact
};

struct SearchStatement {
    enum Problem { None, NoDetail, NotANumber };
    Problem problem = None;
    QString statement;
    bool ok() const { return problem == None; }
};

// A number box passes when it is empty or holds a number by the shop's rules.
bool numberBoxAccepted(const QString &text);

SearchStatement articleStatement(const ArticleSearch &search);
SearchStatement supplierStatement(const QString &code, const QString &name);
SearchStatement customerStatement(const QString &code, const QString &name);

} // namespace mercalo::masterdata
