#include "messageboxes.h"

#include "programversion.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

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
    emit opened(box);
}
