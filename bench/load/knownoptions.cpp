/*
 * Finds out which long options a program has by reading its --help, and divides an argument list
 * by the answer. readKnownOptions() runs the program and hands its lines to parseHelpText().
 * splitArguments() then needs two such results, the program's own and the other's, because only a
 * program that lists an option can tell whether the next word is its value.
 */
#include "knownoptions.h"

#include "childprocess.h"

#include <chrono>

namespace {

constexpr std::size_t MaxNameIndent = 4;

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// "--name" or "--name=value": the name, or empty when the word is no option.
std::string optionName(const std::string &word)
{
    // A bare "--" is too short to name an option. In "--rate=5" the '=' is at 6, so 4 characters
    // from position 2 give "rate".
    if (word.size() < 3 || word.compare(0, 2, "--") != 0)
        return {};
    return word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
}

} // namespace

KnownOptions parseHelpText(const std::vector<std::string> &lines)
{
    KnownOptions known;
    for (const std::string &line : lines) {
        // An option's row is indented by two; its description's wrapped
        // rows start in the description's column, and one may begin with
        // an option's name ("--events immediate" in a sentence).
        std::size_t at = line.find_first_not_of(' ');
        // Also skips headings that start in the first column. The test for npos must stay ahead of
        // line[at].
        if (at == 0 || at > MaxNameIndent || at == std::string::npos || line[at] != '-')
            continue;
        for (;;) {
            at = line.find("--", at);
            if (at == std::string::npos)
                break;
            std::size_t end = at + 2;
            while (end < line.size() && isNameChar(line[end]))
                ++end;
            const std::string name = line.substr(at + 2, end - at - 2);
            // "--data-dir <DIR>" takes a value; in "--help  Shows" a second space follows instead
            // of '<', so it takes none.
            const bool value = end + 1 < line.size() && line[end] == ' ' && line[end + 1] == '<';
            if (!name.empty())
                known.takesValue[name] = value;
            // "-x, --long <V>": only a comma goes on to another spelling.
            if (end >= line.size() || line[end] != ',')
                break;
            at = end;
        }
    }
    return known;
}

std::optional<KnownOptions> readKnownOptions(const std::string &program, std::string &error)
{
    ChildProcess help("help", {program, "--help"}, ChildProcess::Output::Read);
    if (!help.start()) {
        error = help.error();
        return std::nullopt;
    }
    // No line passes this test, so the wait lasts until the output ends or 20 seconds are over.
    // Without it, terminate() could cut the help short.
    help.waitForLine([](const std::string &) { return false; }, std::chrono::seconds(20));
    help.terminate(std::chrono::seconds(5));
    KnownOptions known = parseHelpText(help.lines());
    // The exit code is not looked at; a listing with at least one option is what counts as an
    // answer.
    if (known.takesValue.empty()) {
        error = program + " --help listed no options";
        return std::nullopt;
    }
    return known;
}

ArgumentSplit splitArguments(const std::vector<std::string> &args, const KnownOptions &program,
                             const KnownOptions &other)
{
    ArgumentSplit split;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string name = optionName(args[i]);
        if (name.empty()) {
            split.kept.push_back(args[i]);
            continue;
        }
        const bool known = program.knows(name);
        if (!known && !other.knows(name))
            split.unknownToBoth.push_back(args[i]);
        const KnownOptions &lister = known ? program : other;
        // takesValue.at() would throw for a missing name, so knows() has to come first. A value
        // joined by '=' is already part of the word.
        const bool separateValue = args[i].find('=') == std::string::npos && lister.knows(name) &&
                                   lister.takesValue.at(name) && i + 1 < args.size();
        if (known) {
            split.kept.push_back(args[i]);
            // Stepping over the value here keeps it from being read as an option of its own.
            if (separateValue)
                split.kept.push_back(args[++i]);
        } else {
            std::string whole = args[i];
            if (separateValue)
                whole += " " + args[++i];
            // An option unknown to both lands here as well as in unknownToBoth. One that only the
            // other program lists leaves whole, as in "--events immediate".
            split.dropped.push_back(whole);
        }
    }
    return split;
}
