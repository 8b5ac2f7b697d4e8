#include "trayicon.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
// The core keeps the tip as its fixed-width field: the text, a NUL, spaces.
QString tipText(const QString &field)
{
    const qsizetype end = field.indexOf(QChar(u'\0'));
    return end < 0 ? field.trimmed() : field.left(end);
}
} // namespace

TrayIcon::TrayIcon(QWidget &window, TipSource tip, QObject *parent)
    : QObject(parent), m_window(window), m_tip(std::move(tip))
{
    m_icon.setIcon(window.windowIcon());
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
    window.installEventFilter(this);
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_window && event->type() == QEvent::WindowStateChange &&
        (m_window.windowState() & Qt::WindowMinimized))
        minimised();
    return QObject::eventFilter(watched, event);
}

void TrayIcon::minimised()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable() || m_icon.isVisible())
        return;
    m_icon.setToolTip(tipText(m_tip()));
    m_icon.show();
    // Hiding inside the state change itself confuses some window managers.
    QTimer::singleShot(0, &m_window, [this] {
        if (m_icon.isVisible())
            m_window.hide();
    });
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    // The desktop reports the left button's press as Trigger; the press
    // restores at once, so a double click's second press finds no icon.
    if (reason != QSystemTrayIcon::Trigger || !m_icon.isVisible())
        return;
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    m_icon.hide();
}

void TrayIcon::remove()
{
    m_icon.hide();
}
