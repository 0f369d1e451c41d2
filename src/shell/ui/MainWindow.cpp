#include "shell/ui/MainWindow.h"

#if defined(MERCALO_HAVE_SETTINGS_UI)
#include "settings/ui/EuroPassProgress.h"
#endif

#include "shell/Startup.h"
#include "shell/ui/BackupRun.h"
#include "shell/ui/Artwork.h"
#include "shell/ui/ChildWindows.h"
#include "shell/ui/FrmSetup.h"
#include "shell/ui/FrmTesto.h"
#include "shell/ui/StatusLine.h"
#include "uikit/ChildWindow.h"
#include "uikit/Mnemonics.h"
#include "uikit/Twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>

#ifdef MERCALO_HAVE_REPORTS
#include "reports/Catalogue.h"
#endif

namespace mercalo::shell {

using namespace uikit;

namespace {

// The workspace with the full-window background picture.
class Workspace : public QMdiArea {
public:
    Workspace(const QImage &picture, QWidget *parent) : QMdiArea(parent), m_picture(picture)
    {
        setBackground(QGuiApplication::palette().brush(QPalette::Dark));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMdiArea::paintEvent(event);
        if (m_picture.isNull()) return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(viewport()->rect(), m_picture);
    }

private:
    QImage m_picture;
};

} // namespace

MainWindow::MainWindow(Context &ctx, Options options, QWidget *parent)
    : QMainWindow(parent), m_ctx(ctx), m_options(std::move(options)), m_polling(ctx, m_options.lineOpener)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Mercalo  "));
    m_mdi = new Workspace(artwork::load(ctx.shopFolder, artwork::mainBackgroundFile, artwork::mainBackground()), this);
    m_mdi->setObjectName(QStringLiteral("workspace"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        if (m_framing) return;   // a window being framed hears of it once it is in place
        if (auto *w = sub ? qobject_cast<ChildWindow *>(sub->widget()) : nullptr) w->activated();
    });
    buildMenus();
    // Alt+letter reaches the active child window's controls before the menu titles.
    qApp->installEventFilter(new ChildMnemonics(this, [this]() -> QWidget * {
        QMdiSubWindow *sub = m_mdi->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }, this));
    buildStatusLine();
    m_trace.failed = [this](const QString &why) {
        // The trace writes nothing more from now on; the lines are unwrapped and the message
        // shown once the tick that met the failure has ended.
        if (m_traceAction) m_traceAction->setChecked(false);
        QTimer::singleShot(0, this, [this, why] {
            if (!m_trace.isOn()) m_polling.setTrace(nullptr);
            m_ctx.messages->inform(QStringLiteral("No se puede escribir el registro del dialogo con las cajas en %1: %2.\n"
                                                  "El registro queda desactivado.").arg(traceFile(), why));
        });
    };
    if (!m_options.traceFile.isEmpty()) setTraceOn(true);
    m_ctx.windows = this;
}

QString MainWindow::traceFile() const
{
    return m_options.traceFile.isEmpty() ? m_ctx.path(QStringLiteral("dialogo-cajas.txt")) : m_options.traceFile;
}

void MainWindow::setTraceOn(bool on)
{
    if (on == m_trace.isOn()) {
        if (m_traceAction) m_traceAction->setChecked(on);
        return;
    }
    if (!on) {
        m_polling.setTrace(nullptr);
        m_trace.close();
    } else {
        QString why;
        if (m_trace.open(traceFile(), &why)) {
            m_polling.setTrace(&m_trace);
        } else {
            m_ctx.messages->inform(QStringLiteral("No se puede escribir el registro del dialogo con las cajas en %1: %2.\n"
                                                  "El registro queda desactivado.").arg(traceFile(), why));
        }
    }
    if (m_traceAction) m_traceAction->setChecked(m_trace.isOn());
}

