#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// The long options a program lists in its --help, and whether each takes a
// value: what lets one bench run drive builds of different ages, each given
// only what it understands.
struct KnownOptions
{
    std::map<std::string, bool> takesValue; // by name without the dashes

    bool knows(const std::string &name) const { return takesValue.contains(name); }
};

// The options in a Qt-style help text: "  -h, --help", "  --data-dir <DIR>".
KnownOptions parseHelpText(const std::vector<std::string> &lines);

// Runs `program --help`; nothing (with the reason) when it did not answer.
std::optional<KnownOptions> readKnownOptions(const std::string &program, std::string &error);

// An argument list split into what a program knows and what it does not.
struct ArgumentSplit
{
    std::vector<std::string> kept;
    std::vector<std::string> dropped;       // whole options, with their values
    std::vector<std::string> unknownToBoth; // options neither program lists
};

// Splits args ("--name", "--name value", "--name=value") for `program`;
// `other` says whether an option the program lacks takes a value, so its
// value leaves with it. Words that are not options stay.
ArgumentSplit splitArguments(const std::vector<std::string> &args, const KnownOptions &program,
                             const KnownOptions &other);
