#pragma once

#include "frmabout.h"
#include "frmmutelist.h"

#include <QPointer>
#include <QWidget>

#include <array>

class Fleet;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QScrollArea;
class SlotPanel;
class TrayIcon;

// The main window: a view of the fleet's panel. It shows what the panel
// announces and passes every edit and click straight on to the core; it
// holds no fleet logic of its own.
class frmMain final : public QWidget
{
    Q_OBJECT

public:
    explicit frmMain(Fleet &fleet, QWidget *parent = nullptr);
    ~frmMain() override;

    TrayIcon &tray() { return *m_tray; }
    frmAbout *aboutBox() const { return m_about; }
    frmMuteList *muteListWindow() const { return m_muteList; }

    // Text box txtDetails(column), 1 to 10; column 7 has none (nullptr).
    QLineEdit *txtDetails(int column) const { return m_details.at(column - 1); }

    // Holds the frames and buttons below, so the window may be smaller.
    QScrollArea *scrollArea = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QLabel *Picture1 = nullptr;
    QPushButton *cmdApply = nullptr;
    QPushButton *cmdLogin = nullptr;
    QPushButton *cmdLogout = nullptr;
    QPushButton *cmdMuteList = nullptr;
    QPushButton *cmdAbout = nullptr;
    QPushButton *cmdExit = nullptr;
    QLabel *lblBotNum = nullptr;
    QLabel *lblBotNumber = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *cmdPrevious = nullptr;
    QPushButton *cmdNext = nullptr;
    QRadioButton *optLog = nullptr;
    QRadioButton *optNotLog = nullptr;
    QCheckBox *chkLogMain = nullptr;
    QCheckBox *chkLogInd = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtMessage = nullptr;
    QLabel *Label2 = nullptr;
    QRadioButton *chkReconnect = nullptr;
    QRadioButton *chkAlert = nullptr;

signals:
    // The operator closed the window: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QGroupBox *buildLoginDetails();
    QGroupBox *buildBotStatus();
    QGroupBox *buildLoggingOptions();
    QGroupBox *buildBotOptions();
    QLayout *buildButtonColumn();
    void connectPanel();
    // The opening size: whole where the screen has room, else the screen.
    QSize naturalSize(const QSize &contentMinimum) const;

    // What the panel announces.
    void ShowCurrentSlot();
    void showDetail(int column, const QString &text);
    void showStatus(int slot, const QString &status);
    void showWelcomeMessage(const QString &text);
    void showOptions();

    // While a login holds the thread: Login and Logout disabled, a busy
    // cursor.
    void showLoginBusy();
    void showLoginDone();

    void cmdAbout_Click();
    void cmdMuteList_Click();

    Fleet &m_fleet;
    SlotPanel &m_panel;
    std::array<QLineEdit *, 10> m_details{};
    TrayIcon *m_tray = nullptr;
    QPointer<frmAbout> m_about;
    QPointer<frmMuteList> m_muteList;
    bool m_ended = false; // the Exit button ended the program
    int m_loginsRunning = 0;
    QPointer<QWidget> m_focusBeforeLogin;
};
