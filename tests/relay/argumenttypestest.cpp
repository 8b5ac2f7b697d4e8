// Slot numbers and session numbers are told apart by their types at the
// interfaces of avatars and relay. Proven at compile time: a bare integer
// becomes neither of them, neither becomes the other or an integer again,
// and a call with the two swapped does not compile.
#include "avatars/following.h"
#include "avatars/slotreply.h"
#include "avatars/whisperandwho.h"
#include "fleet/fleet.h"
#include "fleet/fleetnumbers.h"
#include "relay/chatintake.h"
#include "relay/commanddispatcher.h"
#include "relay/private/infocommands.h"
#include "relay/private/peerbotexchange.h"

#include <type_traits>

namespace {

// Made only on purpose, from the integer alone.
static_assert(std::is_constructible_v<SlotNumber, int>);
static_assert(std::is_constructible_v<SessionId, qint32>);
static_assert(!std::is_convertible_v<int, SlotNumber>);
static_assert(!std::is_convertible_v<qint32, SessionId>);
static_assert(!std::is_convertible_v<SlotNumber, int>);
static_assert(!std::is_convertible_v<SessionId, qint32>);
static_assert(!std::is_constructible_v<SlotNumber, SessionId>);
static_assert(!std::is_constructible_v<SessionId, SlotNumber>);
static_assert(!std::is_assignable_v<SlotNumber &, SessionId>);

// As cheap as the integer, and usable in constant expressions.
static_assert(sizeof(SlotNumber) == sizeof(int) && std::is_trivially_copyable_v<SlotNumber>);
static_assert(sizeof(SessionId) == sizeof(qint32) && std::is_trivially_copyable_v<SessionId>);
static_assert(SlotNumber(3).value() == 3 && SlotNumber(2) < SlotNumber(3) && SessionId(7) == SessionId(7));

// The calls that take the two in different orders: the right order
// compiles, the swapped one and bare integers do not.
using Speaker = const QString &;
static_assert(std::is_constructible_v<SlotReply, SlotNumber, const FleetState &, WorldControl &, SessionId>);
static_assert(!std::is_constructible_v<SlotReply, SessionId, const FleetState &, WorldControl &, SlotNumber>);
static_assert(!std::is_constructible_v<SlotReply, int, const FleetState &, WorldControl &, qint32>);
static_assert(std::is_invocable_v<decltype(&SlotReply::through), Fleet &, Fleet &, SlotNumber, SessionId>);
static_assert(!std::is_invocable_v<decltype(&SlotReply::through), Fleet &, Fleet &, SessionId, SlotNumber>);

static_assert(std::is_invocable_v<decltype(&AddPeerBot), Fleet &, Speaker, SlotNumber, SessionId>);
static_assert(!std::is_invocable_v<decltype(&AddPeerBot), Fleet &, Speaker, SessionId, SlotNumber>);

static_assert(std::is_invocable_v<decltype(&RelayWhisper), Fleet &, Fleet &, FleetStats &, SessionId,
                                  SlotNumber, Speaker, Speaker, Speaker>);
static_assert(!std::is_invocable_v<decltype(&RelayWhisper), Fleet &, Fleet &, FleetStats &, SlotNumber,
                                   SessionId, Speaker, Speaker, Speaker>);

static_assert(std::is_invocable_v<decltype(&ChatIntake::HandleChat), ChatIntake &, SessionId, QString,
                                  QString, SlotNumber>);
static_assert(!std::is_invocable_v<decltype(&ChatIntake::HandleChat), ChatIntake &, SlotNumber, QString,
                                   QString, SessionId>);
static_assert(
    !std::is_invocable_v<decltype(&ChatIntake::HandleChat), ChatIntake &, qint32, QString, QString, int>);

static_assert(std::is_invocable_v<decltype(&CommandDispatcher::dispatch), CommandDispatcher &, SessionId,
                                  Speaker, Speaker, SlotNumber>);
static_assert(!std::is_invocable_v<decltype(&CommandDispatcher::dispatch), CommandDispatcher &, SlotNumber,
                                   Speaker, Speaker, SessionId>);

static_assert(std::is_invocable_v<decltype(&Following::StopFollowing), Following &, SessionId, SlotNumber>);
static_assert(!std::is_invocable_v<decltype(&Following::StopFollowing), Following &, SlotNumber, SessionId>);

} // namespace