MainWindow::~MainWindow()
{
    m_polling.stop();
    if (m_ctx.windows == this) m_ctx.windows = nullptr;
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    auto item = [this](QMenu *menu, const QString &caption, std::function<void()> action) {
        QAction *a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, [action] { action(); });
    };
    auto opener = [this](const QString &name) { return [this, name] { open(name); }; };

    QMenu *archivio = bar->addMenu(QStringLiteral("&Archivio"));
    item(archivio, QStringLiteral("&Lectura Listin"), [this] {
        if (m_options.importPriceList) m_options.importPriceList(m_ctx);
    });
    item(archivio, QStringLiteral("Copia de seguridad..."), [this] { backupOnDemand(); });
    archivio->addSeparator();
    item(archivio, QStringLiteral("&Calculadora"), [this] {
        if (m_ctx.outside) m_ctx.outside->startCalculator();
    });
    item(archivio, QStringLiteral("Block notes"), [this] {
        if (m_ctx.outside) m_ctx.outside->startTextEditor();
    });
    archivio->addSeparator();
    item(archivio, QStringLiteral("&Busca"), opener(QStringLiteral("frmricerche")));
    archivio->addSeparator();
    item(archivio, QStringLiteral("&Salida"), [this] { endAtOnce(); });

    QMenu *imprentas = bar->addMenu(QStringLiteral("&Imprentas"));
    item(imprentas, QStringLiteral("Imprenta Facturas "), opener(QStringLiteral("fr_stampa_fat")));
    item(imprentas, QStringLiteral("Imprenta Facturas nuevas"), opener(QStringLiteral("fat_man")));
    item(imprentas, QStringLiteral("Imprenta &Integration reservas"), [this] { printReorderList(); });

    QMenu *cuadros = bar->addMenu(QStringLiteral("&Cuadros"));
    item(cuadros, QStringLiteral("&Impuesto"), opener(QStringLiteral("frmaliquote")));
    item(cuadros, QStringLiteral("&Clientes"), opener(QStringLiteral("frmclienti")));
    item(cuadros, QStringLiteral("Proveedores "), opener(QStringLiteral("frmfornitori")));
    item(cuadros, QStringLiteral("A&lmacen"), opener(QStringLiteral("frmmagazzino1")));
    item(cuadros, QStringLiteral("A&rticulos"), opener(QStringLiteral("frmarticoli")));
    item(cuadros, QStringLiteral("Proveedores  &y Articulos"), opener(QStringLiteral("frm_for_art")));

    QMenu *detalles = bar->addMenu(QStringLiteral("&Detalles"));
    item(detalles, QStringLiteral("&Formado"), [this] { showModal(QStringLiteral("frmsetup")); });
    item(detalles, QStringLiteral("&Razon Social"), opener(QStringLiteral("frmragione")));
    item(detalles, QStringLiteral("&Cantidad de seguridad"), opener(QStringLiteral("frmsotto")));
    item(detalles, QStringLiteral("&Moneda unica Euro"), opener(QStringLiteral("frm_euro")));
    detalles->addSeparator();
    m_traceAction = detalles->addAction(QStringLiteral("Registrar dialogo con las cajas"));
    m_traceAction->setCheckable(true);
    connect(m_traceAction, &QAction::triggered, this, [this](bool on) { setTraceOn(on); });

    QMenu *graficos = bar->addMenu(QStringLiteral("&Graficos"));
    item(graficos, QStringLiteral("Grafico Rendimiento &mensual"), opener(QStringLiteral("frgrafo1")));
    item(graficos, QStringLiteral("Grafico Rendimiento &Global"), opener(QStringLiteral("frgrafo2")));
    item(graficos, QStringLiteral("Grafico Rendimiento articulo &Singular"), opener(QStringLiteral("frgrafo3")));

    QMenu *informacion = bar->addMenu(QStringLiteral("&Informacion"));
    item(informacion, QStringLiteral("&Mercalo"), [this] { openText(QStringLiteral("about.txt")); });
    item(informacion, QStringLiteral("&Requisitos"), [this] { openText(QStringLiteral("leggi.txt")); });
    item(informacion, QStringLiteral("&Lectura automatica listin"), [this] { openText(QStringLiteral("carico.txt")); });

    // "A&yuda" has no items: the entry itself opens the help panel.
    QAction *ayuda = bar->addAction(QStringLiteral("A&yuda"));
    connect(ayuda, &QAction::triggered, this, [this] { open(QStringLiteral("frhelp")); });
}

