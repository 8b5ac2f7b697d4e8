#include "remotelogin.h"

#include "fleet/fleetactions.h"
#include "fleet/fleetview.h"
#include "fleet/slotcontrols.h"
#include "world/worldcontrol.h"

namespace {
// The direction brings its own leading space and full stop, as in "Failed to log slot 07 on."
QString reply(bool success, const QString &target, const QString &direction)
{
    return (success ? QStringLiteral("Successfully logged slot ") : QStringLiteral("Failed to log slot ")) +
           target + direction;
}
} // namespace

std::optional<SlotNumber> ParseSlotArgument(const QString &target)
{
    if (target.isEmpty())
        return std::nullopt;
    for (const QChar c : target)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Digits only, so stripping the leading zeros leaves a short text for any
    // slot number and a long one for numbers too large to read.
    qsizetype start = 0;
    while (start < target.size() && target.at(start) == u'0')
        ++start;
    const QStringView digits = QStringView(target).sliced(start);
    // "007" is down to "7" here. "0" is down to nothing and "100" still has three digits, so both
    // are refused before toInt.
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    const int number = digits.toInt();
    if (number > FleetLimits::SlotCount)
        return std::nullopt;
    return SlotNumber(number);
}

void RemoteLogin(const FleetView &view, SlotControls &controls, FleetActions &actions, SessionId session,
                 SlotNumber slot, const QString &requester, const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" on.");
    const std::optional<SlotNumber> number = ParseSlotArgument(target);
    if (!number) {
        controls.SDK(slot).Whisper(session.value(), reply(false, target, direction));
        return;
    }
    actions.SelectSlot(*number);
    SlotState &targetState = controls.slotState(*number);
    targetState.RemoteLoginPending = true;
    actions.cmdLogin_Click();
    const bool online = view.state().Details.cell(*number, DetailColumn::Status) == StatusOnline;
    controls.SDK(slot).Whisper(session.value(), reply(online, target, direction));
    targetState.RemoteLoginPending = false;
}

void RemoteLogout(const FleetView &view, SlotControls &controls, FleetActions &actions, SessionId session,
                  SlotNumber slot, const QString &requester, const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" off.");
    const std::optional<SlotNumber> number = ParseSlotArgument(target);
    if (!number) {
        controls.SDK(slot).Whisper(session.value(), reply(false, target, direction));
        return;
    }
    actions.SelectSlot(*number);
    actions.cmdLogout_Click();
    const bool offline = view.state().Details.cell(*number, DetailColumn::Status) == StatusOffline;
    controls.SDK(slot).Whisper(session.value(), reply(offline, target, direction));
}
