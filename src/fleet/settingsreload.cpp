/*
 * Takes edited settings and mute list files into a running fleet. Both files are first read into a
 * separate Files value, and a problem with either ends the reload before the fleet is touched.
 * Then the details, welcome message and mute list are replaced, and the slots whose login details
 * changed are logged out and in again as needed. Other running bots keep their connections. The
 * order matters: differences are found against the old details, and logins use the new ones.
 */
#include "settingsreload.h"

#include "fleet.h"
#include "operatornotifier.h"
#include "private/passwordopener.h"
#include "settingslayout.h"
#include "storage/mutelistfile.h"
#include "storage/textfile.h"

namespace {
// The columns a login does not read: taken over in place.
constexpr int InPlaceColumn = DetailColumn::LocationDescription;

// The list must not be empty, since takeLast needs an item; both callers check first. 3, 5 and 9
// give "slots 3, 5 and 9".
QString slotsText(const QList<int> &numbers)
{
    QStringList items;
    for (int slot : numbers)
        items << QString::number(slot);
    const QString last = items.takeLast();
    return items.isEmpty() ? QStringLiteral("slot ") + last
                           : QStringLiteral("slots %1 and %2").arg(items.join(QStringLiteral(", ")), last);
}
} // namespace

// Compares the values a login would use, not the raw texts. An empty universe equals the default
// host written out, and likewise for the port, so filling in a default does not cost a bot its
// connection. The location description is left out because it can change without a new login.
bool SettingsReload::loginDetailsDiffer(const BotDetails &running, const BotDetails &read, int slot,
                                        const QString &defaultHost)
{
    const auto asLoggedIn = [&](const BotDetails &details, int column) {
        const QString &text = details.cell(slot, column);
        if (text.isEmpty() && column == DetailColumn::Universe)
            return defaultHost;
        if (text.isEmpty() && column == DetailColumn::Port)
            return DefaultUniversePort;
        return text;
    };
    for (const SettingsLayout::Field &field : SettingsLayout::Fields)
        if (field.column != InPlaceColumn &&
            asLoggedIn(running, field.column) != asLoggedIn(read, field.column))
            return true;
    return false;
}

// Fills a fresh Files and hands it over only when the whole file was usable; each return without
// one sets *problem first, which reload shows to the operator.
std::optional<SettingsReload::Files> SettingsReload::readSettings(QString *problem) const
{
    const QString path = m_fleet.dataPath(SettingsLayout::FileName);
    const TextFile::Read read = TextFile::readLines(path);
    if (read.outcome == TextFile::Read::Outcome::Missing) {
        *problem = QStringLiteral("%1 is missing").arg(path);
        return std::nullopt;
    }
    if (read.outcome == TextFile::Read::Outcome::Unreadable) {
        *problem = QStringLiteral("%1 could not be read (%2)").arg(path, read.reason);
        return std::nullopt;
    }
    // A file caught halfway through an edit would log out every slot it
    // no longer reaches.
    if (read.lines.size() < SettingsLayout::LineCount) {
        *problem = QStringLiteral("%1 holds only %2 of its %3 lines")
                       .arg(path)
                       .arg(read.lines.size())
                       .arg(SettingsLayout::LineCount);
        return std::nullopt;
    }

    Files files;
    // One opener for this reading, so its list of unopened slots covers just these lines.
    PasswordOpener passwords(m_fleet.config().keyDirectory);
    SettingsLayout::fromLines(read.lines, files.details, files.welcome,
                              [&](int slot, const QString &text) { return passwords.open(slot, text); });
    // An empty password would log the bot out and fail its login.
    if (!passwords.unopened().isEmpty()) {
        const QString why = passwords.whyUnopened(QStringLiteral("sealed with another key, or damaged"));
        *problem = QStringLiteral("the privilege password of %1 in %2 could not be opened (%3)")
                       .arg(slotsText(passwords.unopened()), path, why);
        return std::nullopt;
    }
    return files;
}

std::optional<SettingsReload::Files> SettingsReload::read(QString *problem) const
{
    std::optional<Files> files = readSettings(problem);
    if (!files)
        return std::nullopt;
    // A missing mute list is an empty one, as at start-up.
    const QString path = m_fleet.dataPath(MuteListFileName);
    QString reason;
    if (MuteListFile::LoadMuteList(files->mutes, path, &reason) == TextFile::Read::Outcome::Unreadable) {
        *problem = QStringLiteral("%1 could not be read (%2)").arg(path, reason);
        return std::nullopt;
    }
    return files;
}

bool SettingsReload::reload(const SlotsToRun &toRun)
{
    QString problem;
    const std::optional<Files> files = read(&problem);
    if (!files) {
        m_fleet.notifier().showMessage(QStringLiteral("Nothing was reloaded: %1.").arg(problem));
        return false;
    }

    FleetState &state = m_fleet.state();
    QList<int> changed;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot) {
        // Must come before the cells are written below, or the two sides would always match.
        const bool differs =
            loginDetailsDiffer(state.Details, files->details, slot, m_fleet.config().DefaultUniverseHost);
        if (differs)
            changed << slot;
        // A slot that does not differ still gets its location description. One that differs gets
        // every stored column; the status is not among them, so isOnline below still tells whether
        // the bot is running.
        for (const SettingsLayout::Field &field : SettingsLayout::Fields)
            if (differs || field.column == InPlaceColumn)
                state.Details.setCell(slot, field.column, files->details.cell(slot, field.column));
    }
    m_fleet.panel().txtMessage_Change(files->welcome);
    state.Mutes = files->mutes;
    // The list in memory now comes from a file that was read or is absent, so the mark from
    // start-up no longer holds.
    state.MuteFileUnreadable = false;
    m_fleet.forgetUnopenedPasswordLines();

    // Asked only after the new details are in place, so the choice can rest on them. Without a
    // callback no offline slot is started.
    const QList<int> toStart = toRun ? toRun() : QList<int>{};
    for (int slot : changed) {
        // Noted before the logout, because the retry rule at the end of the loop asks whether the
        // bot was running beforehand.
        const bool online = state.Details.isOnline(slot);
        const bool complete = state.Details.hasRequiredDetails(slot);
        // A slot taken out of the file is not tried every 30 seconds.
        if (!complete)
            state.slot(slot).ReconnectPending = false;
        // An online slot goes on even when its details are now incomplete: it is logged out and
        // not logged in again. An offline one goes on only if it is complete and was asked for.
        if (!online && !(complete && toStart.contains(slot)))
            continue;
        // The logout and login calls take no slot number, so the slot has to be selected before
        // them.
        m_fleet.SelectSlot(SlotNumber(slot));
        if (online)
            m_fleet.cmdLogout_Click();
        if (complete)
            m_fleet.cmdLogin_Click();
        // A bot that was online is kept trying as after a lost connection.
        if (online && !state.Details.isOnline(slot) && complete &&
            m_fleet.panel().disconnectOption() == DisconnectOption::AttemptReconnect)
            state.slot(slot).ReconnectPending = true;
    }
    // Shown once after the loop, which may have changed the selection and the details on display.
    m_fleet.panel().ShowCurrentSlot();

    const QString which =
        QStringLiteral("%1 and %2 in %3")
            .arg(SettingsLayout::FileName, MuteListFileName, m_fleet.config().dataDirectory);
    m_fleet.notifier().showNote(
        changed.isEmpty()
            ? QStringLiteral("Reloaded %1; no slot's login details changed.").arg(which)
            : QStringLiteral("Reloaded %1; new login details for %2.").arg(which, slotsText(changed)));
    return true;
}
