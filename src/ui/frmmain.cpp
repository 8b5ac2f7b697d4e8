#include "frmmain.h"

#include "frmabout.h"
#include "frmmutelist.h"
#include "private/art.h"
#include "private/programversion.h"
#include "private/trayicon.h"

#include "fleet/fleet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The login details in the order the panel lists them: label, column.
struct DetailRow
{
    const char *label;
    int column;
};
// Order here is only the order on screen; the column number ties a row to its value in the panel,
// so rows can be moved freely.
constexpr DetailRow DetailRows[] = {
    {"Citizen Number:", DetailColumn::CitizenNumber},
    {"Privilege Password:", DetailColumn::PrivilegePassword},
    {"Universe (blank if AW):", DetailColumn::Universe},
    {"Port (blank for default):", DetailColumn::Port},
    {"Bot Name:", DetailColumn::BotName},
    {"World:", DetailColumn::World},
    {"Coordinates:", DetailColumn::Coordinates},
    {"Location Description:", DetailColumn::LocationDescription},
    {"Avatar Number:", DetailColumn::AvatarNumber},
};

// Also ends the round trip of an edit: if the panel reports back the text just typed, the box
// already holds it, so no second textChanged follows.
void setTextQuietly(QLineEdit *box, const QString &text)
{
    // Setting the same text again would move the cursor of a box the
    // operator is typing in.
    if (box->text() != text)
        box->setText(text);
}
} // namespace

frmMain::frmMain(Fleet &fleet, QWidget *parent) : QWidget(parent), m_fleet(fleet), m_panel(fleet.panel())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(ProgramVersion::Title + QStringLiteral(" - made by the TeVo PhoneBot developers"));
    setWindowIcon(Art::productIcon());

    // The content scrolls, so the window can be smaller than it: on a
    // small screen, or a large scale factor, every frame stays reachable.
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->addWidget(buildLoginDetails(), 0, 0, 1, 2);
    grid->addLayout(buildButtonColumn(), 0, 2, 2, 1);
    grid->addWidget(buildBotStatus(), 1, 0);
    grid->addWidget(buildLoggingOptions(), 1, 1);
    grid->addWidget(buildBotOptions(), 2, 0, 1, 3);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    scrollArea = new QScrollArea(this);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(content);
    auto *whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->addWidget(scrollArea);

    m_tray = new TrayIcon(
        *this, [this] { return m_fleet.state().TrayTip; }, this);
    connectPanel();
    ShowCurrentSlot();
    showOptions();
    resize(naturalSize(content->minimumSizeHint()));
}

QSize frmMain::naturalSize(const QSize &contentMinimum) const
{
    // The size the operator knows, or what the content needs without
    // scrolling if a larger font needs more.
    const QSize natural = QSize(549, 521).expandedTo(contentMinimum);
    const QScreen *shownOn = screen();
    if (!shownOn)
        return natural;
    // Room for the window manager's title bar and borders, which are not
    // known before the window is shown.
    const QSize frame(16, 48);
    return natural.boundedTo(shownOn->availableGeometry().size() - frame);
}

frmMain::~frmMain()
{
    // Closing the window, unlike the Exit button, shuts the instances down
    // only when the window goes.
    if (!m_ended)
        m_fleet.Form_Terminate();
}

// Makes one labelled box for each entry of DetailRows and files it in m_details under its column,
// which is how txtDetails() users such as showDetail() reach it.
QGroupBox *frmMain::buildLoginDetails()
{
    Frame2 = new QGroupBox(QStringLiteral("Login Details"), this);
    auto *form = new QGridLayout(Frame2);
    int row = 0;
    for (const DetailRow &detail : DetailRows) {
        auto *label = new QLabel(QString::fromLatin1(detail.label), Frame2);
        auto *box = new QLineEdit(Frame2);
        box->setObjectName(QStringLiteral("txtDetails%1").arg(detail.column));
        label->setBuddy(box);
        // Columns count from 1 and the array from 0, so column 3 is stored at index 2.
        m_details.at(detail.column - 1) = box;
        form->addWidget(label, row, 0);
        if (detail.column == DetailColumn::AvatarNumber) {
            // Half as wide as the other boxes, whatever the window's width.
            auto *half = new QHBoxLayout;
            half->addWidget(box, 1);
            half->addStretch(1);
            form->addLayout(half, row, 1);
        } else {
            form->addWidget(box, row, 1);
        }
        // textChanged also fires when the program sets the text, not only on typing, so filling a
        // box reports to the panel as well. The column is copied into the lambda because the loop
        // variable is gone by the time it runs.
        connect(box, &QLineEdit::textChanged, this, [this, column = detail.column](const QString &text) {
            m_panel.txtDetails_Change(column, text);
        });
        ++row;
    }
    QLineEdit *password = txtDetails(DetailColumn::PrivilegePassword);
    password->setEchoMode(QLineEdit::Password);
    // 42 is the Unicode number of the asterisk, shown in place of each character whatever the
    // style would use.
    password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    form->setColumnStretch(1, 1);
    // Nine rows: the style's default spacing would make the window much
    // taller than the operator's familiar 549 x 521.
    form->setVerticalSpacing(3);
    return Frame2;
}

