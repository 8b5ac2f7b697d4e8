#pragma once

#include <QString>

// Writes one line to standard error at once, so a script reading the
// headless program's output sees each line as it happens.
void writeStderrLine(const QString &line);
