#include "stderrnotifier.h"

#include "stderrline.h"

#include "fleet/slotpanel.h"

namespace {
// A message is one line whatever it holds, so scripts can read them.
void writeOneLine(const QString &kind, const QString &text)
{
    QString line = text;
    line.replace(u'\r', u' ').replace(u'\n', u' ');
    writeStderrLine(kind + line);
}
} // namespace

void StderrNotifier::showMessage(const QString &text)
{
    if (m_panel && m_panelShown && !m_slotNamed) {
        writeStderrLine(
            QStringLiteral("status: slot %1 %2").arg(m_panel->slotNumber()).arg(m_panel->status()));
        m_slotNamed = true;
    }
    writeOneLine(QStringLiteral("message: "), text);
}

void StderrNotifier::showNote(const QString &text)
{
    if (m_notesShown)
        writeOneLine(QStringLiteral("note: "), text);
}

void StderrNotifier::slotNamed(int slot)
{
    if (m_panel && m_panel->slotNumber() == slot)
        m_slotNamed = true;
}

void StderrNotifier::nameSlotsOf(SlotPanel &panel)
{
    m_panel = &panel;
    m_slotNamed = false;
    QObject::connect(&panel, &SlotPanel::currentSlotChanged, &panel, [this] { m_slotNamed = false; });
    QObject::connect(&panel, &SlotPanel::shown, &panel, [this] { m_panelShown = true; });
}
