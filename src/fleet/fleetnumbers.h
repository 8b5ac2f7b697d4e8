#pragma once

#include <QtGlobal>

#include <compare>

// An integer that means one thing only. Slot numbers and session numbers
// are both small integers, and the commands take them in both orders; as
// distinct types a swapped pair, or a bare integer, does not compile. Made
// only explicitly, read back with value(), and no larger than the integer.
template <typename Meaning, typename Integer>
class TaggedNumber final
{
public:
    constexpr explicit TaggedNumber(Integer value) noexcept : m_value(value) {}

    constexpr Integer value() const noexcept { return m_value; }

    constexpr bool operator==(const TaggedNumber &) const noexcept = default;
    constexpr std::strong_ordering operator<=>(const TaggedNumber &other) const noexcept
    {
        return m_value <=> other.m_value;
    }

private:
    Integer m_value;
};

// A slot of the fleet, 1 to FleetLimits::SlotCount as the panel counts them.
using SlotNumber = TaggedNumber<struct SlotNumberMeaning, int>;
// An avatar's session in one universe, as the world control reports it.
using SessionId = TaggedNumber<struct SessionIdMeaning, qint32>;