// Returns a layout without a parent; the constructor's grid takes it over. The buttons belong to
// the window itself.
QLayout *frmMain::buildButtonColumn()
{
    auto *column = new QVBoxLayout;
    Picture1 = new QLabel(this);
    Picture1->setPixmap(Art::productLogo(devicePixelRatioF()));
    Picture1->setFixedSize(100, 100);
    column->addWidget(Picture1, 0, Qt::AlignHCenter);
    column->addSpacing(6);

    cmdApply = new QPushButton(QStringLiteral("Apply"), this);
    cmdLogin = new QPushButton(QStringLiteral("Login"), this);
    cmdLogout = new QPushButton(QStringLiteral("Logout"), this);
    cmdMuteList = new QPushButton(QStringLiteral("Mute List"), this);
    cmdAbout = new QPushButton(QStringLiteral("About"), this);
    cmdExit = new QPushButton(QStringLiteral("Exit"), this);
    for (QPushButton *button : {cmdApply, cmdLogin, cmdLogout, cmdMuteList, cmdAbout, cmdExit})
        column->addWidget(button);
    column->addStretch();

    // Bot commands go straight to the fleet. Only Mute List and About are handled here, as they
    // open windows.
    connect(cmdApply, &QPushButton::clicked, &m_fleet, &Fleet::cmdApply_Click);
    connect(cmdLogin, &QPushButton::clicked, &m_fleet, &Fleet::cmdLogin_Click);
    connect(cmdLogout, &QPushButton::clicked, &m_fleet, &Fleet::cmdLogout_Click);
    connect(cmdMuteList, &QPushButton::clicked, this, &frmMain::cmdMuteList_Click);
    connect(cmdAbout, &QPushButton::clicked, this, &frmMain::cmdAbout_Click);
    connect(cmdExit, &QPushButton::clicked, &m_fleet, &Fleet::cmdExit_Click);
    return column;
}

// Builds the number, the status and the two buttons that step through the slots. The labels stay
// empty until ShowCurrentSlot() fills them.
QGroupBox *frmMain::buildBotStatus()
{
    Frame1 = new QGroupBox(QStringLiteral("Bot Status"), this);
    lblBotNum = new QLabel(QStringLiteral("Bot Number:"), Frame1);
    lblBotNumber = new QLabel(Frame1);
    lblStatus = new QLabel(Frame1);
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);
    cmdPrevious = new QPushButton(QStringLiteral("<<"), Frame1);
    cmdNext = new QPushButton(QStringLiteral(">>"), Frame1);

    auto *layout = new QGridLayout(Frame1);
    layout->addWidget(lblBotNum, 0, 0);
    layout->addWidget(lblBotNumber, 0, 1);
    layout->addWidget(lblStatus, 1, 0, 1, 2);
    layout->addWidget(cmdPrevious, 2, 0);
    layout->addWidget(cmdNext, 2, 1);

    connect(cmdPrevious, &QPushButton::clicked, &m_fleet, &Fleet::cmdPrevious_Click);
    connect(cmdNext, &QPushButton::clicked, &m_fleet, &Fleet::cmdNext_Click);
    return Frame1;
}

