/*
 * Logs a slot on or off at a remote request by working the panel: parse the number, select the
 * slot, run the button's handler, then read the Status cell to choose the reply. The whisper goes
 * out through the slot that heard the request, which need not be the slot acted on.
 */
#include "remotelogin.h"

#include "fleet/fleet.h"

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

void RemoteLogin(Fleet &fleet, SessionId session, SlotNumber slot, const QString &requester,
                 const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" on.");
    const std::optional<SlotNumber> number = ParseSlotArgument(target);
    if (!number) {
        fleet.SDK(slot).Whisper(session.value(), reply(false, target, direction));
        return;
    }
    fleet.SelectSlot(number->value());
    SlotState &targetState = fleet.state().slot(*number);
    // Set before the click and cleared after the reply, so it covers the whole attempt whether or
    // not the login succeeds.
    targetState.RemoteLoginPending = true;
    fleet.cmdLogin_Click();
    // Judged by the status once the click has returned, not by a result from the click itself.
    const bool online = fleet.state().Details.cell(number->value(), DetailColumn::Status) == StatusOnline;
    fleet.SDK(slot).Whisper(session.value(), reply(online, target, direction));
    targetState.RemoteLoginPending = false;
}

void RemoteLogout(Fleet &fleet, SessionId session, SlotNumber slot, const QString &requester,
                  const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" off.");
    const std::optional<SlotNumber> number = ParseSlotArgument(target);
    if (!number) {
        fleet.SDK(slot).Whisper(session.value(), reply(false, target, direction));
        return;
    }
    fleet.SelectSlot(number->value());
    fleet.cmdLogout_Click();
    // Only the final status counts, so a slot that was already offline and stays so is reported as
    // a success.
    const bool offline = fleet.state().Details.cell(number->value(), DetailColumn::Status) == StatusOffline;
    fleet.SDK(slot).Whisper(session.value(), reply(offline, target, direction));
}
