/*
 * Shows queued texts one box at a time: showMessage() calls showNext() only when no box is up, and
 * the finished signal of a box brings the next.
 */
#include "messageboxes.h"

#include "programversion.h"

#include <QMessageBox>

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
    m_current = box;
    connect(box, &QMessageBox::finished, this, [this, box] {
        // The box still exists here, as its deletion comes later; left set, m_current would make
        // showMessage() queue a text that nothing then shows.
        if (m_current == box)
            m_current = nullptr;
        showNext();
    });
    box->open();
    emit opened(box);
}