// The two radio buttons exclude each other, while the check boxes are independent. showOptions()
// sets their checked states and enables or disables the check boxes.
QGroupBox *frmMain::buildLoggingOptions()
{
    Frame3 = new QGroupBox(QStringLiteral("Logging Options"), this);
    optLog = new QRadioButton(QStringLiteral("Log"), Frame3);
    optNotLog = new QRadioButton(QStringLiteral("Don't Log"), Frame3);
    chkLogMain = new QCheckBox(QStringLiteral("Compiled Log"), Frame3);
    chkLogInd = new QCheckBox(QStringLiteral("Separate Logs"), Frame3);
    // A group of their own, apart from the disconnect pair.
    auto *group = new QButtonGroup(Frame3);
    group->addButton(optLog);
    group->addButton(optNotLog);

    auto *layout = new QGridLayout(Frame3);
    layout->addWidget(optLog, 0, 0);
    layout->addWidget(optNotLog, 0, 1);
    layout->addWidget(chkLogMain, 1, 0, 1, 2);
    layout->addWidget(chkLogInd, 2, 0, 1, 2);

    // clicked comes only from the operator, not from setChecked, so showOptions() can set these
    // without calling back into the panel.
    connect(optLog, &QRadioButton::clicked, &m_panel, &SlotPanel::optLog_Click);
    connect(optNotLog, &QRadioButton::clicked, &m_panel, &SlotPanel::optNotLog_Click);
    connect(chkLogMain, &QCheckBox::clicked, &m_panel, &SlotPanel::chkLogMain_Click);
    connect(chkLogInd, &QCheckBox::clicked, &m_panel, &SlotPanel::chkLogInd_Click);
    return Frame3;
}

// Builds the welcome message box and the choice for a lost connection. The message reports each
// change of its text; the choice reports clicks only.
QGroupBox *frmMain::buildBotOptions()
{
    Frame4 = new QGroupBox(QStringLiteral("Bot Options"), this);
    Label1 = new QLabel(QStringLiteral("Welcome Message (Leave blank if no message required):"), Frame4);
    txtMessage = new QLineEdit(Frame4);
    Label1->setBuddy(txtMessage);
    Label2 =
        new QLabel(QStringLiteral("Disconnect Options (what bot does when it loses connection):"), Frame4);
    chkReconnect = new QRadioButton(QStringLiteral("Attempt to reconnect in 30 seconds"), Frame4);
    chkAlert = new QRadioButton(QStringLiteral("Notify with message"), Frame4);
    // Makes the pair exclusive by its own group, which showOptions() leaves exclusive throughout.
    auto *group = new QButtonGroup(Frame4);
    group->addButton(chkReconnect);
    group->addButton(chkAlert);

    auto *options = new QHBoxLayout;
    options->addWidget(chkReconnect);
    options->addWidget(chkAlert);
    options->addStretch();
    auto *layout = new QVBoxLayout(Frame4);
    layout->setSpacing(3);
    layout->addWidget(Label1);
    layout->addWidget(txtMessage);
    layout->addWidget(Label2);
    layout->addLayout(options);

    connect(txtMessage, &QLineEdit::textChanged, &m_panel, &SlotPanel::txtMessage_Change);
    connect(chkReconnect, &QRadioButton::clicked, &m_panel, &SlotPanel::chkReconnect_Click);
    connect(chkAlert, &QRadioButton::clicked, &m_panel, &SlotPanel::chkAlert_Click);
    return Frame4;
}

void frmMain::connectPanel()
{
    connect(&m_panel, &SlotPanel::shown, this, &frmMain::ShowCurrentSlot);
    connect(&m_panel, &SlotPanel::currentSlotChanged, this,
            [this](int slot) { lblBotNumber->setText(QString::number(slot)); });
    connect(&m_panel, &SlotPanel::detailChanged, this, &frmMain::showDetail);
    connect(&m_panel, &SlotPanel::statusChanged, this, &frmMain::showStatus);
    connect(&m_panel, &SlotPanel::welcomeMessageChanged, this, &frmMain::showWelcomeMessage);
    connect(&m_panel, &SlotPanel::optionsChanged, this, &frmMain::showOptions);
    connect(&m_fleet, &Fleet::trayIconRemovalRequested, m_tray, &TrayIcon::remove);
    connect(&m_fleet, &Fleet::loginStarted, this, &frmMain::showLoginBusy);
    connect(&m_fleet, &Fleet::loginFinished, this, &frmMain::showLoginDone);
    connect(&m_fleet, &Fleet::exitRequested, this, [this] {
        m_ended = true;
        if (m_muteList)
            m_muteList->close();
        if (m_about)
            m_about->close();
        hide();
    });
}

