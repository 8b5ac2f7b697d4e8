/*
 * Derives the names, texts, configuration files and expected delivery counts of a run from a few
 * numbers, plus a random schedule of lines. The server's configuration and the fleet's settings
 * take their world names from the same function, so the two agree, and the line schedule depends
 * on its arguments alone.
 */
#include "loadlayout.h"

#include <cstdio>
#include <random>

namespace {
std::string numbered(const char *format, int width, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, width, number);
    return text;
}
} // namespace

// The remainder goes to the lowest worlds, matching person % worlds: 7 people in 3 worlds give 3,
// 2 and 2.
int LoadLayout::peopleIn(int world) const
{
    return people / worlds + (world < people % worlds ? 1 : 0);
}

std::string LoadLayout::worldName(int world) const
{
    return numbered("World%0*d", 2, world + 1);
}

std::string LoadLayout::personName(int person) const
{
    const int width = people > 9999 ? 6 : 4;
    return numbered("P%0*d", width, person);
}

std::string LoadLayout::botName(int world, int bot) const
{
    char text[64];
    std::snprintf(text, sizeof text, "W%02db%d", world + 1, bot + 1);
    return text;
}

std::string LoadLayout::lineText(std::uint32_t id) const
{
    std::string text = "ln" + std::to_string(id) + " ";
    for (int i = 0; static_cast<int>(text.size()) < textLength; ++i)
        text.push_back(static_cast<char>('a' + (id + static_cast<std::uint32_t>(i)) % 26));
    return text;
}

// With the defaults a speaker has 199 listeners in the same world and 1800 elsewhere, each hearing
// 5 * 5 copies: 199 + 45000 = 45199.
std::uint64_t LoadLayout::deliveriesPerLine(int speaker) const
{
    const auto same = static_cast<std::uint64_t>(peopleIn(worldOf(speaker)));
    const auto others = static_cast<std::uint64_t>(people) - same;
    const auto copies = static_cast<std::uint64_t>(botsPerWorld) * static_cast<std::uint64_t>(botsPerWorld);
    return (same - 1) + others * copies;
}

std::string LoadLayout::universeConfig() const
{
    std::string json = "{\n  \"universe\": \"Bench\",\n  \"citizens\": [\n";
    json += "    {\"number\": " + std::to_string(OwnerCitizen) +
            ", \"name\": \"Owner\", \"password\": \"owner-pw\", \"privilege_password\": \"owner-priv\"}";
    for (int p = 0; p < people; ++p)
        json += ",\n    {\"number\": " + std::to_string(citizenOf(p)) + ", \"name\": \"" + personName(p) +
                "\", \"password\": \"" + PersonPassword + "\"}";
    json += "\n  ],\n  \"worlds\": [";
    for (int w = 0; w < worlds; ++w)
        json += std::string(w ? ", " : "") + "{\"name\": \"" + worldName(w) + "\"}";
    json += "]\n}\n";
    return json;
}

std::string LoadLayout::settingsFile(int port) const
{
    std::string file;
    const auto line = [&](const std::string &text) { file += text + "\r\n"; };
    for (int slot = 1; slot <= 50; ++slot) {
        const int world = (slot - 1) / botsPerWorld;
        // Unused slots still take nine empty lines, as position alone tells the slots apart; 50 *
        // 9 plus the closing line makes 451.
        if (slot > slots()) {
            for (int i = 0; i < 9; ++i)
                line("");
            continue;
        }
        line(std::to_string(OwnerCitizen));
        line("owner-priv");
        line(botName(world, (slot - 1) % botsPerWorld));
        line(worldName(world));
        line("1N 1W");
        line("1");
        line("bench bot of " + worldName(world));
        line("127.0.0.1");
        line(std::to_string(port));
    }
    line(""); // no welcome message: arrivals would each cost a whisper
    return file;
}

std::vector<PlannedLine> planPoisson(const LoadLayout &layout, double perSecond, double seconds,
                                     std::uint64_t seed)
{
    // Gaps and speakers come from one generator in a fixed order, so adding or moving a draw
    // changes the plan for a given seed. Times come out ascending, and perSecond must be above
    // zero.
    std::mt19937_64 random(seed);
    std::exponential_distribution<double> gap(perSecond);
    std::uniform_int_distribution<int> speaker(0, layout.people - 1);
    std::vector<PlannedLine> lines;
    double t = gap(random);
    while (t < seconds) {
        lines.push_back({speaker(random), static_cast<std::int64_t>(t * 1e9)});
        t += gap(random);
    }
    return lines;
}
