#pragma once
// The program as the user starts it, for window tests: a test shop, the start-up routine and the
// real main window of 1024 x 768, with no serial lines and no exit.
#include "shell/Startup.h"
#include "shell/ui/FrPalette.h"
#include "shell/ui/MainWindow.h"
#include "support/TestShop.h"

#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace mercalo::test {

inline shell::MainWindow::Options quietOptions()
{
    shell::MainWindow::Options o;
    o.lineOpener = [](const QString &, QString *) { return std::unique_ptr<link::SerialLine>(); };
    o.exitNow = [] {};
    return o;
}

// One program as the user starts it, with its main window of 1024 x 768.
struct Program {
    TestShop shop;
    std::unique_ptr<shell::MainWindow> main;

    Program()
    {
        shop.exec(QStringLiteral("update generale set ser1=0, ser2=0 where cod_gen=1"));
        shell::startupRoutine(shop.ctx, {});
        main = std::make_unique<shell::MainWindow>(shop.ctx, quietOptions());
        main->resize(1024, 768);
        main->show();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get())) qWarning("the main window is not active");
        main->load();
    }
    ~Program()
    {
        main.reset();
        QTest::qWait(0);
    }

    QMdiSubWindow *active() const { return main->mdiArea()->activeSubWindow(); }
    QWidget *activeWindow() const { return active() ? active()->widget() : nullptr; }
    QSize area() const { return main->mdiArea()->viewport()->size(); }
    shell::FrPalette *palette() const { return qobject_cast<shell::FrPalette *>(main->find(QStringLiteral("frpalette"))); }

    void openFrom(const QString &menu, const QString &item, int paletteIndex)
    {
        if (paletteIndex >= 0) {
            QTest::mouseClick(palette()->button(paletteIndex), Qt::LeftButton);
        } else {
            QAction *a = main->menuAction(menu, item);
            QVERIFY2(a, qPrintable(menu + QLatin1Char('/') + item));
            a->trigger();
        }
    }
    // Alt+key as the user types it, to whatever has the focus.
    void altKey(Qt::Key key)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : main.get(), key, Qt::AltModifier);
    }
};

} // namespace mercalo::test
