/*
 * Turns the figures of a load run into text on standard output: a latency line per histogram, a
 * check line with its counts and samples, and a closing table with one row per phase. Histograms
 * hold microseconds, and ms converts them just before printing. clean gives a yes or no from the
 * same verdict and faults that printVerdict shows in full.
 */
#include "loadreport.h"

#include <cstdio>

namespace {

double ms(std::int64_t micros)
{
    return static_cast<double>(micros) / 1000.0;
}

} // namespace

void printLatency(const char *what, const LatencyHistogram &h)
{
    // An empty histogram is reported as none before quantiles are asked for, so no figure is
    // printed that no delivery backs.
    if (h.count() == 0) {
        std::printf("  %s: none\n", what);
        return;
    }
    std::printf("  %s: p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms (%llu deliveries)\n", what,
                ms(h.quantile(0.50)), ms(h.quantile(0.90)), ms(h.quantile(0.99)), ms(h.max()),
                static_cast<unsigned long long>(h.count()));
}

void printVerdict(const DeliveryTally::Verdict &v, const PeopleDriver::Faults &f)
{
    std::printf("  check: %llu (line, hearer) pairs, %llu wrong; %llu copies missing, %llu extra; "
                "%llu other chat lines, %llu unreadable lines, %llu error replies, %llu people lost\n",
                static_cast<unsigned long long>(v.pairs), static_cast<unsigned long long>(v.wrongPairs),
                static_cast<unsigned long long>(v.missingCopies),
                static_cast<unsigned long long>(v.extraCopies), static_cast<unsigned long long>(f.wrongChat),
                static_cast<unsigned long long>(f.unparsed), static_cast<unsigned long long>(f.replyErrors),
                static_cast<unsigned long long>(f.lostPeople));
    for (const std::string &sample : v.samples)
        std::printf("    e.g. %s\n", sample.c_str());
    for (const std::string &sample : f.samples)
        std::printf("    e.g. %s\n", sample.c_str());
}

bool clean(const DeliveryTally::Verdict &v, const PeopleDriver::Faults &f)
{
    // Missing and extra copies do not enter the test themselves, nor do send stalls: the tally
    // side rests on wrongPairs alone.
    return v.wrongPairs == 0 && f.wrongChat == 0 && f.unparsed == 0 && f.replyErrors == 0 &&
           f.lostPeople == 0;
}

void printSummary(const std::vector<PhaseRow> &rows)
{
    std::printf("\nsummary (latency in ms; CPU in s per 1,000 offered lines; RSS in MB):\n");
    std::printf("%8s %6s | %7s %7s %7s %7s | %6s %6s | %7s %7s %7s | %6s %6s %6s | %6s %s\n", "rate", "lines",
                "rel p50", "p90", "p99", "max", "sw p50", "p99", "fleet", "server", "driver", "fl.pk",
                "fl.aft", "sv.pk", "drain", "check");
    // Milliseconds per line go out unscaled under the heading of seconds per 1,000 lines, because
    // both are the same number: 5 ms a line is 5 s for 1,000.
    for (const PhaseRow &r : rows)
        std::printf(
            "%8.1f %6zu | %7.1f %7.1f %7.1f %7.1f | %6.1f %6.1f | %7.2f %7.2f %7.2f | %6.1f %6.1f %6.1f | "
            "%6.2f %s\n",
            r.rate, r.lines, ms(r.relay.quantile(0.5)), ms(r.relay.quantile(0.9)), ms(r.relay.quantile(0.99)),
            ms(r.relay.max()), ms(r.direct.quantile(0.5)), ms(r.direct.quantile(0.99)), r.fleetMsPerLine,
            r.serverMsPerLine, r.driverMsPerLine, r.fleetPeak, r.fleetAfter, r.serverPeak, r.drainSeconds,
            r.exact ? "exact" : "FAULTS");
}
