#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The system's network tools the fault tests drive: ip, nft, vde_switch and
// wirefilter.

// Why the tests cannot run here (not root, a tool missing), or empty.
QString whyFaultsCannotRun();

// The tool's path, looked up in PATH and the system folders (a root shell
// that is not a login shell may lack /usr/sbin); the bare name when absent.
QString toolPath(const QString &name);

// Runs a command (a tool and its arguments) to its end with the input on
// its standard input: empty when it succeeded, else the command and what it
// said.
QString runTool(const QStringList &command, const QByteArray &input = {});

// The command that runs what follows it inside the named network namespace,
// and the same with a tool.
QStringList inNamespace(const QString &name);
QStringList inNamespace(const QString &name, const QString &tool);
