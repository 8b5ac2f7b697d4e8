#include "remotelogin.h"

#include "fleet/fleet.h"

namespace {
QString reply(bool success, const QString &target, const QString &direction)
{
    return (success ? QStringLiteral("Successfully logged slot ") : QStringLiteral("Failed to log slot ")) +
           target + direction;
}
} // namespace

int ParseSlotArgument(const QString &target)
{
    if (target.isEmpty())
        return 0;
    for (const QChar c : target)
        if (c < u'0' || c > u'9')
            return 0;
    // Digits only, so stripping the leading zeros leaves a short text for any
    // slot number and a long one for numbers too large to read.
    qsizetype start = 0;
    while (start < target.size() && target.at(start) == u'0')
        ++start;
    const QStringView digits = QStringView(target).sliced(start);
    if (digits.isEmpty() || digits.size() > 2)
        return 0;
    const int number = digits.toInt();
    return number <= FleetLimits::SlotCount ? number : 0;
}

void RemoteLogin(Fleet &fleet, qint32 session, int slot, const QString &requester, const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" on.");
    const int number = ParseSlotArgument(target);
    if (number == 0) {
        fleet.SDK(slot).Whisper(session, reply(false, target, direction));
        return;
    }
    fleet.SelectSlot(number);
    SlotState &targetState = fleet.state().slot(number);
    targetState.RemoteLoginPending = true;
    fleet.cmdLogin_Click();
    const bool online = fleet.state().Details.cell(number, DetailColumn::Status) == StatusOnline;
    fleet.SDK(slot).Whisper(session, reply(online, target, direction));
    targetState.RemoteLoginPending = false;
}

void RemoteLogout(Fleet &fleet, qint32 session, int slot, const QString &requester, const QString &target)
{
    Q_UNUSED(requester);
    const QString direction = QStringLiteral(" off.");
    const int number = ParseSlotArgument(target);
    if (number == 0) {
        fleet.SDK(slot).Whisper(session, reply(false, target, direction));
        return;
    }
    fleet.SelectSlot(number);
    fleet.cmdLogout_Click();
    const bool offline = fleet.state().Details.cell(number, DetailColumn::Status) == StatusOffline;
    fleet.SDK(slot).Whisper(session, reply(offline, target, direction));
}
