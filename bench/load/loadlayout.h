#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Who stands where in a bench run, and the names and texts that make every
// delivery traceable to one planned line: person p stands in world
// p % worlds; the bots of world w fill slots w * botsPerWorld + 1 onwards.
struct LoadLayout
{
    int worlds = 10;
    int botsPerWorld = 5;
    int people = 2000;
    int textLength = 40;

    int slots() const { return worlds * botsPerWorld; }
    int worldOf(int person) const { return person % worlds; }
    int peopleIn(int world) const;

    std::string worldName(int world) const;
    std::string personName(int person) const;
    std::string botName(int world, int bot) const;
    static constexpr std::int32_t OwnerCitizen = 1;
    static std::int32_t citizenOf(int person) { return 100000 + person; }
    static constexpr const char *PersonPassword = "pw";

    // A person's line: "ln<id> " and filler up to textLength, short enough
    // that the relayed form never reaches the fleet's 255-character cut.
    std::string lineText(std::uint32_t id) const;

    // How many deliveries one line makes: one to each other person of its
    // world, and botsPerWorld squared to each person of every other world.
    std::uint64_t deliveriesPerLine(int speaker) const;

    std::string universeConfig() const;
    // The fleet's 451-line Settings.ini for a universe on 127.0.0.1:port.
    std::string settingsFile(int port) const;
};

// One planned line: who says it and when, in nanoseconds from its phase's start.
struct PlannedLine
{
    int speaker = 0;
    std::int64_t atNs = 0;
};

// Poisson arrivals at the rate for the duration, speakers drawn uniformly;
// the same seed plans the same lines, so two builds meet the same load.
std::vector<PlannedLine> planPoisson(const LoadLayout &layout, double perSecond, double seconds,
                                     std::uint64_t seed);
