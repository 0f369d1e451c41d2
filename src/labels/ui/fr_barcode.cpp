#include "labels/ui/fr_barcode.h"

#include "labels/LabelSheet.h"
#include "store/DbError.h"
#include "store/Regional.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace mercalo::labels {

namespace {

const QString kHelpLine = QStringLiteral("Aqui tu puedes introducir y imprentar el codigo de barra para los articulos.");

// Twips are 1/1440 inch; the window sizes in pixels at 15 twips per pixel.
constexpr int px(int twips) { return twips / 15; }

} // namespace

PictureBox::PictureBox(BarcodePicture &picture, QWidget *parent) : QFrame(parent), m_picture(picture)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(fr_barcode::kBorder);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    follow();
}

void PictureBox::follow()
{
    setFixedSize(m_picture.outerWidth(), m_picture.outerHeight());
    setFont(m_picture.font);
    update();
}

void PictureBox::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawImage(contentsRect().topLeft(), m_picture.canvas());
}

fr_barcode::fr_barcode(Context &ctx, QWidget *parent)
    : ChildWindow(ctx, QStringLiteral("fr_barcode"), parent), m_picture(px(5400), px(900), kBorder)
{
    // The frame around us (ours or the main window's) is what goes when the window closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFrameKind(Frame::Fixed);
    setWindowTitle(QStringLiteral("Codigo de Barra"));

    auto label = [this](const char *name, const QString &caption, QRect geometry) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(geometry);
        return l;
    };
    auto lineEdit = [this](const char *name, QRect geometry) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setGeometry(geometry);
        e->installEventFilter(this);
        return e;
    };
    auto button = [this](const char *name, const QString &caption, QRect geometry) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(geometry);
        b->setAutoDefault(false);
        return b;
    };

    const int left = px(180);
    const int width = px(5400);

    m_label1 = label("Label1", QStringLiteral("Numero Codigo de Barra"), QRect(left, px(120), width, px(255)));
    m_text1 = lineEdit("Text1", QRect(left, px(390), width, px(480)));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Courier);
    courier.setPointSizeF(16.5);
    courier.setBold(true);
    m_text1->setFont(courier);

    m_label3 = label("Label3", QStringLiteral("Ult. Desc."), QRect(left, px(960), px(1200), px(255)));
    m_text4 = lineEdit("Text4", QRect(left + px(1260), px(930), width - px(1260), px(315)));
    m_text4->setMaxLength(30);

    m_label2Copies = label("Label2(0)", QStringLiteral("Copias n°:"), QRect(left, px(1425), px(1200), px(255)));
    m_text2 = lineEdit("Text2", QRect(left + px(1260), px(1395), px(900), px(315)));
    m_text2->setText(QStringLiteral("1"));
    m_command2 = button("Command2", QStringLiteral("&Generar Codigo de Barra"),
                        QRect(left + px(2400), px(1365), width - px(2400), px(375)));

    m_picture1 = new PictureBox(m_picture, this);
    m_picture1->setObjectName(QStringLiteral("Picture1(0)"));
    m_picture1->move(left, px(1860));
    m_picture.changed = [this] { m_picture1->follow(); };

    m_text3 = new QPlainTextEdit(this);
    m_text3->setObjectName(QStringLiteral("Text3"));
    m_text3->setReadOnly(true);
    m_text3->setGeometry(left, px(2880), width, px(735));

    m_label2Font = label("Label2(1)", QStringLiteral("Font:"), QRect(left, px(3765), px(900), px(255)));
    m_combo1 = new QComboBox(this);
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    m_combo1->addItems({QStringLiteral("Arial"), QStringLiteral("TNRoman")});
    m_combo1->setGeometry(left + px(900), px(3720), px(1500), px(345));
    m_label2Size = label("Label2(2)", QStringLiteral("Dimension:"), QRect(left + px(2700), px(3765), px(1200), px(255)));
    m_combo2 = new QComboBox(this);
    m_combo2->setObjectName(QStringLiteral("Combo2"));
    m_combo2->addItems({QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14")});
    m_combo2->setGeometry(left + px(3900), px(3720), px(1500), px(345));

    m_check1 = new QCheckBox(QStringLiteral("Bold"), this);
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setGeometry(left, px(4215), px(1500), px(300));
    m_check2 = new QCheckBox(QStringLiteral("Cursivo"), this);
    m_check2->setObjectName(QStringLiteral("Check2"));
    m_check2->setGeometry(left + px(2700), px(4215), px(1500), px(300));

    m_command1 = button("Command1", QStringLiteral("&Imprenta"), QRect(left, px(4650), px(2550), px(420)));
    m_cmdExit = button("cmdExit", QStringLiteral("S&alida"), QRect(left + width - px(2550), px(4650), px(2550), px(420)));

    m_option1 = new QRadioButton(QStringLiteral("Option1"), this);
    m_option1->setObjectName(QStringLiteral("Option1"));
    m_option1->setGeometry(left, px(5160), px(1500), px(255));
    m_option1->hide();

    setTabOrder(m_text1, m_text4);
    setTabOrder(m_text4, m_text2);
    setTabOrder(m_text2, m_command2);

    connect(m_text1, &QLineEdit::returnPressed, m_text4, [this] { m_text4->setFocus(); });
    connect(m_text4, &QLineEdit::returnPressed, m_text2, [this] { m_text2->setFocus(); });
    connect(m_text2, &QLineEdit::returnPressed, this, &fr_barcode::generate);
    connect(m_text1, &QLineEdit::textChanged, this, &fr_barcode::adjustWidth);
    connect(m_text2, &QLineEdit::textChanged, this, &fr_barcode::copiesChanged);
    connect(m_command2, &QPushButton::clicked, this, &fr_barcode::generate);
    connect(m_command1, &QPushButton::clicked, this, &fr_barcode::print);
    connect(m_cmdExit, &QPushButton::clicked, this, [this] {
        // Inside the main window the frame around us is what closes.
        if (m_subWindow)
            m_subWindow->close();
        else
            close();
    });
    connect(m_option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optionSelected();
    });

    // Fixed single border: the size only changes through the width rule.
    setFixedSize(left + width + left, px(5250));
    adjustWidth();
    // Top left corner of the main window's client area.
    move(0, 0);
    followSubWindow();
}