void MainWindow::buildStatusLine()
{
    m_statusLine = new StatusLine(this);
    setStatusBar(m_statusLine);
    // The registers' fields follow the link once a second; a line that fails or comes back
    // shows at once. Nothing of this runs inside a tick.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setObjectName(QStringLiteral("statusTimer"));
    m_statusTimer->setInterval(1000);
    connect(m_statusTimer, &QTimer::timeout, this, &MainWindow::refreshLinkStatus);
    connect(&m_polling, &RegisterPolling::lineChanged, this, &MainWindow::refreshLinkStatus);
    connect(&m_polling, &RegisterPolling::pendingChanged, this, &MainWindow::showPendingSales);
    showPendingSales(m_polling.pendingSaleLines());   // what an earlier run left waiting
    m_printoutTimer = new QTimer(this);
    m_printoutTimer->setSingleShot(true);
    connect(m_printoutTimer, &QTimer::timeout, this, [this] {
        m_statusLine->hideField(QStringLiteral("impreso"));
        m_printoutFile.clear();
    });
    connect(m_statusLine, &StatusLine::clicked, this, [this](const QString &name) {
        // The desktop's viewer; a failure to start it is no concern of the shop's work.
        if (name == QLatin1String("impreso") && !m_printoutFile.isEmpty() && m_ctx.outside)
            m_ctx.outside->openUrl(QUrl::fromLocalFile(m_printoutFile).toString());
    });
}

void MainWindow::backupOnDemand()
{
    if (m_backup) return;   // one copy at a time
    const QString folder = m_options.chooseBackupFolder
        ? m_options.chooseBackupFolder()
        : QFileDialog::getExistingDirectory(this, QStringLiteral("Copia de seguridad: carpeta de destino"), backupStartFolder());
    if (folder.isEmpty()) return;
    auto *run = new BackupRun(m_ctx, folder, this);
    m_backup = run;
    connect(run, &BackupRun::finished, run, &QObject::deleteLater);
    run->start();
}

void MainWindow::refreshLinkStatus()
{
    showDatabaseReach();
    for (link::Cassa c : {link::Cassa::A, link::Cassa::B}) {
        const QString name = c == link::Cassa::A ? QStringLiteral("cajaA") : QStringLiteral("cajaB");
        const link::RegisterStatus st = m_polling.status(c);
        if (st.state == link::LineState::Off) {
            m_statusLine->hideField(name);
            continue;
        }
        const StatusLine::Tone tone = link::isAlarm(st.state)              ? StatusLine::Tone::Alarm
                                      : st.state == link::LineState::Silent ? StatusLine::Tone::Warning
                                                                            : StatusLine::Tone::Normal;
        m_statusLine->setField(name, link::statusText(c, st), tone);
    }
}

void MainWindow::showDatabaseReach()
{
    // A shop on a server: in red while the server cannot be reached (the registers' articles
    // are answered as not found meanwhile, and what they were already answered for waits
    // among the pending sales), gone once it answers again.
    if (!m_ctx.Base_dati || !m_ctx.db().isPostgres()) return;
    if (m_ctx.db().serverReachable())
        m_statusLine->hideField(QStringLiteral("basedatos"));
    else
        m_statusLine->setField(QStringLiteral("basedatos"),
                               QStringLiteral("Sin conexion con la base de datos %1").arg(m_ctx.db().path()),
                               StatusLine::Tone::Alarm);
}

