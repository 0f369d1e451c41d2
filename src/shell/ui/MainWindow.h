#pragma once
// MDIForm1: the main window. It holds the child windows, the menus, the register polling and
// opens every child window by name (the program's Windows service).
#include "link/LinkTrace.h"
#include "link/SerialDevices.h"
#include "shell/RegisterPolling.h"
#include "store/Context.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <functional>

class QMdiArea;
class QMdiSubWindow;

namespace mercalo::shell {

class StatusLine;

class MainWindow : public QMainWindow, public Windows {
    Q_OBJECT
public:
    struct Options {
        QString updatePage;                                     // opened by the setup window
        link::SerialDeviceScan serialDevices;                   // offered by the setup window
        RegisterPolling::LineOpener lineOpener;                 // default: the real serial ports
        std::function<void()> exitNow;                          // "&Salida"; default: leave the event loop
        std::function<void(Context &)> importPriceList;         // "&Lectura Listin"
        std::function<QString()> chooseBackupFolder;            // "Copia de seguridad..."; default: a folder dialog
        QString traceFile;                                      // --trace-link: the trace is on from the start
    };

    MainWindow(Context &ctx, Options options, QWidget *parent = nullptr);
    ~MainWindow() override;

    // The Load: date bar, caption, model, ports and timers, link, palette, euro, safety stock.
    void load();
    bool loaded() const { return m_loaded; }

    // Windows
    QObject *open(const QString &name) override;
    QObject *find(const QString &name) const override;
    void showModal(const QString &name) override;

    QMdiArea *mdiArea() const { return m_mdi; }
    RegisterPolling &polling() { return m_polling; }
    QMdiSubWindow *subWindow(const QString &name) const;
    // A menu entry by its caption ("&Archivio", then "&Busca" ...).
    QAction *menuAction(const QString &menu, const QString &item = QString()) const;

    // A message of the start shown once the Load has opened the ports, so that the registers are
    // served while it is on screen.
    void addStartMessage(const QString &text, const QString &title = QString());

    // "&Salida" and the system's stop signals: the program ends at once.
    void endAtOnce();

    // The status line below the workspace: each register's link, the last printout.
    StatusLine *statusLine() const { return m_statusLine; }
    // Refreshes the registers' fields (done every second once loaded).
    void refreshLinkStatus();
    void showPendingSales(int count);
    // "Impreso en stampe/<file>.pdf" (a click opens it) or "Impreso en <printer>", for a while.
    void showPrintout(const QString &pdfFile, const QString &printerName);
    static constexpr int printoutShownMs = 60000;

    // The trace of the dialogue with the registers ("Registrar dialogo con las cajas").
    void setTraceOn(bool on);
    bool traceOn() const { return m_trace.isOn(); }
    QString traceFile() const;

    // The setup window shown modally; exec()'s result.
    static int runSetup(Context &ctx, const QString &updatePage, QWidget *parent, const link::SerialDeviceScan &devices = {});

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void printReorderList();
    void openText(const QString &file);
    QMdiSubWindow *addChild(const QString &name, QWidget *widget);
    void buildStatusLine();
    void showDatabaseReach();
    void backupOnDemand();

    Context &m_ctx;
    Options m_options;
    QMdiArea *m_mdi;
    RegisterPolling m_polling;
    QMap<QString, QPointer<QMdiSubWindow>> m_children;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_framing = false;
    QList<std::pair<QString, QString>> m_startMessages;   // text, title   // a new child window is being framed and placed
    StatusLine *m_statusLine = nullptr;
    QTimer *m_statusTimer = nullptr;
    QTimer *m_printoutTimer = nullptr;
    QString m_printoutFile;
    QPointer<QObject> m_backup;   // the copy running, if any
    link::LinkTrace m_trace;
    QAction *m_traceAction = nullptr;
};

} // namespace mercalo::shell
