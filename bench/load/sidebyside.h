#pragma once

#include "loadoptions.h"

#include <filesystem>

// Runs the old and the new side in turn for the rounds of the options'
// side-by-side part, each run in a folder of its own under `dir`, and
// prints each run's report and then the table of both. The exit code: 0
// when every run of both sides was exact, 1 when one was not, 2 when a
// program did not start or an option suits neither side.
int runSideBySide(const LoadOptions &options, const std::filesystem::path &dir);