void MainWindow::showPendingSales(int count)
{
    // Sales the registers were answered for but the database has not taken yet: in red, for
    // as long as there are any.
    if (count <= 0)
        m_statusLine->hideField(QStringLiteral("pendientes"));
    else
        m_statusLine->setField(QStringLiteral("pendientes"), QStringLiteral("Ventas pendientes de registrar: %1").arg(count),
                               StatusLine::Tone::Alarm);
}

void MainWindow::showPrintout(const QString &pdfFile, const QString &printerName)
{
    QString text;
    if (!pdfFile.isEmpty()) {
        const QString relative = QDir(m_ctx.shopFolder).relativeFilePath(pdfFile);
        text = QStringLiteral("Impreso en ") + (relative.startsWith(QLatin1String("..")) ? pdfFile : relative);
    } else if (!printerName.isEmpty()) {
        text = QStringLiteral("Impreso en ") + printerName;
    }
    m_printoutFile = pdfFile;
    m_statusLine->setField(QStringLiteral("impreso"), text, StatusLine::Tone::Normal, !pdfFile.isEmpty());
    m_printoutTimer->start(printoutShownMs);
}

QAction *MainWindow::menuAction(const QString &menu, const QString &itemCaption) const
{
    for (QAction *top : menuBar()->actions()) {
        if (top->text() != menu) continue;
        if (itemCaption.isEmpty()) return top;
        if (!top->menu()) return nullptr;
        for (QAction *a : top->menu()->actions())
            if (a->text() == itemCaption) return a;
    }
    return nullptr;
}

void MainWindow::openText(const QString &file)
{
    const QString path = m_ctx.path(file);
    if (m_ctx.outside && m_ctx.outside->startTextEditor(path)) return;
    // No editor on this machine: the program's own window shows the file.
    auto *viewer = qobject_cast<FrmTesto *>(open(QStringLiteral("frmtesto")));
    if (viewer) viewer->showFile(path);
}

void MainWindow::printReorderList()
{
#ifdef MERCALO_HAVE_REPORTS
    reports::Stampa_integrazione(m_ctx);
#else
    PrintJob job;
    job.reportFile = m_ctx.path(QStringLiteral("integra.rpt"));
    if (m_ctx.printing) m_ctx.printing->run(job);
#endif
}

void MainWindow::load()
{
    if (m_loaded) return;
    m_loaded = true;
    LoadHooks hooks;
    hooks.showDateBar = [this] { open(QStringLiteral("frdate")); };
    hooks.setCaption = [this](const QString &caption) { setWindowTitle(caption); };
    hooks.showPalette = [this] { open(QStringLiteral("frpalette")); };
    // The status line follows the link from the start, also behind the Load's own messages.
    m_statusTimer->start();
#if defined(MERCALO_HAVE_SETTINGS_UI)
    hooks.finishEuroPass = [this] { settings::finishPendingEuroPass(m_ctx, this); };
#endif
    try {
        mainLoad(m_ctx, m_polling, hooks);
    } catch (const DbError &e) {
        m_ctx.messages->inform(e.text());
    }
    refreshLinkStatus();
    // A database that cannot be written is said so once the registers are served: the ticks
    // go on behind the message and the link keeps their sales.
    if (m_ctx.Base_dati) addStartMessage(m_ctx.Base_dati->writeProblemText());
    const auto messages = std::exchange(m_startMessages, {});
    for (const auto &[text, title] : messages)
        QTimer::singleShot(0, this, [this, text, title] { m_ctx.messages->inform(text, title); });
}

void MainWindow::addStartMessage(const QString &text, const QString &title)
{
    if (text.isEmpty()) return;
    if (!m_loaded) {
        m_startMessages.append({text, title});
        return;
    }
    QTimer::singleShot(0, this, [this, text, title] { m_ctx.messages->inform(text, title); });
}

QMdiSubWindow *MainWindow::subWindow(const QString &name) const
{
    const QPointer<QMdiSubWindow> sub = m_children.value(name);
    return sub && sub->widget() ? sub.data() : nullptr;
}