void frmMain::ShowCurrentSlot()
{
    // The slot is current before the boxes fill, so each box's change
    // stores its value back into the slot shown, unchanged.
    for (const DetailRow &detail : DetailRows)
        setTextQuietly(txtDetails(detail.column), m_panel.detail(detail.column));
    // The status is fetched anew because showStatus() drops changes of slots that are not on
    // screen.
    lblStatus->setText(m_panel.status());
    lblBotNumber->setText(QString::number(m_panel.slotNumber()));
    setTextQuietly(txtMessage, m_panel.welcomeMessage());
}

void frmMain::showDetail(int column, const QString &text)
{
    // A column may have no box in this window, so the pointer is tested before use.
    if (QLineEdit *box = txtDetails(column))
        setTextQuietly(box, text);
}

void frmMain::showStatus(int slot, const QString &status)
{
    // Reports come with a slot number, and another slot's status must not overwrite the one shown.
    // With slot 3 on screen, a report for slot 5 is passed over and appears once slot 5 is shown.
    if (slot == m_panel.slotNumber())
        lblStatus->setText(status);
}

void frmMain::showWelcomeMessage(const QString &text)
{
    setTextQuietly(txtMessage, text);
}

// Brings the option widgets in line with the panel, at start and after each optionsChanged.
void frmMain::showOptions()
{
    const LoggingOptions &logging = m_panel.logging();
    // Neither logging option is chosen at start; an exclusive group could
    // not show that.
    for (QRadioButton *option : {optLog, optNotLog})
        option->group()->setExclusive(false);
    optLog->setChecked(logging.optLog);
    optNotLog->setChecked(logging.optNotLog);
    // Restored at once, so that the operator's next click again leaves just one of the two chosen.
    optLog->group()->setExclusive(true);
    chkLogMain->setEnabled(logging.chkLogMainEnabled);
    chkLogMain->setChecked(logging.chkLogMainChecked);
    chkLogInd->setEnabled(logging.chkLogIndEnabled);
    chkLogInd->setChecked(logging.chkLogIndChecked);

    const bool reconnect = m_panel.disconnectOption() == DisconnectOption::AttemptReconnect;
    // This group stays exclusive, and the two calls still work for either value. With reconnect
    // false, the first call cannot uncheck a chosen button, but the second checks chkAlert and
    // that clears chkReconnect.
    chkReconnect->setChecked(reconnect);
    chkAlert->setChecked(!reconnect);
}

void frmMain::showLoginBusy()
{
    if (m_loginsRunning++ > 0)
        return;
    m_focusBeforeLogin = focusWidget();
    cmdLogin->setEnabled(false);
    cmdLogout->setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The steps block the thread until they end, so nothing would be drawn
    // before then; repaint() draws the buttons now, and its flush sends the
    // cursor along, without running any other handler.
    cmdLogin->repaint();
    cmdLogout->repaint();
}

void frmMain::showLoginDone()
{
    if (--m_loginsRunning > 0)
        return;
    QGuiApplication::restoreOverrideCursor();
    cmdLogin->setEnabled(true);
    cmdLogout->setEnabled(true);
    // Disabling moved the focus off the button that had it.
    if (m_focusBeforeLogin == cmdLogin || m_focusBeforeLogin == cmdLogout)
        m_focusBeforeLogin->setFocus();
    m_focusBeforeLogin = nullptr;
}

void frmMain::cmdAbout_Click()
{
    if (!m_about)
        m_about = new frmAbout(m_fleet.config().dataDirectory, this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void frmMain::cmdMuteList_Click()
{
    // An open window is only brought forward: its list is not filled again.
    if (!m_muteList)
        m_muteList = new frmMuteList(m_fleet, m_fleet.notifier(), this);
    m_muteList->show();
    m_muteList->raise();
    m_muteList->activateWindow();
}

// First half of an ordinary close; the destructor does the second half with Form_Terminate().
// After an exit request both halves are skipped.
void frmMain::closeEvent(QCloseEvent *event)
{
    // Closing never cancels: the icon goes now, the instances with the window.
    if (!m_ended)
        m_fleet.Form_Unload();
    // The About box is a window of its own and would stay open if only this one closed; the mute
    // list is closed along with it.
    if (m_muteList)
        m_muteList->close();
    if (m_about)
        m_about->close();
    event->accept();
    // Sent last, when the fleet has been told and the other windows have been asked to close.
    emit closed();
}
