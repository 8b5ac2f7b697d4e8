/*
 * Finds the network tools, runs them and builds the command prefix that puts a program inside a
 * namespace. A command begun with inNamespace can be handed to runTool, which blocks until it ends
 * or the wait runs out.
 */
#include "systemtools.h"

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace Qt::StringLiterals;

QString whyFaultsCannotRun()
{
    if (::geteuid() != 0)
        return u"network namespaces need root"_s;
    QStringList missing;
    for (const char *tool : {"ip", "nft", "vde_switch", "wirefilter"}) {
        const QString name = QString::fromLatin1(tool);
        // toolPath gives the bare name back when it finds nothing, so an unchanged name means a
        // missing tool.
        if (toolPath(name) == name)
            missing << name;
    }
    if (!missing.isEmpty())
        return u"%1 missing (Debian's iproute2, nftables, vde2)"_s.arg(missing.join(u", "_s));
    return {};
}

QString toolPath(const QString &name)
{
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
    return path.isEmpty() ? name : path;
}

QString runTool(const QStringList &command, const QByteArray &input)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(toolPath(command.first()), command.mid(1));
    if (!input.isEmpty())
        process.write(input);
    // A tool that reads its standard input to the end, as nft does with "-f -", would otherwise
    // wait for more.
    process.closeWriteChannel();
    // These tools answer at once; seconds mean that something hangs.
    const bool ended = process.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return {};
    return command.join(u' ') + u": "_s + (said.isEmpty() ? (ended ? u"failed"_s : u"did not end"_s) : said);
}

QStringList inNamespace(const QString &name)
{
    return {toolPath(u"ip"_s), u"netns"_s, u"exec"_s, name};
}

QStringList inNamespace(const QString &name, const QString &tool)
{
    // For nft the list reads ip, netns, exec, the namespace, nft, with both tools as full paths
    // when found.
    return inNamespace(name) << toolPath(tool);
}
