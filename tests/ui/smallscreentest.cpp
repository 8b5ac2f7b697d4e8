#include "testregistry.h"
#include "uifixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Everything the operator must be able to reach, the bottom frames too.
QList<QWidget *> reachable(frmMain &w)
{
    return {w.Frame2,      w.Picture1,  w.cmdApply,   w.cmdLogin,     w.cmdLogout,
            w.cmdMuteList, w.cmdAbout,  w.cmdExit,    w.Frame1,       w.cmdNext,
            w.Frame3,      w.chkLogInd, w.txtMessage, w.chkReconnect, w.chkAlert};
}

QRect inViewport(QWidget *widget, QWidget *viewport)
{
    return {widget->mapTo(viewport, QPoint()), widget->size()};
}
} // namespace

// The main window on a screen smaller than it. CTest runs this on the
// usual offscreen screen, on one of 800 x 480, and on 1280 x 800 at a
// scale factor of 2 (640 x 400 to the window); every case holds on each.
class SmallScreenTest final : public QObject
{
    Q_OBJECT

private slots:
    // It opens inside the screen, leaving room for a title bar, and whole
    // (with nothing to scroll) wherever the screen has room for that.
    void opensInsideTheScreen()
    {
        UiFixture f;
        const QRect available = f.window->screen()->availableGeometry();
        QVERIFY2(f.window->width() <= available.width() && f.window->height() + 24 <= available.height(),
                 qPrintable(u"%1x%2 on %3x%4"_s.arg(f.window->width())
                                .arg(f.window->height())
                                .arg(available.width())
                                .arg(available.height())));
        const QSize whole = f.window->scrollArea->widget()->minimumSizeHint();
        const bool roomy =
            whole.width() + 16 <= available.width() && whole.height() + 48 <= available.height();
        QTRY_COMPARE(f.window->scrollArea->verticalScrollBar()->isVisible(), !roomy);
    }

    // Made smaller than its content, the window keeps its size, and every
    // frame and button can be scrolled fully into view.
    void everyControlCanBeScrolledTo_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800 x 480 less a title bar") << QSize(784, 432);
        QTest::newRow("640 x 400 less a title bar") << QSize(624, 352);
        QTest::newRow("half of that") << QSize(320, 176);
    }
    void everyControlCanBeScrolledTo()
    {
        QFETCH(QSize, size);
        UiFixture f;
        f.window->resize(size);
        QTRY_COMPARE(f.window->size(), size);
        QScrollArea &scroll = *f.window->scrollArea;
        QWidget *viewport = scroll.viewport();
        for (QWidget *widget : reachable(*f.window)) {
            const char *name = widget->metaObject()->className();
            // In the content's coordinates, which scrolling moves as a whole.
            const QRect place(widget->mapTo(scroll.widget(), QPoint()), widget->size());
            if (widget->width() <= viewport->width() && widget->height() <= viewport->height()) {
                scroll.ensureVisible(place.center().x(), place.center().y(), place.width() / 2 + 1,
                                     place.height() / 2 + 1);
                QVERIFY2(viewport->rect().contains(inViewport(widget, viewport)), name);
            } else {
                // Larger than the view: each corner can be brought into it.
                for (const QPoint corner : {place.topLeft(), place.bottomRight()}) {
                    scroll.ensureVisible(corner.x(), corner.y(), 1, 1);
                    QVERIFY2(viewport->rect().contains(widget->mapTo(viewport, corner - place.topLeft())),
                             name);
                }
            }
        }
    }
};

TEVO_TEST_CLASS(SmallScreenTest)
#include "smallscreentest.moc"
