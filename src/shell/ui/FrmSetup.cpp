/*
 * Builds the modal register setup dialog. For registers A and B it shows a port list, a device
 * list filled from a serial device scan, and a note; below them are the model options and the Ok
 * and update buttons. m_devices holds the device chosen for each COM number, starting from those
 * remembered in the shop folder. showDevices redraws both rows from m_devices, and deviceChosen
 * writes the user's pick into it. m_showing keeps index changes made during a redraw from counting
 * as picks. ok hands the ports, model and devices to storeSetup and closes only if they were
 * stored.
 */
#include "shell/ui/FrmSetup.h"

#include "shell/PortDevices.h"
#include "shell/Setup.h"
#include "uikit/Twips.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>

namespace mercalo::shell {

using namespace uikit;

namespace {

QLabel *label(QWidget *parent, const QString &name, const QString &text, QRect geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setWordWrap(true);
    return l;
}

QComboBox *portList(QWidget *parent, const QString &name, int port, QRect geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    const QStringList entries = portEntries();
    // Each item's data is its list position, so portOf yields the position as the COM number.
    // Index 0 counts as no port.
    for (int i = 0; i < entries.size(); ++i) c->addItem(entries[i], i);
    // A stored number outside 0-4 names no port we know: the list shows "No presente".
    c->setCurrentIndex(port >= 0 && port < entries.size() ? port : 0);
    c->setGeometry(geometry);
    return c;
}

QComboBox *deviceChoice(QWidget *parent, const QString &name, const QList<link::SerialDevice> &present, QRect geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    for (const link::SerialDevice &d : present) c->addItem(deviceEntryText(d), d.path);
    c->setGeometry(geometry);
    // The list opens as wide as its longest name (by-id names are long), the box stays in place.
    c->view()->setMinimumWidth(c->minimumSizeHint().width());
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

} // namespace

FrmSetup::FrmSetup(Context &ctx, const QString &updatePage, QWidget *parent, link::SerialDeviceScan devices)
    : QDialog(parent), m_ctx(ctx), m_updatePage(updatePage), m_scan(std::move(devices)),
      m_devices(rememberedComDevices(ctx.shopFolder))
{
    setObjectName(QStringLiteral("frmsetup"));
    setWindowTitle(QStringLiteral("Setup "));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setModal(true);
    setFixedSize(pxSize(9900, 5040));

    // Looked for each time the window opens: an adapter plugged in meanwhile is there.
    const QList<link::SerialDevice> present = m_scan.present();

    label(this, QStringLiteral("Label1(0)"), QStringLiteral("Impostar las COM del Pc para la comunicacion con las cajas:"),
          pxRect(240, 180, 9420, 300));
    label(this, QStringLiteral("Label4"), QStringLiteral("Dispositivo en este Pc:"), pxRect(3240, 600, 6420, 300));
    // The stored ports are read once here; nothing is written back until Ok.
    const int ports[2] = {ctx.Porta_cassa_a, ctx.Porta_cassa_b};
    for (int row = 0; row < 2; ++row) {
        // The two rows start 1140 twips apart, at 960 and 2100.
        const int top = 960 + row * 1140;
        label(this, row == 0 ? QStringLiteral("Label2") : QStringLiteral("Label3"),
              row == 0 ? QStringLiteral("Caja A") : QStringLiteral("Caja B"), pxRect(240, top + 60, 1200, 300));
        Row &r = m_rows[row];
        r.port = portList(this, row == 0 ? QStringLiteral("Combo1") : QStringLiteral("Combo2"), ports[row],
                          pxRect(1440, top, 1680, 360));
        r.device = deviceChoice(this, row == 0 ? QStringLiteral("Combo3") : QStringLiteral("Combo4"), present,
                              pxRect(3240, top, 6420, 360));
        r.note = label(this, row == 0 ? QStringLiteral("Label5") : QStringLiteral("Label6"), QString(),
                       pxRect(1440, top + 420, 8220, 600));
        r.note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Any port change redraws both rows, because both may point at the same COM.
        connect(r.port, &QComboBox::currentIndexChanged, this, [this] { showDevices(); });
        connect(r.device, &QComboBox::currentIndexChanged, this, [this, row] { deviceChosen(row); });
    }

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(pxRect(240, 3240, 9420, 60));

    label(this, QStringLiteral("Label1(1)"), QStringLiteral("Impostar el tipo de caja:"), pxRect(240, 3420, 9420, 300));
    m_option1 = new QRadioButton(QStringLiteral("RK 40"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->setGeometry(pxRect(360, 3840, 1500, 300));
    m_option2 = new QRadioButton(QStringLiteral("RK 80"), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_option2->setGeometry(pxRect(1920, 3840, 1500, 300));
    m_option3 = new QRadioButton(QStringLiteral("Otros cajas"), this);
    m_option3->setObjectName(QStringLiteral("Option3"));
    m_option3->setGeometry(pxRect(3480, 3840, 1800, 300));
    // Only RK 40 and RK 80 can be picked. The starting choice comes from the stored model.
    m_option3->setEnabled(false);
    auto *group = new QButtonGroup(this);
    group->addButton(m_option1);
    group->addButton(m_option2);
    group->addButton(m_option3);
    (storedModelIsRk40(ctx) ? m_option1 : m_option2)->setChecked(true);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(pxRect(7980, 4380, 1680, 480));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &FrmSetup::ok);
    m_update = new QPushButton(QStringLiteral("Puestoaldia On-line"), this);
    m_update->setObjectName(QStringLiteral("Command2"));
    m_update->setGeometry(pxRect(240, 4380, 2400, 480));
    connect(m_update, &QPushButton::clicked, this, &FrmSetup::openUpdatePage);

    // Called last, because showDevices touches both rows and every widget they hold.
    showDevices();
}

QRadioButton *FrmSetup::option(int n) const
{
    return n == 1 ? m_option1 : n == 2 ? m_option2 : n == 3 ? m_option3 : nullptr;
}

int FrmSetup::portOf(int row) const
{
    const QComboBox *c = m_rows[row].port;
    // An empty list (index −1) counts as port 0, that is, no port.
    return c->currentIndex() < 0 ? 0 : c->currentData().toInt();
}

void FrmSetup::showDevices()
{
    // m_showing stays true while this function runs and is restored on every exit. The
    // setCurrentIndex and addItem calls below emit currentIndexChanged, and deviceChosen ignores
    // those signals.
    const QScopedValueRollback showing(m_showing, true);
    for (int row = 0; row < 2; ++row) {
        Row &r = m_rows[row];
        const int com = portOf(row);
        r.device->setEnabled(com > 0);
        // No port: the device list is disabled, has no selection, and the note is cleared.
        if (com <= 0) {
            r.device->setCurrentIndex(-1);
            r.note->clear();
            continue;
        }
        const QString device = m_devices.value(com);
        int index = r.device->findData(device);
        // Example: COM 3 remembered with a path that the scan no longer finds. The path is
        // appended as an extra entry labelled by m_scan.shown and then selected. An empty device
        // leaves the index at −1, so nothing is selected.
        if (index < 0 && !device.isEmpty()) {
            // Remembered or named but not among the devices found: still shown as the choice.
            r.device->addItem(m_scan.shown(device), device);
            index = r.device->count() - 1;
        }
        r.device->setCurrentIndex(index);
        r.device->setToolTip(m_scan.shown(device));
        const QString note = shell::deviceNote(m_scan, device, com, m_ctx.comOverrides);
        r.note->setText(note);
        // With no device or no access check in the scan, the state is Closed, which is not treated
        // as a problem. Only NoPermission and NoDevice turn the note red.
        const link::LineState access = device.isEmpty() || !m_scan.access ? link::LineState::Closed : m_scan.access(device);
        const bool problem = access == link::LineState::NoPermission || access == link::LineState::NoDevice;
        r.note->setStyleSheet(problem ? QStringLiteral("QLabel { color: #c00000; }") : QString());
    }
}

void FrmSetup::deviceChosen(int row)
{
    if (m_showing) return;
    const int com = portOf(row);
    const QComboBox *list = m_rows[row].device;
    if (com <= 0 || list->currentIndex() < 0) return;
    // The pick is stored under the COM number, not the row. If both rows use the same COM, the
    // redraw shows the same device in both.
    m_devices[com] = list->currentData().toString();
    showDevices();
}

void FrmSetup::ok()
{
    const int pa = portOf(0);
    const int pb = portOf(1);
    QMap<int, QString> devices;
    // Only real ports (above 0) get a device entry. If both rows name the same port, the map holds
    // one entry.
    for (int port : {pa, pb})
        if (port > 0) devices.insert(port, m_devices.value(port));
    try {
        QString why;
        switch (storeSetup(m_ctx, pa, pb, m_option1->isChecked(), devices, &why)) {
        // Every result except Stored shows a message and returns, leaving the dialog open with its
        // choices intact.
        case SetupResult::SamePort: m_ctx.messages->inform(samePortMessage); return;
        case SetupResult::DevicesNotStored: m_ctx.messages->inform(why); return;
        case SetupResult::Stored: break;
        }
    } catch (const DbError &e) {
        m_ctx.messages->inform(e.text());
        return;
    }
    // Reached only when storeSetup returned Stored.
    accept();
}

void FrmSetup::openUpdatePage()
{
    // Nothing happens without an outside handler or with an empty address.
    if (m_ctx.outside && !m_updatePage.isEmpty()) m_ctx.outside->openUrl(m_updatePage);
}

} // namespace mercalo::shell
