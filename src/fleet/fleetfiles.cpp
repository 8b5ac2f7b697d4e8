// The fleet's files: Settings.ini at start-up and on Apply, MuteList.txt at start-up.
#include "fleet.h"
#include "operatornotifier.h"
#include "settingslayout.h"
#include "storage/mutelistfile.h"
#include "storage/textfile.h"

namespace {
const QString SettingsFileName = QStringLiteral("Settings.ini");
} // namespace

void Fleet::LoadSettings()
{
    const QString path = dataPath(SettingsFileName);
    const TextFile::Read read = TextFile::readLines(path);
    SettingsLayout::fromLines(read.lines, m_state.Details, m_state.WelcomeMessage,
                              [](int, const QString &text) { return text; });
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
        if (!QDir(m_config.dataDirectory).exists())
            m_notifier.showMessage(QStringLiteral("The data folder %1 does not exist; every slot starts "
                                                  "empty and nothing can be saved there.")
                                       .arg(m_config.dataDirectory));
        else
            m_notifier.showNote(QStringLiteral("No %1 yet; every slot starts empty until Apply saves "
                                               "the settings.")
                                    .arg(path));
        break;
    case TextFile::Read::Outcome::Unreadable:
        m_notifier.showMessage(QStringLiteral("%1 could not be read (%2); every slot starts empty. "
                                              "Apply would replace it.")
                                   .arg(path, read.reason));
        break;
    }
}

void Fleet::cmdApply_Click()
{
    SaveSettings();
}

bool Fleet::SaveSettings()
{
    const QString path = dataPath(SettingsFileName);
    const QStringList lines = SettingsLayout::toLines(m_state.Details, m_state.WelcomeMessage,
                                                      [](int, const QString &text) { return text; });
    const TextFile::Write written = TextFile::writeLines(path, lines);
    if (!written.ok) {
        m_notifier.showMessage(QStringLiteral("The settings could not be saved to %1 (%2). They hold until "
                                              "the program is closed.")
                                   .arg(path, written.reason));
        return false;
    }
    return true;
}

void Fleet::LoadMuteListAtStart()
{
    const QString path = dataPath(QStringLiteral("MuteList.txt"));
    QString reason;
    const auto outcome = MuteListFile::LoadMuteList(m_state.Mutes, path, &reason);
    m_state.MuteFileUnreadable = outcome == TextFile::Read::Outcome::Unreadable;
    if (m_state.MuteFileUnreadable)
        m_notifier.showMessage(QStringLiteral("%1 could not be read (%2); the mute list starts empty, and "
                                              "changes to it hold until the program is closed without "
                                              "being saved over that file.")
                                   .arg(path, reason));
}