fr_barcode::~fr_barcode()
{
    m_picture.changed = nullptr;
}

bool fr_barcode::event(QEvent *event)
{
    // A window of its own is activated by the window system. Inside the main window's
    // document area only the area's change of active sub-window counts: the main window
    // coming back to the front (after a message box, say) is no activation of ours.
    if (event->type() == QEvent::WindowActivate && !m_subWindow)
        activate();
    else if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followSubWindow();
    return ChildWindow::event(event);
}

void fr_barcode::followSubWindow()
{
    // Inside a multiple-document area the window system activates the sub-window, not this
    // widget: its change to the active state is our activation.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (sub && sub == m_subWindow && !m_area && sub->mdiArea()) {
        m_area = sub->mdiArea();
        connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *active) {
            if (active && active == m_subWindow)
                activate();
        });
    }
    if (!sub || sub == m_subWindow)
        return;
    if (m_subWindow)
        disconnect(m_subWindow, nullptr, this, nullptr);
    if (m_area) {
        disconnect(m_area, nullptr, this, nullptr);
        m_area = nullptr;
    }
    m_subWindow = sub;
    followSubWindow();   // joins the document area's activations once the frame is in one
}

bool fr_barcode::eventFilter(QObject *watched, QEvent *event)
{
    // A click in a text box, or its getting the focus, selects its whole text. The line edit
    // places its cursor after these events, so the selection follows from the event loop.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease)
        && (watched == m_text1 || watched == m_text4 || watched == m_text2)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    }
    return ChildWindow::eventFilter(watched, event);
}

void fr_barcode::activate()
{
    m_ctx.Messaggio_guida = kHelpLine;
    m_combo1->setCurrentText(QStringLiteral("TNRoman"));
    m_combo2->setCurrentText(QStringLiteral("10"));
    // The handed-over barcode goes in before the option is selected, so the first
    // generation draws it rather than refusing an empty number.
    m_text1->setText(m_ctx.Barcode_etichetta);
    m_option1->setChecked(true);   // toggles, and so prepares, only the first time
    m_text1->setFocus();
}

void fr_barcode::optionSelected()
{
    preparePicture(m_picture);
    // Opened without a barcode to draw (from the palette): nothing to refuse yet.
    if (m_text1->text().size() < 4)
        return;
    generate();
}

void fr_barcode::adjustWidth()
{
    const int w = qMax(2 * m_text1->x() + m_text1->width(), 2 * m_picture1->x() + m_picture1->width());
    setFixedWidth(w);
    if (m_subWindow)
        m_subWindow->adjustSize();   // the frame around us keeps to our size
}

void fr_barcode::copiesChanged()
{
    if (Regional::isNumeric(m_text2->text()))
        return;
    m_ctx.messages->inform(QStringLiteral("Introducir numeros"));
    m_text2->selectAll();
}

void fr_barcode::generate()
{
    // 1.
    const QString number = m_text1->text();
    if (number.size() < 4) {
        m_ctx.messages->inform(QStringLiteral("Introducir codigo de almenos 4 numeros"));
        m_text1->setFocus();
        return;
    }
    Database &db = m_ctx.db();
    // 2. Errors of the work table are skipped: the drawing still comes.
    try {
        clearLabelTable(db);
    } catch (const DbError &) {
    }
    // 3.
    try {
        m_label = labels::labelText(db, m_ctx.Usa_euro, number, m_text4->text());
    } catch (const DbError &) {
        m_label = trimBlanks(m_text4->text());
    }
    m_text3->setPlainText(QString(m_label).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // 4.-5. The window also follows the new drawing, so a long barcode is never cut off.
    adjustWidth();
    Disegna_barcode(number, m_picture);
    adjustWidth();
    // 6.
    m_picture.picture().save(m_ctx.path(QStringLiteral("barcode.bmp")), "BMP");
    // 7.
    const double copies = Regional::valueReading(m_text2->text()).value_or(0);
    try {
        writeLabelRows(db, m_label, copies);
    } catch (const DbError &) {
    }
}

void fr_barcode::print()
{
    PrintJob job;
    job.detailFont = detailFont(m_combo1->currentText(), m_combo2->currentText(), m_check2->isChecked(),
                                m_check1->isChecked());
    job.destination = 1;
    job.reportFile = m_ctx.path(QStringLiteral("barcode.rpt"));
    job.selectionFormula = QString();
    if (m_ctx.printing)
        m_ctx.printing->run(job);   // a missing file or engine error prints nothing
}

} // namespace mercalo::labels
