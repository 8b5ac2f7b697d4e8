/*
 * Compares the counted deliveries of each line with what the relay rules call for. direct() and
 * relayed() fill two flat counter arrays, and verify() walks a range of lines over all hearers,
 * working out the wanted counts from who spoke and which world each person is in. Verdicts of
 * separate ranges can be summed with add().
 */
#include "deliverytally.h"

// The trailing () zeroes the counters. With 2 lines, 3 people and 2 bots there are 6 direct and 12
// relayed ones. The layout is kept by reference and must outlive the tally.
DeliveryTally::DeliveryTally(const LoadLayout &layout, std::size_t lines)
    : m_layout(layout), m_people(layout.people), m_bots(layout.botsPerWorld),
      m_direct(new std::uint8_t[lines * static_cast<std::size_t>(m_people)]()),
      m_relayed(
          new std::uint8_t[lines * static_cast<std::size_t>(m_people) * static_cast<std::size_t>(m_bots)]())
{}

void DeliveryTally::Verdict::add(const Verdict &other)
{
    pairs += other.pairs;
    wrongPairs += other.wrongPairs;
    missingCopies += other.missingCopies;
    extraCopies += other.extraCopies;
    for (const std::string &sample : other.samples)
        if (samples.size() < 5)
            samples.push_back(sample);
}

// speakers is indexed by the line number itself, not from first, so it needs at least last
// entries.
DeliveryTally::Verdict DeliveryTally::verify(std::uint32_t first, std::uint32_t last,
                                             const std::vector<int> &speakers) const
{
    Verdict verdict;
    // Wanting 2 and getting 0 adds 2 missing copies. Counters stop at 255, so the extras of a full
    // one are a lower bound.
    const auto compare = [&](int got, int want, bool &wrong) {
        if (got < want)
            verdict.missingCopies += static_cast<std::uint64_t>(want - got);
        else if (got > want)
            verdict.extraCopies += static_cast<std::uint64_t>(got - want);
        wrong = wrong || got != want;
    };
    for (std::uint32_t line = first; line < last; ++line) {
        const int speaker = speakers[line];
        const int world = m_layout.worldOf(speaker);
        for (int hearer = 0; hearer < m_people; ++hearer) {
            const std::size_t at = index(line, hearer);
            const bool self = hearer == speaker;
            const bool near = m_layout.worldOf(hearer) == world;
            bool wrong = false;
            // The speaker hears nothing back; others near it hear the line
            // once from the server; everyone elsewhere hears each of their
            // world's bots repeat it once per bot of the speaker's world.
            compare(read(m_direct[at]), near && !self ? 1 : 0, wrong);
            for (int bot = 0; bot < m_bots; ++bot)
                compare(
                    read(m_relayed[at * static_cast<std::size_t>(m_bots) + static_cast<std::size_t>(bot)]),
                    near ? 0 : m_bots, wrong);
            // The speaker's own counters are compared too, but do not add to pairs.
            if (!self)
                ++verdict.pairs;
            if (!wrong)
                continue;
            ++verdict.wrongPairs;
            if (verdict.samples.size() < 5) {
                std::string sample = "line " + std::to_string(line) + " by " + m_layout.personName(speaker) +
                                     " to " + m_layout.personName(hearer) + ": direct " +
                                     std::to_string(read(m_direct[at])) + ", from each bot";
                for (int bot = 0; bot < m_bots; ++bot)
                    sample += " " + std::to_string(read(m_relayed[at * static_cast<std::size_t>(m_bots) +
                                                                  static_cast<std::size_t>(bot)]));
                verdict.samples.push_back(sample);
            }
        }
    }
    return verdict;
}
