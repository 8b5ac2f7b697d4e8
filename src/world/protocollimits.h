#pragma once

// The request rates docs/world-protocol.md gives as the Limits' defaults.
// A universe enforces them unless its configuration says otherwise; the
// world control paces what a bot sends below the bot's, and the relay
// treats a speaker within a person's chat rate as an ordinary talker.
namespace ProtocolLimits {
constexpr double BotRequestsPerSecond = 20000;
constexpr double BotRequestBurst = 40000;
constexpr double PersonChatPerSecond = 5;
constexpr double PersonChatBurst = 20;
} // namespace ProtocolLimits
