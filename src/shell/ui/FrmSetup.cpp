#include "shell/ui/FrmSetup.h"

#include "shell/Setup.h"
#include "uikit/Twips.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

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
    for (int i = 0; i < entries.size(); ++i) c->addItem(entries[i], i);
    // A stored number outside 0-4 names no port we know: the list shows "No presente".
    c->setCurrentIndex(port >= 0 && port < entries.size() ? port : 0);
    c->setGeometry(geometry);
    return c;
}

} // namespace

FrmSetup::FrmSetup(Context &ctx, const QString &updatePage, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_updatePage(updatePage)
{
    setObjectName(QStringLiteral("frmsetup"));
    setWindowTitle(QStringLiteral("Setup "));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setModal(true);
    setFixedSize(pxSize(5400, 4500));

    label(this, QStringLiteral("Label1(0)"), QStringLiteral("Impostar las COM del Pc para la comunicacion con las cajas:"),
          pxRect(240, 180, 4920, 480));
    label(this, QStringLiteral("Label2"), QStringLiteral("Caja A"), pxRect(240, 840, 1200, 300));
    m_combo1 = portList(this, QStringLiteral("Combo1"), ctx.Porta_cassa_a, pxRect(1440, 780, 1800, 360));
    label(this, QStringLiteral("Label3"), QStringLiteral("Caja B"), pxRect(240, 1380, 1200, 300));
    m_combo2 = portList(this, QStringLiteral("Combo2"), ctx.Porta_cassa_b, pxRect(1440, 1320, 1800, 360));

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(pxRect(240, 1920, 4920, 60));

    label(this, QStringLiteral("Label1(1)"), QStringLiteral("Impostar el tipo de caja:"), pxRect(240, 2100, 4920, 300));
    m_option1 = new QRadioButton(QStringLiteral("RK 40"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->setGeometry(pxRect(360, 2520, 1500, 300));
    m_option2 = new QRadioButton(QStringLiteral("RK 80"), this);
    m_option2->setObjectName(QStringLiteral("Option2"));
    m_option2->setGeometry(pxRect(1920, 2520, 1500, 300));
    m_option3 = new QRadioButton(QStringLiteral("Otros cajas"), this);
    m_option3->setObjectName(QStringLiteral("Option3"));
    m_option3->setGeometry(pxRect(3480, 2520, 1800, 300));
    m_option3->setEnabled(false);
    auto *group = new QButtonGroup(this);
    group->addButton(m_option1);
    group->addButton(m_option2);
    group->addButton(m_option3);
    (storedModelIsRk40(ctx) ? m_option1 : m_option2)->setChecked(true);

    m_ok = new QPushButton(QStringLiteral("&Ok"), this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setGeometry(pxRect(3480, 3480, 1680, 480));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &FrmSetup::ok);
    m_update = new QPushButton(QStringLiteral("Puestoaldia On-line"), this);
    m_update->setObjectName(QStringLiteral("Command2"));
    m_update->setGeometry(pxRect(240, 3480, 2400, 480));
    connect(m_update, &QPushButton::clicked, this, &FrmSetup::openUpdatePage);
}

QRadioButton *FrmSetup::option(int n) const
{
    return n == 1 ? m_option1 : n == 2 ? m_option2 : n == 3 ? m_option3 : nullptr;
}

void FrmSetup::ok()
{
    const int pa = m_combo1->currentIndex() < 0 ? 0 : m_combo1->currentData().toInt();
    const int pb = m_combo2->currentIndex() < 0 ? 0 : m_combo2->currentData().toInt();
    try {
        if (storeSetup(m_ctx, pa, pb, m_option1->isChecked()) == SetupResult::SamePort) {
            m_ctx.messages->inform(samePortMessage);
            return;
        }
    } catch (const DbError &e) {
        m_ctx.messages->inform(e.text());
        return;
    }
    accept();
}

void FrmSetup::openUpdatePage()
{
    if (m_ctx.outside && !m_updatePage.isEmpty()) m_ctx.outside->openUrl(m_updatePage);
}

} // namespace mercalo::shell
