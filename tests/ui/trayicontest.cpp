#include "testregistry.h"
#include "uifixture.h"

#include "ui/private/trayicon.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Where the desktop has no notification area (as under the offscreen
// platform), minimising must stay an ordinary minimise. The real tray is
// tested by realtray.sh under Xvfb.
class TrayIconTest final : public QObject
{
    Q_OBJECT

private slots:
    void withoutTrayMinimiseKeepsTheWindowReachable()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("this desktop has a notification area; realtray.sh tests it");
        UiFixture f;
        f.window->showMinimized();
        QTRY_VERIFY(f.window->isMinimized());
        f.window->tray().minimised();
        QCoreApplication::processEvents();
        QVERIFY(f.window->isVisible());
        QVERIFY(!f.window->tray().isShown());
        // A press on an icon that is not there does nothing.
        f.window->tray().activated(QSystemTrayIcon::Trigger);
        QVERIFY(f.window->isMinimized());
    }
};

TEVO_TEST_CLASS(TrayIconTest)
#include "trayicontest.moc"