QObject *MainWindow::find(const QString &name) const
{
    QMdiSubWindow *sub = subWindow(name);
    return sub ? sub->widget() : nullptr;
}

QObject *MainWindow::open(const QString &name)
{
    if (name == QLatin1String("frmsetup")) {
        showModal(name);
        return nullptr;
    }
    if (QMdiSubWindow *sub = subWindow(name)) {
        // Each child window exists once: opening it again brings it forward.
        if (sub->isMinimized()) sub->showNormal();
        sub->show();
        sub->raise();
        m_mdi->setActiveSubWindow(sub);
        return sub->widget();
    }
    const ChildFactory factory = childWindowFactories().value(name);
    if (!factory) return nullptr;
    QWidget *widget = factory(m_ctx, nullptr);
    if (!widget) return nullptr;
    return addChild(name, widget)->widget();
}

namespace {

// The title bar buttons and border of each kind of child window.
Qt::WindowFlags frameFlags(ChildWindow::Frame frame)
{
    const Qt::WindowFlags titleOnly = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (frame) {
    case ChildWindow::Frame::Sizable: return Qt::SubWindow;
    // The document area draws the close box only beside a system menu.
    case ChildWindow::Frame::Fixed:
    case ChildWindow::Frame::Tool: return titleOnly | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    case ChildWindow::Frame::ToolNoClose: return titleOnly;
    case ChildWindow::Frame::None: return Qt::SubWindow | Qt::FramelessWindowHint;
    }
    return Qt::SubWindow;
}

} // namespace

QMdiSubWindow *MainWindow::addChild(const QString &name, QWidget *widget)
{
    auto *child = qobject_cast<ChildWindow *>(widget);
    const ChildWindow::Frame frame = child ? child->frameKind() : ChildWindow::Frame::Sizable;
    const QSize client = widget->size();
    const QPoint own = widget->pos();

    QMdiSubWindow *sub = m_mdi->addSubWindow(widget, frameFlags(frame));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    if (widget->windowIcon().isNull()) sub->setWindowIcon(QIcon(QPixmap::fromImage(artwork::paletteIcon(4, 16))));
    {
        // Shown, framed and placed first; only then does the window hear that it is active, so
        // what it does on activation (grow, move, ask) starts from its place, not ours after it.
        const QScopedValueRollback framing(m_framing, true);
        sub->show();
        sub->resize(client + (sub->size() - widget->size()));
        const QPoint place = child ? child->placeIn(m_mdi->viewport()->size(), sub->size()) : own;
        sub->move(place);
    }
    m_children.insert(name, sub);
    // A window that closes itself takes its frame along.
    // (Looked at once events run again, when a frame that is itself going has gone.)
    connect(widget, &QObject::destroyed, this, [this, name] {
        QTimer::singleShot(0, this, [this, name] {
            if (QPointer<QMdiSubWindow> s = m_children.value(name); s && !s->widget()) s->close();
        });
    });
    if (m_mdi->activeSubWindow() == sub) {
        if (child) child->activated();
    } else {
        m_mdi->setActiveSubWindow(sub);
    }
    return sub;
}

int MainWindow::runSetup(Context &ctx, const QString &updatePage, QWidget *parent, const link::SerialDeviceScan &devices)
{
    FrmSetup setup(ctx, updatePage, parent, devices);
    return setup.exec();
}

void MainWindow::showModal(const QString &name)
{
    if (name == QLatin1String("frmsetup")) runSetup(m_ctx, m_options.updatePage, this, m_options.serialDevices);
}

void MainWindow::endAtOnce()
{
    // No window's unload handling runs; the database is closed once the event loop has ended.
    m_polling.stop();
    m_unloaded = true;
    if (m_options.exitNow) m_options.exitNow();
    else QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    // The child windows unload first, each with its own unload work.
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    m_unloaded = true;
    m_polling.stop();
    mainUnload(m_ctx);
    event->accept();
}

} // namespace mercalo::shell
