#pragma once

#include "runfigures.h"

#include <string>
#include <vector>

// One side of a side-by-side run: its name and every round's figures.
struct ComparedSide
{
    std::string label;
    std::vector<RunFigures> rounds;
};

// The median of the values and their range, as the table shows them.
struct Spread
{
    double median = 0, low = 0, high = 0;
    int count = 0; // values the spread is over; 0 when none was taken
};
Spread spreadOf(std::vector<double> values);

// Prints both sides' figures, median and range over the rounds, and the
// ratio new/old, taken round by round (the two runs of a round are
// neighbours in time, so the machine's drift cancels best there), as a
// Markdown table ready for a note. settle names the wait of the last RSS.
void printComparison(const ComparedSide &oldSide, const ComparedSide &newSide, double settle);
