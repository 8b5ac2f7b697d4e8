#include "messageboxes.h"

#include "private/programversion.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {
// Qt sizes a box for its text and leaves the title only 50 pixels more,
// but a window manager's title bar also holds the window's icon and three
// buttons: over a short message openbox cut the title to "TeV... eBot". A
// spacer keeps the box as wide as the whole title, those four and a margin
// at each end, each about as wide as the bar is high. Titles are drawn bold
// by most themes.
void makeRoomForTitle(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int Squares = 6; // the icon, three buttons, two margins
    const int barHeight = metrics.height() + 10;
    const int width = metrics.horizontalAdvance(box.windowTitle()) + Squares * barHeight;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Runs a step once, at the first exposure of a window.
class WindowPlacedWatch final : public QObject
{
public:
    WindowPlacedWatch(QWidget &window, std::function<void()> placed)
        : QObject(&window), m_placed(std::move(placed))
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            m_placed();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_placed;
};
} // namespace

MessageBoxes::MessageBoxes(QObject *parent) : QObject(parent) {}

void MessageBoxes::showMessage(const QString &text)
{
    m_waiting.enqueue(text);
    if (!m_current)
        showNext();
}

void MessageBoxes::showNext()
{
    if (m_waiting.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::NoIcon, ProgramVersion::Title, m_waiting.dequeue(),
                                QMessageBox::Ok, m_window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Texts come from the core and from people's names: never rich text.
    box->setTextFormat(Qt::PlainText);
    makeRoomForTitle(*box);
    m_current = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        if (m_current == box)
            m_current = nullptr;
        showNext();
    });
    box->open();
    keepOverWindow(box);
    emit opened(box);
}

void MessageBoxes::keepOverWindow(QMessageBox *box)
{
    // A box raised at start-up opens before the window manager has placed
    // the window, so Qt centres it over where the window was not yet: at
    // the screen's left edge under openbox. Once the window is on the
    // screen, the box moves over it.
    QWidget *window = m_window;
    if (!window || !window->isVisible() || !window->windowHandle() || window->windowHandle()->isExposed())
        return;
    auto *watch = new WindowPlacedWatch(*window, [box = QPointer<QMessageBox>(box), window] {
        if (!box || !box->isVisible())
            return;
        QRect frame = box->frameGeometry();
        // On a loaded machine the window can be placed before the box has
        // its size, and a box taken as empty would be centred by its corner
        // and clamped as if it had no width; it will be its size hint.
        const QSize least = box->minimumSizeHint();
        if (frame.width() < least.width() || frame.height() < least.height())
            frame.setSize(frame.size().expandedTo(box->sizeHint()));
        frame.moveCenter(window->frameGeometry().center());
        if (const QScreen *screen = window->screen()) {
            const QRect available = screen->availableGeometry();
            frame.moveLeft(std::clamp(frame.left(), available.left(),
                                      std::max(available.left(), available.right() - frame.width())));
            frame.moveTop(std::clamp(frame.top(), available.top(),
                                     std::max(available.top(), available.bottom() - frame.height())));
        }
        box->move(frame.topLeft());
    });
    connect(box, &QObject::destroyed, watch, &QObject::deleteLater);
}
