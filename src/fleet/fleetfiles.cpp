// The fleet's files: Settings.ini at start-up and on Apply, MuteList.txt at start-up and
// after each change.
#include "fleet.h"
#include "operatornotifier.h"
#include "private/passwordopener.h"
#include "private/slotlisttext.h"
#include "settingslayout.h"
#include "storage/ansitext.h"
#include "storage/mutelistfile.h"
#include "storage/sealedtext.h"
#include "storage/textfile.h"

namespace {
const QString &SettingsFileName = SettingsLayout::FileName;

// Picks the wording of messages: true where the operator has an Apply button, false where the
// settings commands do the saving.
bool byApply(const FleetConfig &config)
{
    return config.saver == SettingsSaver::ApplyButton;
}
} // namespace

// Fills the details first and reports afterwards, with up to two messages: one about the file as a
// whole, one about passwords that did not open. Nothing here stops the start-up.
void Fleet::LoadSettings()
{
    const QString path = dataPath(SettingsFileName);
    const TextFile::Read read = TextFile::readLines(path);

    PasswordOpener passwords(m_config.keyDirectory);
    SettingsLayout::fromLines(
        read.lines, m_state.Details, m_state.WelcomeMessage, [&](int slot, const QString &text) {
            // A password that fails to open adds to the unopened list, so comparing the list's
            // size before and after tells whether this one failed. If the list grows from 2 to 3,
            // this slot's sealed text is kept; if it stays at 2, the slot's kept line is emptied.
            const qsizetype before = passwords.unopened().size();
            const QString password = passwords.open(slot, text);
            // Kept for Apply to write back while the password stays empty.
            m_unopenedPasswordLines.at(slot - 1) = passwords.unopened().size() > before ? text : QString();
            return password;
        });
    // A reference into passwords, which therefore has to live until the message at the end is
    // built.
    const QList<int> &unopened = passwords.unopened();

    // Chooses only what the operator is told; the details were already filled above, whatever the
    // outcome.
    switch (read.outcome) {
    case TextFile::Read::Outcome::Read:
        if (read.lines.size() < SettingsLayout::LineCount)
            m_notifier.showMessage(QStringLiteral("%1 holds only %2 of its %3 lines; the values it lacks "
                                                  "start empty.")
                                       .arg(path)
                                       .arg(read.lines.size())
                                       .arg(SettingsLayout::LineCount));
        break;
    case TextFile::Read::Outcome::Missing:
        // A missing file in an existing folder is normal before the first save and gets only a
        // note. A missing folder gets a full message, since later saves there would fail too.
        if (!QDir(m_config.dataDirectory).exists())
            m_notifier.showMessage(QStringLiteral("The data folder %1 does not exist; every slot starts "
                                                  "empty and nothing can be saved there.")
                                       .arg(m_config.dataDirectory));
        else
            m_notifier.showNote(QStringLiteral("No %1 yet; every slot starts empty until %2.")
                                    .arg(path, byApply(m_config) ? QStringLiteral("Apply saves the settings")
                                                                 : QStringLiteral("--set saves a value")));
        break;
    case TextFile::Read::Outcome::Unreadable:
        m_notifier.showMessage(
            QStringLiteral("%1 could not be read (%2); every slot starts empty.%3")
                .arg(path, read.reason,
                     byApply(m_config) ? QStringLiteral(" Apply would replace it.") : QString()));
        break;
    }

    // A sealed line taken as the password itself would fail every login
    // with no hint; an empty password and this message say what to do.
    if (!unopened.isEmpty()) {
        const QString why = passwords.whyUnopened(
            QStringLiteral("they were sealed with another key, or the lines are damaged"));
        const QString what =
            byApply(m_config)
                ? QStringLiteral("type them again and press Apply. Until then Apply keeps their lines as "
                                 "they are.")
                : QStringLiteral("set them again with --password-stdin SLOT. Until then a save keeps their "
                                 "lines as they are.");
        m_notifier.showMessage(
            QStringLiteral(
                "The privilege passwords of %1 in %2 could not be opened (%3). They start empty: %4")
                .arg(slotListText(unopened), path, why, what));
    }
}

// Gives one phrase per value that would not survive the file, slot by slot with the welcome
// message last, ready to be joined into the refusal text. An empty list means the save may go on.
QStringList Fleet::valuesTheFileCannotHold() const
{
    QStringList unheld;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
        for (const SettingsLayout::Field &field : SettingsLayout::Fields)
            // A password is sealed as UTF-8, which holds any text.
            if (field.column != DetailColumn::PrivilegePassword &&
                !AnsiText::canHoldLine(m_state.Details.cell(slot, field.column)))
                unheld << QStringLiteral("the %1 of slot %2").arg(QString::fromUtf16(field.label)).arg(slot);
    if (!AnsiText::canHoldLine(m_state.WelcomeMessage))
        unheld << QStringLiteral("the welcome message");
    return unheld;
}

