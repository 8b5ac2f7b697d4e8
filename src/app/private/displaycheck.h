#pragma once

#include <QString>

#include <initializer_list>

// Why a window cannot be opened here, or an empty text when it can. Asked
// before the application object exists: Qt's platform plugin aborts the
// program when it finds no display.
QString displayProblem();

// Whether the command line asks for the window: not when it names one of
// the options that run without one (such as --headless or --help).
bool windowRequested(int argc, char **argv, std::initializer_list<const char *> windowless);
