#pragma once
// The posting of a sales document ("&Ok" of the entry window): every check first, then all
// writes of the document in one transaction, then the confirmation and the print.
//
// Nothing is written before all checks have passed, and the writes (lines, document row, stock,
// invoiced mark) commit together or not at all. No message box or other event loop runs while
// the transaction is open: the register link's timer ticks write sale lines on the same
// connection and must never be rolled back with a refused document.
#include "documents/ArticleSnapshot.h"
#include "store/Context.h"

#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace mercalo::documents {

enum class DocumentKind {
    TicketInvoice,   // Option4: from a register ticket
    DdtInvoice,      // Option3: from a delivery note
    DeliveryNote,    // Option2: typed lines
    DirectInvoice,   // Option1: typed lines, goods travel with the invoice
};

// One line of the entry window's list: its text and the article code carried as item data.
struct EnteredLine {
    QString text;
    int articleCode = 0;
};

// What the entry window holds when "&Ok" is pressed.
struct DocumentForm {
    DocumentKind kind = DocumentKind::TicketInvoice;
    QString number;          // Text4: the proposed document number
    QString date;            // Text5: dd/mm/yyyy
    QString customerName;    // Text6
    QString customerCode;    // Text7
    QString sourceNumber;    // Text9: ticket or delivery-note number
    QString registerLetter;  // Text10
    QStringList transport;   // Text8(0) .. Text8(10)
    QString transportBy;     // Combo1
    QVector<EnteredLine> lines;
};

// The field a refused posting sends the focus to.
enum class FormField { None, Text5, Text6, Text9, Text8_6 };

struct PostingResult {
    bool posted = false;
    QString message;                 // the refusal shown (empty when posted)
    FormField focus = FormField::None;
};

class DocumentPosting {
public:
    // `articles` is the entry window's snapshot of magazzino: the lines' articles are read from it.
    DocumentPosting(Context &ctx, ArticleSnapshot &articles);

    // Posts the form, or refuses it with one message and writes nothing. The form's number
    // becomes the one the document got (another PC may have taken the proposed one). The form's customer
    // code takes a customer handed over by the customer window; a delivery note not by carrier
    // gets one blank as carrier. After a posting Cliente_nuovo is -1.
    PostingResult post(DocumentForm &form);

    // The register-F number the last posted delivery note or direct invoice got.
    int lineGroup() const { return m_lineGroup; }

    static QString invoiceReport(bool euro) { return euro ? QStringLiteral("fatture.rpt") : QStringLiteral("fatture_d.rpt"); }

private:
    struct Party {
        QString nome, indirizzo, citta, codFisc;
        QVariant sconto;
    };
    struct PreparedLine {
        double codArt = 0;
        QString descrizione;
        double quantity = 0;
        double iva = 0;
        double sconto = 0;
        double prezzo = 0;
        double prezzoE = 0;
    };

    PostingResult postChecked(DocumentForm &form);
    PostingResult postTicketInvoice(DocumentForm &form, const Party &customer, const Party &shop);
    PostingResult postDdtInvoice(DocumentForm &form);
    PostingResult postTypedDocument(DocumentForm &form, const Party &customer, const Party &shop);

    // The document's number, taken inside the posting's transaction (after lockForNumbering):
    // the proposed one, or the next free one of the year when another PC took it meanwhile.
    int takeNumber(bool deliveryNote, double proposed);
    // Tells the user the number the document got when it is not the one the window showed.
    void tellNumber(bool deliveryNote, double proposed, int posted);
    // Runs the writes in one transaction; the engine's text when they were refused (all undone).
    std::optional<QString> writeAll(const std::function<void()> &writes);
    PostingResult refusedWrite(const QString &engineText);
    void print(const QString &reportFile, const QString &formula);
    // An invoice print: the key condition and the invoice date.
    void printInvoice(const QString &keyCondition, const QString &dateText);
    PostingResult done();

    Context &m_ctx;
    ArticleSnapshot &m_articles;
    int m_lineGroup = 0;
};

} // namespace mercalo::documents
