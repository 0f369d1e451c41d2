// Every window the way a user opens it: inside the real main window of 1024 x 768, from its
// menu entry or palette button, driven by real key events; in Spanish on a machine whose
// locale is C (this test runs with LC_ALL=C).
//
// MERCALO_SCREENSHOTS=DIR (under Xvfb, with the xcb platform) leaves a picture of the screen
// for every window opened in DIR, taken with ImageMagick's import.
#include "shell/Startup.h"
#include "shell/ui/FrHelp.h"
#include "shell/ui/FrPalette.h"
#include "shell/ui/FrmTesto.h"
#include "shell/ui/MainWindow.h"
#include "MainWindowProgram.h"
#include "support/TestShop.h"
#include "uikit/ChildWindow.h"
#include "uikit/Language.h"
#include "uikit/Mnemonics.h"
#include "uikit/QtMessages.h"
#include "uikit/Twips.h"
#include "uikit/WrapButton.h"

#include <QtTest>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace mercalo;
using namespace mercalo::shell;
using namespace mercalo::test;
using uikit::ChildWindow;

namespace {

// Drops every '&' mnemonic marker, so "A&rticulos" becomes "Articulos". A doubled "&&" is removed
// entirely too. The text is taken by value, so remove() changes only the copy.
QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// The widest line of a text, each word on its own line when the control wraps.
int textWidth(const QFontMetrics &fm, const QString &text, bool wraps)
{
    // Widest line in pixels; zero for an empty text, since every part then measures zero.
    int widest = 0;
    // With wrapping, runs of whitespace split the text and empty pieces are skipped, so "Facturas
    // Existentes" is measured as the wider of "Facturas" and "Existentes". Without wrapping, only
    // '\n' splits, so each whole line must fit.
    const QStringList parts = wraps ? plain(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                    : plain(text).split(QLatin1Char('\n'));
    for (const QString &p : parts) widest = qMax(widest, fm.horizontalAdvance(p));
    return widest;
}

// The labels, buttons and grid headers of `window` whose text does not fit into them.
QStringList cutTexts(QWidget *window)
{
    // One human-readable line per overflow, naming the widget's objectName, the text and both
    // pixel counts.
    QStringList cut;
    // Only a strict excess counts: text exactly as wide or tall as its room fits.
    auto report = [&](QWidget *w, const QString &text, int need, int have) {
        if (need > have)
            cut << QStringLiteral("%1 \"%2\": %3 px of text in %4").arg(w->objectName(), text).arg(need).arg(have);
    };
    for (QLabel *l : window->findChildren<QLabel *>()) {
        // Hidden labels, empty labels and rich-text labels are never measured.
        if (!l->isVisible() || l->text().isEmpty() || l->textFormat() == Qt::RichText) continue;
        // The room is the contents rect less the label's margin on all four sides.
        const QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QFontMetrics fm(l->font());
        // A wrapping label must fit each single word across. Down, it needs the height it asks for
        // at its current width.
        if (l->wordWrap()) {
            report(l, l->text(), textWidth(fm, l->text(), true), r.width());
            report(l, l->text(), l->heightForWidth(l->width()), l->height());
        } else {
            report(l, l->text(), textWidth(fm, l->text(), false), r.width());
            // A non-wrapping label needs one font height per line. "Introducir codigo de barra\nde
            // almenos 4 numeros!" has one '\n', so it needs 2 × fm.height().
            report(l, l->text(), fm.height() * int(l->text().count(QLatin1Char('\n')) + 1), r.height());
        }
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisible() || b->text().isEmpty()) continue;
        const QFontMetrics fm(b->font());
        // The casts are tried in order and the first match decides the rule, so a WrapButton is
        // measured against its captionRect() and no other branch.
        if (auto *wrap = qobject_cast<uikit::WrapButton *>(b)) {
            // Wrapped: each word fits across, the lines fit down.
            const QRect room = wrap->captionRect();
            report(b, b->text(), textWidth(fm, b->text(), true), room.width());
            // The height the caption takes when word-wrapped and centred inside the caption rect
            // must not exceed that rect's height.
            report(b, b->text(), fm.boundingRect(room, Qt::TextWordWrap | Qt::AlignCenter, plain(b->text())).height(), room.height());
        } else if (qobject_cast<QPushButton *>(b)) {
            // The text and the margins the style keeps on both sides of it.
            const int margins = 2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) / 2
                                + 2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            report(b, b->text(), textWidth(fm, b->text(), false) + margins, b->width());
        } else if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)) {
            // For check boxes and radio buttons, the size hint covers the indicator and the label
            // together, so it is compared with the whole width.
            report(b, b->text(), b->sizeHint().width(), b->width());
        } else if (auto *picture = qobject_cast<PaletteButton *>(b)) {
            // The caption wraps under the picture: each word fits across.
            report(b, b->text(), textWidth(QFontMetrics(picture->captionFont()), b->text(), true), b->width() - 4);
        } else if (qobject_cast<QToolButton *>(b)) {
            // Tool buttons are measured on one line, plus 4 px.
            report(b, b->text(), textWidth(fm, b->text(), false) + 4, b->width());
        } else {
            // Any other button falls back to its size hint.
            report(b, b->text(), b->sizeHint().width(), b->width());
        }
    }
    for (QGroupBox *g : window->findChildren<QGroupBox *>()) {
        if (!g->isVisible() || g->title().isEmpty()) continue;
        // A group box's title needs its text width plus 16 px within the box's width.
        report(g, g->title(), QFontMetrics(g->font()).horizontalAdvance(plain(g->title())) + 16, g->width());
    }
    for (QTableView *t : window->findChildren<QTableView *>()) {
        // Tables without a model are skipped, as are hidden tables.
        if (!t->isVisible() || !t->model()) continue;
        QHeaderView *h = t->horizontalHeader();
        for (int c = 0; c < t->model()->columnCount(); ++c) {
            // Hidden and zero-width columns have no visible header to cut.
            if (h->isSectionHidden(c) || h->sectionSize(c) == 0) continue;
            const QString title = t->model()->headerData(c, Qt::Horizontal).toString();
            // The header's own room for its text: the section less the header's margins.
            const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            // The header title plus the header margin on each side must fit into the section's
            // width.
            report(t, title, QFontMetrics(h->font()).horizontalAdvance(title) + 2 * margin, h->sectionSize(c));
            // Barcodes are read digit by digit: a cut one is a wrong one.
            if (!title.startsWith(QStringLiteral("Codigo"))) continue;
            // Twice the style's focus-frame horizontal margin plus one on each side. With a margin
            // of 2, that is 2 × (2 + 1) = 6 px.
            const int cellMargins = 2 * (t->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, t) + 1);
            for (int r = 0; r < t->model()->rowCount(); ++r) {
                const QString cell = t->model()->index(r, c).data().toString();
                report(t, cell, QFontMetrics(t->font()).horizontalAdvance(cell) + cellMargins, t->columnWidth(c));
            }
        }
    }
    return cut;
}

