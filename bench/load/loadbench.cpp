// tevo-loadbench: the universe server and a headless fleet under a crowd,
// one run (loadrun.cpp) or two builds or modes side by side
// (sidebyside.cpp).

#include "loadoptions.h"
#include "loadrun.h"
#include "sidebyside.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Two thousand people need two thousand descriptors here and in the
// server, which inherits the limit.
void raiseDescriptorLimit(int people)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < static_cast<rlim_t>(people) + 256)
        std::fprintf(stderr,
                     "tevo-loadbench: the descriptor limit %llu is too low for %d people; "
                     "raise the hard limit (ulimit -Hn)\n",
                     static_cast<unsigned long long>(limit.rlim_cur), people);
}

} // namespace

int main(int argc, char **argv)
{
    bool help = false;
    const auto options = parseLoadOptions(argc, argv, help);
    if (!options)
        return help ? 0 : 2;
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit(options->layout.people);
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tevo-loadbench-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "tevo-loadbench: cannot make a folder under %s\n", pattern.c_str());
        return 2;
    }
    const std::filesystem::path dir(pattern);
    RunFigures figures;
    const int code =
        options->sideBySide.wanted ? runSideBySide(*options, dir) : runLoad(*options, dir, figures);
    if (options->keep) {
        std::printf("kept %s\n", dir.c_str());
    } else {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    return code;
}
