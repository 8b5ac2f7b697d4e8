// Login and logout of the current slot, and stepping the panel between slots.
#include "coordinateparser.h"
#include "fleet.h"
#include "loginnumberfields.h"
#include "operatornotifier.h"
#include "settingslayout.h"
#include "wholenumber.h"
#include "world/worldattributes.h"
#include "world/worlddispatch.h"

#include <QScopeGuard>

namespace {
qint32 wholeCoordinate(const CoordValue &value)
{
    // The parser gives whole numbers that fit; an unset value (left by a
    // refused text) counts as 0.
    return value ? qint32(*value) : 0;
}
} // namespace

CoordinateParse Fleet::ParseCoordinates()
{
    const CoordinateParse parse = parseCoordinateText(
        m_state.Details.cell(m_state.CurrentSlot, DetailColumn::Coordinates), m_config.locale);
    if (parse.error != CoordinateParse::Error::None) {
        m_notifier.showMessage(QStringLiteral("Please enter correct coordinates."));
        LogoutSlot();
    }
    return parse;
}

void Fleet::cmdLogin_Click()
{
    emit loginStarted();
    const auto finished = qScopeGuard([this] { emit loginFinished(); });
    m_state.LoginFailed = false;
    // A repeated part, a part that is not a number or does not fit, and a
    // text too long are all refused alike.
    const CoordinateParse parse = ParseCoordinates();
    if (parse.error != CoordinateParse::Error::None)
        return;
    // The details are checked before the slot forgets its surroundings: a
    // refused Login must leave an ONLINE slot's roster as it was, or the
    // bot would repeat its neighbours' lines back to them.
    LoginNumbers numbers;
    if (CheckLoginDetails(numbers)) {
        ResetSlotState();
        LoginSlot(numbers, parse);
    }
}

void Fleet::returnToCoordinates(SlotNumber slot)
{
    SelectSlot(slot);
    const CoordinateParse parse = ParseCoordinates();
    SetCoordinateAttributes(slot, parse);
    SDK(slot).UpdateState();
}

void Fleet::SetCoordinateAttributes(SlotNumber slot, const CoordinateParse &parse)
{
    WorldControl &sdk = SDK(slot);
    sdk.SetIntAttribute(WorldAttribute::MyX, wholeCoordinate(parse.WestEast));
    sdk.SetIntAttribute(WorldAttribute::MyY, wholeCoordinate(parse.Altitude));
    sdk.SetIntAttribute(WorldAttribute::MyZ, wholeCoordinate(parse.NorthSouth));
    sdk.SetIntAttribute(WorldAttribute::MyYaw, wholeCoordinate(parse.Direction));
}

bool Fleet::HasEmptyDetails() const
{
    return !m_state.Details.hasRequiredDetails(m_state.CurrentSlot);
}

// Judges the result that issueTwice left in LastResult, where 0 means success. While a
// reconnection or a remote login is pending the message is held back, but LoginFailed is set all
// the same so that LoginSlot skips its remaining steps.
void Fleet::ReportLoginError()
{
    if (m_state.LastResult == 0)
        return;
    const SlotState &slot = m_state.slot(m_state.CurrentSlot);
    if (!slot.ReconnectPending && !slot.RemoteLoginPending)
        m_notifier.showMessage(QStringLiteral("Login failed. Error: ") + QString::number(m_state.LastResult));
    m_state.LoginFailed = true;
}

// Only the second result is kept, so a failure of the first call goes unreported. An operation
// passed here must bear being run twice in a row.
void Fleet::issueTwice(const std::function<qint32()> &operation)
{
    operation();
    m_state.LastResult = operation();
}

bool Fleet::readLoginNumbers(LoginNumbers &numbers)
{
    const int s = m_state.CurrentSlot;
    const SlotState &slot = m_state.slot(s);
    for (const LoginNumberField &field : LoginNumberFields) {
        const auto value = toWholeNumber(m_state.Details.cell(s, field.column), field.minimum, field.maximum,
                                         m_config.locale);
        if (!value) {
            // Silenced like the other login failures: a reconnection would
            // raise one more box every tick, and a remote login answers by
            // whisper.
            if (!slot.ReconnectPending && !slot.RemoteLoginPending)
                m_notifier.showMessage(
                    QStringLiteral("Login failed. %1 must be a number from %2 to %3.")
                        .arg(QString::fromUtf16(SettingsLayout::fieldOf(field.column)->label))
                        .arg(field.minimum)
                        .arg(field.maximum));
            return false;
        }
        qint32 &target = field.column == DetailColumn::CitizenNumber ? numbers.citizen
                         : field.column == DetailColumn::Port        ? numbers.port
                                                                     : numbers.avatar;
        target = qint32(*value);
    }
    return true;
}

