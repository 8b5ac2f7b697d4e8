#pragma once

#include <QString>

// A "#" line taken apart: the command word and up to two arguments, each ""
// when absent. The second argument is the message of "#whisper_" (which may
// hold "_"); every other command reads at most up to the next "_".
struct CommandLine
{
    QString word;
    QString first;
    QString second;

    bool operator==(const CommandLine &) const = default;
};

// Splits a line whose first character is "#" (that character is dropped
// unseen, so any other first character is dropped too).
CommandLine SplitCommandLine(const QString &text);
