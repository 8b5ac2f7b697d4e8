#include "settingscommands.h"

#include "stderrline.h"
#include "stderrnotifier.h"
#include "terminalpassword.h"

#include "fleet/fleet.h"
#include "fleet/loginnumberfields.h"
#include "fleet/settingslayout.h"
#include "fleet/wholenumber.h"
#include "storage/textfile.h"
#include "world/connectfailurememory.h"
#include "world/networkworldcontrol.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {
void printLine(const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void printError(const QString &text)
{
    writeStderrLine(QStringLiteral("tevo-phonebot: ") + text);
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QString passwordState(const QString &password)
{
    return password.isEmpty() ? QStringLiteral("empty") : QStringLiteral("set");
}

// A number the login could not use is saved all the same, as Apply saves
// any text, but the operator hears of it now instead of at the next login.
// An empty value is no number yet: login fills the port, and asks for the
// others itself.
void warnOfUnusableNumber(const SettingChange &change, const QLocale &locale)
{
    const LoginNumberField *field = loginNumberField(change.column);
    if (!field || change.value.isEmpty() ||
        toWholeNumber(change.value, field->usableMinimum, field->usableMaximum, locale))
        return;
    printError(QStringLiteral("warning: slot %1 %2 %3 is not a number from %4 to %5; it is saved, but "
                              "the slot cannot log in until it is one")
                   .arg(change.slot)
                   .arg(change.key, quoted(change.value))
                   .arg(field->usableMinimum)
                   .arg(field->usableMaximum));
}

void printTable(const FleetState &state)
{
    QStringList header{QStringLiteral("slot")};
    for (const SettingsLayout::Field &field : SettingsLayout::Fields)
        header << QString::fromUtf16(field.key);
    QList<QStringList> rows{header};
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        QStringList row{QString::number(slot)};
        for (const SettingsLayout::Field &field : SettingsLayout::Fields) {
            const QString &value = state.Details.cell(slot, field.column);
            row << (field.column == DetailColumn::PrivilegePassword ? passwordState(value) : value);
        }
        rows << row;
    }
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList &row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row.at(i).size());
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += row.at(i).leftJustified(widths.at(i) + 2);
        // Trailing spaces would hide whether the last values end in spaces.
        while (line.endsWith(u' '))
            line.chop(1);
        printLine(line);
    }
    printLine(QStringLiteral("welcome: ") + quoted(state.WelcomeMessage));
}
} // namespace

std::optional<QString> readStdinLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

int runSettingsCommands(const SettingsRequest &request, const QString &dataDirectory,
                        const LineReader &readPassword)
{
    QString password;
    if (request.passwordStdinSlot) {
        const auto line = readPassword();
        if (!line) {
            printError(QStringLiteral("--password-stdin found no line on standard input"));
            return 2;
        }
        password = *line;
    }

    StderrNotifier notifier;
    // A command that saves makes the file that a first run has not got.
    notifier.setNotesShown(!request.saves());
    FleetConfig config;
    config.dataDirectory = dataDirectory;
    config.saver = SettingsSaver::SettingsCommands;
    auto failures = std::make_shared<ConnectFailureMemory>();
    Fleet fleet([failures](int) { return std::make_unique<NetworkWorldControl>(failures); }, notifier,
                config);

    const QString path = fleet.dataPath(QStringLiteral("Settings.ini"));
    if (request.saves() && TextFile::readLines(path).outcome == TextFile::Read::Outcome::Unreadable) {
        fleet.LoadSettings(); // says why
        printError(QStringLiteral("nothing was changed: %1 is there but could not be read").arg(path));
        return 1;
    }
    fleet.LoadSettings();

    FleetState &state = fleet.state();
    QStringList changed;
    for (const SettingChange &change : request.changes) {
        if (change.slot == 0) {
            state.WelcomeMessage = change.value;
            changed << QStringLiteral("welcome: ") + quoted(change.value);
            continue;
        }
        state.Details.setCell(change.slot, change.column, change.value);
        const bool secret = change.column == DetailColumn::PrivilegePassword;
        changed << QStringLiteral("slot %1 %2: %3")
                       .arg(change.slot)
                       .arg(change.key, secret ? passwordState(change.value) : quoted(change.value));
    }
    if (request.passwordStdinSlot) {
        state.Details.setCell(request.passwordStdinSlot, DetailColumn::PrivilegePassword, password);
        changed << QStringLiteral("slot %1 password: %2")
                       .arg(request.passwordStdinSlot)
                       .arg(passwordState(password));
    }

    if (request.saves()) {
        if (!fleet.SaveSettings()) {
            printError(QStringLiteral("nothing was changed: %1 could not be saved").arg(path));
            return 1;
        }
        for (const QString &line : changed)
            printLine(line);
        for (const SettingChange &change : request.changes)
            warnOfUnusableNumber(change, fleet.config().locale);
        if (request.apply && changed.isEmpty())
            printLine(QStringLiteral("saved %1").arg(path));
    }
    if (request.show)
        printTable(state);
    std::fflush(stdout);
    return 0;
}

int runSettingsCommands(const SettingsOptions &options, const QCommandLineParser &parser,
                        const QString &dataDirectory)
{
    QString error;
    const auto request = options.read(parser, &error);
    if (!request) {
        printError(error);
        return 2;
    }
    return runSettingsCommands(*request, dataDirectory,
                               [slot = request->passwordStdinSlot] { return readPasswordLine(slot); });
}
