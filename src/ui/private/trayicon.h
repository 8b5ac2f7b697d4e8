#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <functional>

class QWidget;

// The notification-area icon of a minimised main window: minimising hides
// the window off the taskbar and shows the icon with the tip of that
// moment; a left-button press restores the window and removes the icon;
// every other mouse action does nothing. Where the desktop has no
// notification area, minimising stays an ordinary minimise, so the window
// never becomes unreachable.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    using TipSource = std::function<QString()>;

    TrayIcon(QWidget &window, TipSource tip, QObject *parent = nullptr);

    bool isShown() const { return m_icon.isVisible(); }
    QString toolTip() const { return m_icon.toolTip(); }

    // The window was minimised: to the tray when there is one.
    void minimised();
    // The icon's activation, as the desktop reports it.
    void activated(QSystemTrayIcon::ActivationReason reason);
    // Exit and closing remove the icon, whether or not it is shown.
    void remove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &m_window;
    TipSource m_tip;
    QSystemTrayIcon m_icon;
};
