#pragma once

#include "loadoptions.h"
#include "runfigures.h"

#include <filesystem>

// One run of the bench in `dir`: the server, the fleet and the people
// started, every phase offered and checked, the report printed and the
// figures filled in. The exit code: 0 when every delivery was exact, 1 when
// not, 2 when something did not start.
int runLoad(const LoadOptions &options, const std::filesystem::path &dir, RunFigures &figures);
