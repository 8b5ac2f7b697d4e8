#pragma once

#include <QString>

#include <optional>

// Reads a slot's privilege password as one line of standard input. On a
// terminal it first asks on standard error and keeps the typed characters
// off the screen, putting the terminal back as it was afterwards, also
// when a signal ends the program while it waits. Nothing at the input's end.
std::optional<QString> readPasswordLine(int slot);
