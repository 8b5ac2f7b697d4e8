#pragma once

#include "deliverytally.h"
#include "latencyhistogram.h"
#include "peopledriver.h"

#include <cstddef>
#include <vector>

// The figures of one load phase, as the summary table shows them.
struct PhaseRow
{
    double rate = 0;
    std::size_t lines = 0;
    LatencyHistogram relay, direct;
    double fleetMsPerLine = 0, serverMsPerLine = 0, driverMsPerLine = 0;
    double fleetPeak = 0, serverPeak = 0, fleetAfter = 0;
    double drainSeconds = 0;
    bool exact = false;
};

void printLatency(const char *what, const LatencyHistogram &h);
// The counts of a check and samples of what went wrong.
void printVerdict(const DeliveryTally::Verdict &v, const PeopleDriver::Faults &f);
// True when nothing but the rules' deliveries arrived.
bool clean(const DeliveryTally::Verdict &v, const PeopleDriver::Faults &f);
void printSummary(const std::vector<PhaseRow> &rows);