void Fleet::cmdApply_Click()
{
    SaveSettings();
}

// Everything that can refuse the save comes before the write: first the character set, then the
// key. A refusal at either step leaves the file untouched, and the details in memory are not
// changed on any path.
bool Fleet::SaveSettings()
{
    const QString path = dataPath(SettingsFileName);
    // Gives false itself, so each failing step can tell the operator and leave in one return
    // statement.
    const auto refuse = [&](const QString &why) {
        // The settings commands end at once and say that nothing changed.
        m_notifier.showMessage(QStringLiteral("The settings could not be saved to %1 (%2).%3")
                                   .arg(path, why,
                                        byApply(m_config)
                                            ? QStringLiteral(" They hold until the program is closed.")
                                            : QString()));
        return false;
    };

    // A value the file cannot hold exactly would come back changed after a
    // restart (a "?" in a bot name logs in a different bot); save nothing
    // and say which values, so the operator can change them.
    const QStringList unheld = valuesTheFileCannotHold();
    if (!unheld.isEmpty())
        return refuse(
            QStringLiteral("its character set %1 cannot hold %2 exactly")
                .arg(QString::fromLatin1(AnsiText::charsetName()), unheld.join(QStringLiteral(", "))));

    bool anyPassword = false;
    for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
        anyPassword = anyPassword || !m_state.Details.cell(slot, DetailColumn::PrivilegePassword).isEmpty();
    // Loaded only when some slot has a password, so settings without one can be saved even if the
    // key is unavailable.
    std::optional<SecretKey> key;
    if (anyPassword) {
        LoadedKey loaded = SecretKey::load(m_config.keyDirectory, true);
        if (!loaded.key)
            return refuse(loaded.problem + QStringLiteral("; no password was written"));
        key = loaded.key;
    }

    // The whole file is built anew from memory and its present content is not read again. What
    // survives a save is therefore the details, the welcome message and the kept password lines;
    // an edit made to the file by hand since it was loaded is lost.
    const QStringList lines = SettingsLayout::toLines(
        m_state.Details, m_state.WelcomeMessage, [&](int slot, const QString &password) {
            // If slot 7's password did not open, entry 6 still holds its sealed line and goes back
            // unchanged. A slot that simply has no password has an empty entry and gets an empty
            // text. Once a new password is typed, this branch is passed by and the new one is
            // sealed instead.
            if (password.isEmpty())
                return m_unopenedPasswordLines.at(slot - 1);
            // The key is set whenever this line runs: a password that is not empty made
            // anyPassword true, and a failed load has already returned.
            return SealedText::seal(*key, password, SettingsLayout::sealContext(slot));
        });
    const TextFile::Write written = TextFile::writeLines(path, lines);
    if (!written.ok)
        return refuse(written.reason);
    return true;
}

void Fleet::LoadMuteListAtStart()
{
    const QString path = dataPath(MuteListFileName);
    QString reason;
    const auto outcome = MuteListFile::LoadMuteList(m_state.Mutes, path, &reason);
    // Only an unreadable file blocks later saves. A missing one leaves the flag false, so the
    // first change to the list can create the file.
    m_state.MuteFileUnreadable = outcome == TextFile::Read::Outcome::Unreadable;
    if (m_state.MuteFileUnreadable)
        m_notifier.showMessage(QStringLiteral("%1 could not be read (%2); the mute list starts empty, and "
                                              "changes to it hold until the program is closed without "
                                              "being saved over that file.")
                                   .arg(path, reason));
}

bool Fleet::saveMuteList()
{
    const QString path = dataPath(MuteListFileName);
    // Checked before anything is written, because the list in memory started empty and would
    // replace entries nobody has seen. The flag is set only by LoadMuteListAtStart, so saving
    // stays refused until that runs again and can read the file.
    if (m_state.MuteFileUnreadable) {
        m_notifier.showMessage(QStringLiteral("The mute list was not saved to ") + path +
                               QStringLiteral(", which could not be read at start-up and is not "
                                              "written over. The change holds until the program "
                                              "is closed."));
        return false;
    }
    const TextFile::Write written = MuteListFile::SaveMuteList(m_state.Mutes, path);
    if (!written.ok) {
        m_notifier.showMessage(QStringLiteral("The mute list could not be saved to ") + path +
                               QStringLiteral(" (") + written.reason +
                               QStringLiteral("). The change holds until the program is closed."));
        return false;
    }
    // Reached only after a successful write; the failures above return first, so an old file is
    // never read over a change that was not saved.
    MuteListFile::LoadMuteList(m_state.Mutes, path);
    return true;
}