bool Fleet::CheckLoginDetails(LoginNumbers &numbers)
{
    const int s = m_state.CurrentSlot;
    if (HasEmptyDetails()) {
        m_notifier.showMessage(QStringLiteral("You must enter data in all fields unless otherwise stated."));
        return false;
    }
    // The defaults go in through the panel, so front ends see them appear in the slot's details.
    // This has to come before readLoginNumbers, which would refuse an empty Port as not being a
    // number.
    if (m_state.Details.cell(s, DetailColumn::Universe).isEmpty())
        m_panel.txtDetails_Change(DetailColumn::Universe, m_config.DefaultUniverseHost);
    if (m_state.Details.cell(s, DetailColumn::Port).isEmpty())
        m_panel.txtDetails_Change(DetailColumn::Port, DefaultUniversePort);
    // A number that does not read or fit would otherwise log in with a
    // silent zero or a wrapped value.
    return readLoginNumbers(numbers);
}

void Fleet::LoginSlot(const LoginNumbers &numbers, const CoordinateParse &parse)
{
    const int s = m_state.CurrentSlot;
    SlotState &slot = m_state.slot(s);
    BotDetails &details = m_state.Details;
    const auto text = [&](int column) { return details.cell(s, column); };

    WorldControl &sdk = SDK(SlotNumber(s));
    const QString host = text(DetailColumn::Universe);
    issueTwice([&] { return sdk.CreateSession(host, numbers.port); });
    ReportLoginError();

    if (!m_state.LoginFailed) {
        for (const qint32 number : EnableEventNumber::AtLogin)
            sdk.EnableEvent(number);
    }

    if (!m_state.LoginFailed) {
        sdk.SetIntAttribute(WorldAttribute::LoginOwner, numbers.citizen);
        sdk.SetStringAttribute(WorldAttribute::LoginPrivilegePassword, text(DetailColumn::PrivilegePassword));
        sdk.SetStringAttribute(WorldAttribute::LoginName, text(DetailColumn::BotName));
        sdk.SetStringAttribute(WorldAttribute::LoginApplication, text(DetailColumn::BotName));
        issueTwice([&] { return sdk.UniverseLogin(); });
        ReportLoginError();
    }

    m_state.setBracketedBotName(s, QStringLiteral("[") + text(DetailColumn::BotName) + QStringLiteral("]"));

    const QString world = text(DetailColumn::World);
    if (!m_state.LoginFailed) {
        issueTwice([&] { return sdk.EnterWorld(world); });
        ReportLoginError();
    }

    if (!m_state.LoginFailed) {
        SetCoordinateAttributes(SlotNumber(s), parse);
        sdk.SetIntAttribute(WorldAttribute::MyType, numbers.avatar);
        m_state.LastResult = sdk.UpdateStateTwice();
        ReportLoginError();
    }

    if (!m_state.LoginFailed) {
        slot.UniverseIdentity = sdk.connectedUniverse();
        slot.EnteredWorld = world;
        m_panel.setStatus(SlotNumber(s), StatusOnline);
    } else {
        m_panel.setStatus(SlotNumber(s), StatusOffline);
        sdk.DestroySession();
        m_panel.setStatus(SlotNumber(s), StatusOffline);
    }

    if (slot.ReconnectPending && details.isOnline(s))
        slot.ReconnectPending = false;
    RebuildTrayTip();
    m_panel.ShowCurrentSlot();
    if (details.isOnline(s))
        emit slotOnline(s);
}

void Fleet::cmdLogout_Click()
{
    // A deliberate logout (the button, or an owner's #logout_) is meant to
    // last: a pending reconnection would bring the slot back within 30
    // seconds of "Successfully logged slot N off.".
    const int s = m_state.CurrentSlot;
    m_state.slot(s).ReconnectPending = false;
    LogoutSlot();
    emit slotLoggedOut(s);
}

void Fleet::LogoutSlot()
{
    const int s = m_state.CurrentSlot;
    SDK(SlotNumber(s)).DestroySession();
    m_panel.setStatus(SlotNumber(s), StatusOffline);
    RebuildTrayTip();
    ResetSlotState();
    m_panel.ShowCurrentSlot();
    m_state.slot(s).SlotHidden = false;
}

void Fleet::cmdNext_Click()
{
    m_panel.setCurrentSlot(
        SlotNumber(m_state.CurrentSlot == FleetLimits::SlotCount ? 1 : m_state.CurrentSlot + 1));
    m_panel.ShowCurrentSlot();
}

void Fleet::cmdPrevious_Click()
{
    m_panel.setCurrentSlot(
        SlotNumber(m_state.CurrentSlot == 1 ? FleetLimits::SlotCount : m_state.CurrentSlot - 1));
    m_panel.ShowCurrentSlot();
}

void Fleet::SelectSlot(SlotNumber slot)
{
    if (slot < SlotNumber(1) || slot > SlotNumber(FleetLimits::SlotCount))
        return;
    while (m_state.CurrentSlot != slot.value())
        cmdNext_Click();
}
