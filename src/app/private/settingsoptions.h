#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

// One change asked for on the command line: a slot's detail or the welcome
// message (slot 0).
struct SettingChange
{
    int slot = 0;
    int column = 0; // a BotDetails column; 0 with slot 0 for the welcome message
    QString key;    // as written: "name", "welcome"...
    QString value;
};

struct SettingsRequest
{
    bool show = false;
    bool apply = false;
    QList<SettingChange> changes;
    int passwordStdinSlot = 0; // 0: none
    bool saves() const { return apply || !changes.isEmpty() || passwordStdinSlot != 0; }
};

// The headless settings commands: --show, --set SLOT.FIELD=VALUE (and
// --set welcome=TEXT), --password-stdin SLOT and --apply.
class SettingsOptions final
{
public:
    SettingsOptions();
    void addTo(QCommandLineParser &parser) const;

    bool requested(const QCommandLineParser &parser) const;
    // The request, or nothing with the reason in error.
    std::optional<SettingsRequest> read(const QCommandLineParser &parser, QString *error) const;

private:
    QCommandLineOption m_show;
    QCommandLineOption m_set;
    QCommandLineOption m_passwordStdin;
    QCommandLineOption m_apply;
};

// "SLOT.FIELD=VALUE" or "welcome=TEXT"; nothing (with the reason) for a slot
// outside 1 to 50, an unknown field or a value with a line break.
std::optional<SettingChange> parseSettingChange(const QString &text, QString *error);
// A slot number 1 to 50 written in digits.
std::optional<int> parseSettingsSlot(const QString &text);