void screenshot(const QString &name)
{
    // Without MERCALO_SCREENSHOTS, no picture is taken and no time is spent.
    const QString dir = qEnvironmentVariable("MERCALO_SCREENSHOTS");
    if (dir.isEmpty()) return;
    // qWait keeps processing events for 150 ms, so the window has painted before the screen is
    // captured.
    QTest::qWait(150);
    // execute() blocks until import exits and writes DIR/name.png. Its exit code is ignored, so a
    // failed capture does not fail the test.
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                  dir + QLatin1Char('/') + name + QStringLiteral(".png")});
}

} // namespace

// Qt Test runs each private slot as a test function. A slot ending in _data supplies the rows for
// the slot of the same name without the suffix.
class OpenedWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before every other test. If the Spanish translations cannot be loaded, the
        // whole run fails here rather than in each caption check.
        QVERIFY2(uikit::speakSpanish(*qApp), "Qt's Spanish translations are not installed (qt6-translations-l10n)");
    }

    void windowOpensWholeInItsPlace_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("paletteIndex");   // -1: the menu entry
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");         // twips of the window's inside; empty: its own rule
        QTest::addColumn<QString>("place");      // topLeft, rightEdge, help, euro
        QTest::addColumn<bool>("fixed");         // no minimise or maximise button

        // A row opened from the menu: the palette index is -1.
        auto menu = [](const char *row, const QString &m, const QString &i, const QString &name, QSize size,
                       const QString &place, bool fixed) {
            QTest::newRow(row) << m << i << -1 << name << size << place << fixed;
        };
        // A row opened from the palette: menu and item are left empty.
        auto pal = [](const char *row, int index, const QString &name, QSize size, const QString &place, bool fixed) {
            QTest::newRow(row) << QString() << QString() << index << name << size << place << fixed;
        };
        const QString tl = QStringLiteral("topLeft");
        // The expected name is the objectName of the widget inside the MDI subwindow. The same
        // window appears once per menu entry or palette button that reaches it.
        menu("Busca", QStringLiteral("&Archivio"), QStringLiteral("&Busca"), QStringLiteral("frmricerche"), QSize(10500, 4200), tl, false);
        menu("Imprenta Facturas", QStringLiteral("&Imprentas"), QStringLiteral("Imprenta Facturas "), QStringLiteral("fr_stampa_fat"), QSize(9600, 6600), tl, true);
        menu("Imprenta Facturas nuevas", QStringLiteral("&Imprentas"), QStringLiteral("Imprenta Facturas nuevas"), QStringLiteral("fat_man"), QSize(9900, 7800), tl, true);
        menu("Impuesto", QStringLiteral("&Cuadros"), QStringLiteral("&Impuesto"), QStringLiteral("frmaliquote"), QSize(6120, 4080), tl, false);
        menu("Clientes", QStringLiteral("&Cuadros"), QStringLiteral("&Clientes"), QStringLiteral("frmclienti"), QSize(6700, 5200), tl, false);
        menu("Proveedores", QStringLiteral("&Cuadros"), QStringLiteral("Proveedores "), QStringLiteral("frmfornitori"), QSize(6700, 5200), tl, false);
        menu("Almacen", QStringLiteral("&Cuadros"), QStringLiteral("A&lmacen"), QStringLiteral("frmmagazzino1"), QSize(10800, 7200), tl, false);
        menu("Articulos", QStringLiteral("&Cuadros"), QStringLiteral("A&rticulos"), QStringLiteral("frmarticoli"), QSize(10200, 6420), tl, false);
        menu("Proveedores y Articulos", QStringLiteral("&Cuadros"), QStringLiteral("Proveedores  &y Articulos"), QStringLiteral("frm_for_art"), QSize(6600, 5400), tl, false);
        menu("Razon Social", QStringLiteral("&Detalles"), QStringLiteral("&Razon Social"), QStringLiteral("frmragione"), QSize(3945, 4515), tl, true);
        menu("Cantidad de seguridad", QStringLiteral("&Detalles"), QStringLiteral("&Cantidad de seguridad"), QStringLiteral("frmsotto"), QSize(2880, 1050), tl, true);
        // The euro window has no fixed size in the table: its size and place are checked by the
        // "euro" rule in checkPlace.
        menu("Moneda unica Euro", QStringLiteral("&Detalles"), QStringLiteral("&Moneda unica Euro"), QStringLiteral("frm_euro"), QSize(), QStringLiteral("euro"), false);
        menu("Grafico mensual", QStringLiteral("&Graficos"), QStringLiteral("Grafico Rendimiento &mensual"), QStringLiteral("frgrafo1"), QSize(10575, 6045), tl, false);
        menu("Grafico Global", QStringLiteral("&Graficos"), QStringLiteral("Grafico Rendimiento &Global"), QStringLiteral("frgrafo2"), QSize(8010, 5670), tl, false);
        menu("Grafico Singular", QStringLiteral("&Graficos"), QStringLiteral("Grafico Rendimiento articulo &Singular"), QStringLiteral("frgrafo3"), QSize(8385, 6150), tl, false);
        // The help window opens from the menu title itself, so the item is empty. Its inside is
        // expected to be 2610 × 1595 twips.
        menu("Ayuda", QStringLiteral("A&yuda"), QString(), QStringLiteral("frhelp"), QSize(2610, 1995 - 400), QStringLiteral("help"), true);
        pal("palette Cargo de Almacen", 0, QStringLiteral("frmmagazzino1"), QSize(10800, 7200), tl, false);
        pal("palette Buscas", 1, QStringLiteral("frmricerche"), QSize(10500, 4200), tl, false);
        // The print palette window checks only its place at the right edge, not a size.
        pal("palette Imprentas", 2, QStringLiteral("frmstampe"), QSize(), QStringLiteral("rightEdge"), true);
        pal("palette Facturas", 3, QStringLiteral("fat_man"), QSize(9900, 7800), tl, true);
        pal("palette Listin General", 4, QStringLiteral("frmarticoli"), QSize(10200, 6420), tl, false);
        pal("palette Clientes", 5, QStringLiteral("frmclienti"), QSize(6700, 5200), tl, false);
        pal("palette Proveedores", 6, QStringLiteral("frmfornitori"), QSize(6700, 5200), tl, false);
        pal("palette Cantidad Seguridad", 7, QStringLiteral("frmsotto"), QSize(2880, 1050), tl, true);
        pal("palette Proveedores Articulos", 8, QStringLiteral("frm_for_art"), QSize(6600, 5400), tl, false);
        // The label window has an invalid size, so only its top-left place is checked.
        pal("palette Codigo de barra", 9, QStringLiteral("fr_barcode"), QSize(), tl, true);
    }
    void windowOpensWholeInItsPlace()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(int, paletteIndex);
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, place);
        QFETCH(bool, fixed);
        // Each row builds a fresh Program, so no window from an earlier row is already open or
        // brought forward.
        Program p;
        QVERIFY(p.palette());
        // An article with a whole EAN-13 barcode and the longest name.
        p.shop.addArticle(QStringLiteral("8412345678905"), QStringLiteral("ACEITE OLIVA VIRGEN"), 1250, 7.51);
        p.openFrom(menu, item, paletteIndex);
        QTest::qWait(20);   // anything the window left for the event loop
        QMdiSubWindow *sub = p.active();
        QVERIFY(sub);
        // The window found must be the active one, and the main window's lookup by name must
        // return that same subwindow.
        QCOMPARE(sub->widget()->objectName(), name);
        QCOMPARE(p.main->subWindow(name), sub);

        // Kept in a lambda so the same place checks run again after the window is brought forward.
        auto checkPlace = [&] {
            const QRect outer = sub->geometry();
            // QSize() is invalid, so rows with an empty size skip this comparison.
            if (size.isValid()) QCOMPARE(sub->widget()->size(), uikit::pxSize(size.width(), size.height()));
            const QSize area = p.area();
            if (place == QLatin1String("topLeft")) {
                QCOMPARE(outer.topLeft(), QPoint(0, 0));
            } else if (place == QLatin1String("rightEdge")) {
                // The frame's right edge sits px(20) inside the area's right edge at top 0. For
                // example, with an area 1000 px wide and a frame 300 px wide, x = 700 − px(20).
                QCOMPARE(outer.topLeft(), QPoint(area.width() - outer.width() - uikit::px(20), 0));
            } else if (place == QLatin1String("help")) {
                QCOMPARE(outer.topLeft(), FrHelp::placeFor(area, outer.size()));
            } else if (place == QLatin1String("euro")) {
                // Grown to 4740 x 5175 (in 200-twip steps from its load size) and moved up and
                // left in steps of a fiftieth of the area (a fifth of that across).
                const int w = uikit::twips(outer.width()), h = uikit::twips(outer.height());
                QVERIFY2(w >= 4740 - 15 && w < 4740 + 200 + 15, qPrintable(QString::number(w)));
                QVERIFY2(h >= 5175 - 15 && h < 5175 + 200 + 15, qPrintable(QString::number(h)));
                const int sw = uikit::twips(area.width()), sh = uikit::twips(area.height());
                const int top = uikit::twips(outer.top()), left = uikit::twips(outer.left());
                // With an area 10000 twips high, top must be above 5000 − 1762 − 200 − 15 = 3023
                // and at most 3253. With one 15000 wide, left must be above 7500 − 2385 − 60 − 15
                // = 5040 and at most 5130.
                QVERIFY2(top <= sh / 2 - 1762 + 15 && top > sh / 2 - 1762 - sh / 50 - 15, qPrintable(QString::number(top)));
                QVERIFY2(left <= sw / 2 - 2385 + 15 && left > sw / 2 - 2385 - sw / 250 - 15, qPrintable(QString::number(left)));
            }
            // Whatever the place rule, the whole frame must lie inside the MDI area, measured from
            // its own origin.
            QVERIFY2(QRect(QPoint(0, 0), area).contains(outer),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 leaves the document area %6x%7")
                                    .arg(name).arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                                    .arg(area.width()).arg(area.height())));
        };
        checkPlace();
        // A failing QCOMPARE inside the lambda returns only from the lambda, so the test has to
        // stop here itself.
        if (QTest::currentTestFailed()) return;
        qInfo("%s: inside %dx%d, frame at %d,%d", qPrintable(name), sub->widget()->width(), sub->widget()->height(),
              sub->x(), sub->y());

        // Its frame: fixed windows have neither minimise nor maximise button.
        const Qt::WindowFlags minMax = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
        // Fixed windows must lack both buttons but keep a title bar. The others must have both
        // buttons.
        if (fixed) {
            QVERIFY(!(sub->windowFlags() & minMax));
            QVERIFY(sub->windowFlags() & Qt::WindowTitleHint);
        } else {
            QCOMPARE(sub->windowFlags() & minMax, minMax);
        }
        // The frame shows the same title as the widget inside it.
        QCOMPARE(sub->windowTitle(), sub->widget()->windowTitle());

        // Nothing cut off.
        const QStringList cut = cutTexts(sub->widget());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // Palette rows add "-palette" to the name, so they do not overwrite the picture of the
        // same window opened from the menu.
        screenshot(name + (paletteIndex >= 0 ? QStringLiteral("-palette") : QString()));

        // Brought forward again after another window: the same window, where it was.
        const QRect before = sub->geometry();
        // Another window is opened so this one is no longer active. For the help window, the
        // safety-stock window is used instead of help.
        p.main->open(name == QLatin1String("frhelp") ? QStringLiteral("frmsotto") : QStringLiteral("frhelp"));
        QVERIFY(p.active() != sub);
        // Opening it a second time must bring back the same subwindow, not a new one, with its
        // frame unmoved.
        p.openFrom(menu, item, paletteIndex);
        QCOMPARE(p.active(), sub);
        QCOMPARE(sub->geometry(), before);
        checkPlace();
    }

    void setupWindowWhole()
    {
        Program p;
        QStringList cut;
        QString name;
        // The zero timer is queued before the menu is used. It finds the setup dialog only if it
        // runs while that dialog is the active modal widget. Closing the dialog lets openFrom
        // return. If no modal widget shows up, name stays empty and the comparison below fails.
        QTimer::singleShot(0, this, [&] {
            QWidget *setup = QApplication::activeModalWidget();
            if (!setup) return;
            name = setup->objectName();
            cut = cutTexts(setup);
            screenshot(name);
            setup->close();
        });
        p.openFrom(QStringLiteral("&Detalles"), QStringLiteral("&Formado"), -1);
        QCOMPARE(name, QStringLiteral("frmsetup"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    void windowOpenedFromAnotherWindow()
    {
        Program p;
        // Palette button 2 opens the print window, as in the "palette Imprentas" row.
        QTest::mouseClick(p.palette()->button(2), Qt::LeftButton);
        QWidget *stampe = p.activeWindow();
        QCOMPARE(stampe->objectName(), QStringLiteral("frmstampe"));
        QPushButton *existing = nullptr;
        // The button is found by its caption; if several match, the last one found wins.
        for (QPushButton *b : stampe->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("Facturas Existentes")) existing = b;
        QVERIFY(existing);
        QTest::mouseClick(existing, Qt::LeftButton);
        QCOMPARE(p.activeWindow()->objectName(), QStringLiteral("fr_stampa_fat"));
        QCOMPARE(p.active()->geometry().topLeft(), QPoint(0, 0));
        // The inside is compared in plain pixels here: 640 × 440.
        QCOMPARE(p.activeWindow()->size(), QSize(640, 440));
        QVERIFY(QRect(QPoint(0, 0), p.area()).contains(p.active()->geometry()));

        // The label window from the article window's "&Etiqueta", with the article's barcode.
        p.shop.addArticle(QStringLiteral("8412345678905"), QStringLiteral("CAFE MOLIDO"), 450, 2.70);
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("A&rticulos"), -1);
        // Command2 is the "&Etiqueta" button, as checked by name in
        // sharedLetterMovesTheFocusAndPressesNothing.
        QTest::mouseClick(p.activeWindow()->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
        QWidget *labels = p.activeWindow();
        QCOMPARE(labels->objectName(), QStringLiteral("fr_barcode"));
        // The label window receives the article's barcode in its Text1 box.
        QCOMPARE(labels->findChild<QLineEdit *>(QStringLiteral("Text1"))->text(), QStringLiteral("8412345678905"));
        QCOMPARE(p.active()->geometry().topLeft(), QPoint(0, 0));
        QVERIFY(QRect(QPoint(0, 0), p.area()).contains(p.active()->geometry()));
        // The label window is framed as fixed: no minimise or maximise button.
        QVERIFY(!(p.active()->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    }

    void paletteAndDateBarAreFramedAsTheyAsk()
    {
        Program p;
        // The palette and date bar are looked up without opening them, so they must exist once the
        // Program is built.
        QMdiSubWindow *palette = p.main->subWindow(QStringLiteral("frpalette"));
        QVERIFY(palette);
        QCOMPARE(palette->geometry().topLeft(), QPoint(0, 0));
        QVERIFY(!(palette->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        // cutTexts runs a second time only to build the failure message.
        QVERIFY2(cutTexts(palette->widget()).isEmpty(), qPrintable(cutTexts(palette->widget()).join(QStringLiteral("; "))));
        QMdiSubWindow *date = p.main->subWindow(QStringLiteral("frdate"));
        QVERIFY(date);
        QVERIFY(date->windowFlags() & Qt::FramelessWindowHint);
        // The date bar's inside is 4965 × 570 twips, converted the same way as the sizes in the
        // table.
        QCOMPARE(date->widget()->size(), uikit::pxSize(4965, 570));
        QVERIFY(cutTexts(date->widget()).isEmpty());
    }

    // Alt+letter goes to the active window's control with that letter before the menu's title.
    void altKeysReachTheActiveWindowFirst_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("paletteIndex");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");   // the caption of the button pressed
        QTest::newRow("article graph, Alt+G") << QStringLiteral("&Graficos") << QStringLiteral("Grafico Rendimiento articulo &Singular")
                                              << -1 << int(Qt::Key_G) << QStringLiteral("&Grafico");
        // Palette index 9 opens the label window, as in the data rows above.
        QTest::newRow("label window, Alt+I") << QString() << QString() << 9 << int(Qt::Key_I) << QStringLiteral("&Imprenta");
        QTest::newRow("reprint window, Alt+A") << QStringLiteral("&Imprentas") << QStringLiteral("Imprenta Facturas ") << -1
                                               << int(Qt::Key_A) << QStringLiteral("&Anula");
    }
    void altKeysReachTheActiveWindowFirst()
    {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(int, paletteIndex);
        QFETCH(int, key);
        QFETCH(QString, button);
        Program p;
        p.openFrom(menu, item, paletteIndex);
        QWidget *window = p.activeWindow();
        QVERIFY(window);
        QPushButton *target = nullptr;
        // The target is matched on the caption including its '&', so "&Grafico" matches but
        // "Grafico" does not.
        for (QPushButton *b : window->findChildren<QPushButton *>())
            if (b->text() == button) target = b;
        QVERIFY(target);
        QSignalSpy pressed(target, &QAbstractButton::clicked);
        p.altKey(Qt::Key(key));
        // The key must click the button exactly once.
        QCOMPARE(pressed.size(), 1);
        // No popup means the menu bar did not also take the letter.
        QVERIFY(!QApplication::activePopupWidget());   // no menu opened
    }

    void sharedLetterMovesTheFocusAndPressesNothing()
    {
        Program p;
        // The article row is added before the window opens, so the window has a record loaded.
        p.shop.addArticle(QStringLiteral("8412345678905"), QStringLiteral("CAFE MOLIDO"), 450, 2.70);
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("A&rticulos"), -1);
        QWidget *window = p.activeWindow();
        QCOMPARE(window->objectName(), QStringLiteral("frmarticoli"));
        auto *deleteButton = window->findChild<QPushButton *>(QStringLiteral("cmdDelete"));
        auto *labelButton = window->findChild<QPushButton *>(QStringLiteral("Command2"));
        QVERIFY(deleteButton && labelButton);
        QCOMPARE(deleteButton->text(), QStringLiteral("&Elimitacion"));
        QCOMPARE(labelButton->text(), QStringLiteral("&Etiqueta"));
        QSignalSpy deletes(deleteButton, &QAbstractButton::clicked);
        QSignalSpy labels(labelButton, &QAbstractButton::clicked);
        // The count is taken now, so any message caused by the key presses would show as a
        // difference.
        const qsizetype messages = p.shop.messages.shown.size();
        // The focus goes from one to the other and back, in the window's tab order.
        QCOMPARE(uikit::mnemonicControls(window, Qt::Key_E).size(), 2);
        p.altKey(Qt::Key_E);
        QWidget *first = QApplication::focusWidget();
        // Which of the two comes first depends on the window's tab order, so either is accepted.
        // The next presses must alternate.
        QVERIFY(first == deleteButton || first == labelButton);
        QWidget *second = first == deleteButton ? labelButton : deleteButton;
        p.altKey(Qt::Key_E);
        QCOMPARE(QApplication::focusWidget(), second);
        p.altKey(Qt::Key_E);
        QCOMPARE(QApplication::focusWidget(), first);
        // Neither button may be clicked and no message may appear: a shared letter only moves the
        // focus.
        QCOMPARE(deletes.size(), 0);
        QCOMPARE(labels.size(), 0);
        QCOMPARE(p.shop.messages.shown.size(), messages);
        QVERIFY(!QApplication::activePopupWidget());
    }

    void menuKeysWorkWhereTheWindowHasNoSuchLetter()
    {
        Program p;
        p.openFrom(QStringLiteral("&Graficos"), QStringLiteral("Grafico Rendimiento articulo &Singular"), -1);
        QCOMPARE(p.activeWindow()->objectName(), QStringLiteral("frgrafo3"));
        // "&Detalles": no control of the article graph has D.
        p.altKey(Qt::Key_D);
        // QTRY_VERIFY keeps polling with a timeout, since the menu may open only after further
        // events are processed.
        QTRY_VERIFY(QApplication::activePopupWidget());
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->title(), QStringLiteral("&Detalles"));
        // The first Escape closes the menu. The second goes to any popup still open, or else to
        // the main window, so the menu bar leaves its keyboard state before the Program is
        // destroyed.
        QTest::keyClick(menu, Qt::Key_Escape);
        QTest::keyClick(QApplication::activePopupWidget() ? QApplication::activePopupWidget() : p.main.get(), Qt::Key_Escape);
    }

    void questionBoxSpeaksSpanish()
    {
        // The Spanish captions must come from the loaded translations, since the process locale is
        // C.
        QCOMPARE(qgetenv("LC_ALL"), QByteArray("C"));   // the machine speaks no Spanish
        // The parent is never shown; it only owns the message boxes.
        QWidget parent;
        uikit::QtMessages messages(&parent);
        QStringList captions;
        // The timer runs inside the modal loop of the box that ask() opens. It collects every
        // caption and answers No.
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton *b : box->buttons()) captions << plain(b->text());
            // Pressing No makes ask() return false, which the check below expects.
            box->button(QMessageBox::No)->click();
        });
        QVERIFY(!messages.ask(QStringLiteral("Imprentar cantidad de seguridad?")));
        // Sorting makes the comparison independent of the order the style lays the buttons out in.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("No"), QStringLiteral("Sí")}));

        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            // The information box is expected to hold a single button, whose caption is read and
            // then clicked.
            captions = {plain(box->buttons().value(0)->text())};
            box->buttons().value(0)->click();
        });
        messages.inform(QStringLiteral("Introducir numeros"));
        QCOMPARE(captions, QStringList{QStringLiteral("Aceptar")});
    }

    void childWindowMenuAndCalendarSpeakSpanish()
    {
        Program p;
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("&Impuesto"), -1);
        QStringList entries;
        // The subwindow's system menu comes from Qt. Its entries must be translated, so "Cerrar"
        // is present and "Close" is absent.
        for (QAction *a : p.active()->systemMenu()->actions())
            if (!a->isSeparator()) entries << plain(a->text());
        QVERIFY2(entries.contains(QStringLiteral("Cerrar")), qPrintable(entries.join(QLatin1Char(','))));
        QVERIFY2(!entries.contains(QStringLiteral("Close")), qPrintable(entries.join(QLatin1Char(','))));
        QCOMPARE(QLocale().language(), QLocale::Spanish);
        // In QLocale, month 1 is January and day 1 is Monday.
        QCOMPARE(QLocale().monthName(1), QStringLiteral("enero"));
        QCOMPARE(QLocale().dayName(1), QStringLiteral("lunes"));
    }

    void emptyRecordCaptionCountsFromZero()
    {
        Program p;
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("&Clientes"), -1);
        QCOMPARE(p.activeWindow()->objectName(), QStringLiteral("frmclienti"));
        // An empty customer table makes the window say so exactly once when it opens.
        QCOMPARE(p.shop.messages.texts(), QStringList{QStringLiteral("Ningun record encontrado!")});
        auto *caption = p.activeWindow()->findChild<QLabel *>(QStringLiteral("caption"));
        QVERIFY(caption);
        QCOMPARE(caption->text(), QStringLiteral("Record: 0"));   // a new row: position -1
        // Still at its place after the message, and the palette still where it was.
        QCOMPARE(p.active()->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(p.main->subWindow(QStringLiteral("frpalette"))->geometry().topLeft(), QPoint(0, 0));
    }

    void customerBoxesPutTheCaretAtTheEnd()
    {
        Program p;
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("Proveedores "), -1);
        // The name box, where the window puts the focus.
        auto *name = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(name);
        QVERIFY(p.activeWindow()->isAncestorOf(name));
        // The box is emptied first, so the typed text is the whole value.
        name->clear();
        QTest::keyClicks(name, QStringLiteral("ab12"));
        // Lower-case typing is stored in upper case.
        QCOMPARE(name->text(), QStringLiteral("AB12"));
        // Typed into the middle, upper case already: the caret still goes to the end.
        name->setCursorPosition(1);
        QTest::keyClick(name, Qt::Key_3);
        QCOMPARE(name->text(), QStringLiteral("A3B12"));
        // 5 is the length of "A3B12": the caret sits after the last character.
        QCOMPARE(name->cursorPosition(), 5);
    }

    // Two PCs on one database: the code a new customer shows is taken by the other PC before the
    // row is saved. The row is stored with the next code, the box shows it, and the program's
    // own message box says so.
    void customerCodeTakenByAnotherPc()
    {
        Program p;
        // With customer 1 already stored, a new customer is offered code 2.
        p.shop.exec(QStringLiteral("insert into clienti (cod_cli, nome) values (1, 'ROSSI')"));
        p.openFrom(QString(), QString(), 5);   // the palette's Clientes
        QWidget *w = p.activeWindow();
        QVERIFY(w);
        QCOMPARE(w->objectName(), QStringLiteral("frmclienti"));
        // cmdAdd starts a new row: the code box shows the next code and the focus moves to the
        // name box.
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdAdd")), Qt::LeftButton);
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("txtFields(0)"));
        // While the row is new, the code is shown with a leading space. After saving, it is shown
        // without one.
        QCOMPARE(code->text(), QStringLiteral(" 2"));
        auto *name = w->findChild<QLineEdit *>(QStringLiteral("txtFields(1)"));
        QCOMPARE(QApplication::focusWidget(), name);
        QTest::keyClicks(name, QStringLiteral("perez"));
        {
            // A second handle on the same database file inserts code 2 before this window saves.
            // otherPc is destroyed at the end of the block.
            auto otherPc = Database::open(p.shop.dbPath());
            otherPc->execute(QStringLiteral("insert into clienti (cod_cli, nome) values (2, 'GARCIA')"));
        }

        // The real message box, read and closed as the user would.
        uikit::QtMessages boxes(p.main.get());
        p.shop.ctx.messages = &boxes;
        QString said;
        // The box opens inside a key press and blocks in its own loop. A repeating 20 ms timer
        // keeps looking for it from within that loop.
        QTimer watch;
        watch.setInterval(20);
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            // Stopped first, so a later tick cannot read or click a second box.
            watch.stop();
            said = box->text();
            screenshot(QStringLiteral("frmclienti-code-taken"));
            box->buttons().value(0)->click();
        });
        watch.start();
        // Enter from field to field; Enter in the discount saves.
        for (int i = 0; i < 8; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        watch.stop();
        // Restored, so later messages go back to the recording list, which the Program owns.
        p.shop.ctx.messages = &p.shop.messages;

        // The message names both the taken code and the code actually used.
        QCOMPARE(said, QStringLiteral("El codigo 2 ya fue usado en otro puesto: el cliente se registro con el codigo 3"));
        QCOMPARE(code->text(), QStringLiteral("3"));   // the stored row, as shown after every save
        QCOMPARE(p.shop.value(QStringLiteral("select nome from clienti where cod_cli=3")).toString(), QStringLiteral("PEREZ"));
        QCOMPARE(p.shop.value(QStringLiteral("select nome from clienti where cod_cli=2")).toString(), QStringLiteral("GARCIA"));
        // Three rows: ROSSI with code 1, GARCIA with code 2 from the other handle, and PEREZ with
        // code 3.
        QCOMPARE(p.shop.value(QStringLiteral("select count(*) from clienti")).toInt(), 3);
    }

    // The article window's leaving rules answer a move within the window, not a click into
    // another one.
    void articleLeavingRulesStayInTheWindow()
    {
        Program p;
        p.shop.addArticle(QStringLiteral("8412345678905"), QStringLiteral("CAFE MOLIDO"), 450, 2.70);
        p.openFrom(QStringLiteral("&Cuadros"), QStringLiteral("A&rticulos"), -1);
        QWidget *articles = p.activeWindow();
        // txtFields(7) is the article's barcode box.
        auto *barcode = articles->findChild<QLineEdit *>(QStringLiteral("txtFields(7)"));
        QVERIFY(barcode);
        barcode->setFocus();
        barcode->selectAll();
        // The "12" typed over the selection is two digits, fewer than the four that the rule asks
        // for.
        QTest::keyClicks(barcode, QStringLiteral("12"));
        // Messages are cleared so that only the ones caused from here on are counted.
        p.shop.messages.clear();
        // A click on the palette opens another window: the barcode box is not left.
        QTest::mouseClick(p.palette()->button(7), Qt::LeftButton);
        QCOMPARE(p.activeWindow()->objectName(), QStringLiteral("frmsotto"));
        QVERIFY(p.shop.messages.shown.isEmpty());
        // Back in the article window, Tab leaves the box and the rule speaks.
        p.main->open(QStringLiteral("frmarticoli"));
        barcode->setFocus();
        QCOMPARE(QApplication::focusWidget(), barcode);
        QTest::keyClick(barcode, Qt::Key_Tab);
        // Tab is a move within the window, so the barcode rule shows its message once.
        QCOMPARE(p.shop.messages.texts(), QStringList{QStringLiteral("Introducir codigo de barra\nde almenos 4 numeros!")});
    }

    // Without a text editor on the machine the program shows the file itself.
    void textFilesOpenWithoutAnEditor_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("file");
        QTest::newRow("Mercalo") << QStringLiteral("&Mercalo") << QStringLiteral("about.txt");
        QTest::newRow("Requisitos") << QStringLiteral("&Requisitos") << QStringLiteral("leggi.txt");
        QTest::newRow("Lectura automatica listin") << QStringLiteral("&Lectura automatica listin") << QStringLiteral("carico.txt");
    }
    void textFilesOpenWithoutAnEditor()
    {
        QFETCH(QString, item);
        QFETCH(QString, file);
        Program p;
        // The file is written where the program looks for it, under the shop's path.
        QFile f(p.shop.ctx.path(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has CRLF line ends; the viewer is expected to show plain LF.
        f.write("Mercalo necesita un PC con\r\ndos puertos serie y una impresora.\r\n");
        f.close();
        // The outside runner reports failure, so starting the editor fails and the program falls
        // back to its own viewer.
        p.shop.outside.result = false;
        p.openFrom(QStringLiteral("&Informacion"), item, -1);
        // Exactly one start is attempted: the editor, with the file's full path.
        QCOMPARE(p.shop.outside.started, QStringList{QStringLiteral("editor:") + p.shop.ctx.path(file)});
        auto *viewer = qobject_cast<FrmTesto *>(p.activeWindow());
        QVERIFY(viewer);
        QCOMPARE(viewer->textBox()->toPlainText(), QStringLiteral("Mercalo necesita un PC con\ndos puertos serie y una impresora.\n"));
        QVERIFY(viewer->textBox()->isReadOnly());
        // The viewer's frame is titled with the bare file name.
        QCOMPARE(p.active()->windowTitle(), file);
        QVERIFY(QRect(QPoint(0, 0), p.area()).contains(p.active()->geometry()));
        // The fallback is silent: no message tells the user that the editor failed.
        QVERIFY(p.shop.messages.shown.isEmpty());
        screenshot(QStringLiteral("frmtesto"));

        // With an editor the program's window stays shut.
        Program q;
        q.openFrom(QStringLiteral("&Informacion"), item, -1);
        QVERIFY(!q.main->find(QStringLiteral("frmtesto")));
    }
};

// QTEST_MAIN supplies main(), which creates the QApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(OpenedWindowsTest)
#include "tst_opened_windows.moc"
