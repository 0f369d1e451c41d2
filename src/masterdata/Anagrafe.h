#pragma once
// The rules of the customer and supplier registers without widgets: what each twin edits,
// the leaving rules of its fields, the e-mail check and the supplier's article list print.
#include "store/Context.h"

#include <QList>
#include <QString>

namespace mercalo::masterdata {

enum class Anagrafe { Clienti, Fornitori };

// One bound field of a register window.
struct AnagrafeField {
    int index;          // txtFields(index)
    QString column;
    QString label;
};

// Everything in which the two twins differ.
struct AnagrafeKind {
    Anagrafe which;
    QString windowName;       // "frmclienti"
    QString caption;
    QString table;
    QString codeColumn;
    QString helpLine;
    QString updateCaption;    // the hidden save button
    int codeIndex;            // txtFields index of the code
    int emailIndex;
    int discountIndex;        // -1: none
    // The bound fields in the order of the Enter key (the code first, outside that order).
    QList<AnagrafeField> fields;

    QString defaultSource() const { return QStringLiteral("select * from [") + table + QLatin1Char(']'); }
    // The index whose Enter saves: the discount for customers, the e-mail for suppliers.
    int savingIndex() const { return discountIndex >= 0 ? discountIndex : emailIndex; }
    bool isCustomer() const { return which == Anagrafe::Clienti; }

    static const AnagrafeKind &clienti();
    static const AnagrafeKind &fornitori();
};

// A text longer than 50 characters is cut to its first 50.
QString cutTo50(const QString &text);
// The discount as it is left: "0" when empty or not a number by the shop's rules.
QString discountOnLeave(const QString &text);
// An e-mail passes when it is empty or holds an at sign.
bool emailAccepted(const QString &text);
// The message for an e-mail without at sign: the trimmed text and the register's own words.
QString emailMessage(Anagrafe which, const QString &email);

// What the user is told when another PC took the code a new row showed: "El codigo 12 ya fue
// usado en otro puesto: el cliente se registro con el codigo 13".
QString codeTakenMessage(Anagrafe which, qint64 shown, qint64 stored);

// The print of a supplier's articles: the printer, list_for(_e).rpt of the shop folder and
// the formula on the supplier code shown in the code field. A code text that is not a
// number is left out of the formula (it can only make the formula unreadable).
PrintJob supplierArticlesJob(const Context &ctx, const QString &codeText);

} // namespace mercalo::masterdata
