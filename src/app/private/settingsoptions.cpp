#include "settingsoptions.h"

#include "fleet/settingslayout.h"

#include <QCommandLineParser>

namespace {
QString fieldNames()
{
    QStringList names;
    for (const SettingsLayout::Field &field : SettingsLayout::Fields)
        names << QString::fromUtf16(field.key);
    return names.join(QStringLiteral(", "));
}
} // namespace

SettingsOptions::SettingsOptions()
    : m_show(QStringLiteral("show"), QStringLiteral("Print the %1 slots and the welcome message, then exit.")
                                         .arg(FleetLimits::SlotCount)),
      m_set(QStringLiteral("set"),
            QStringLiteral("Change a value and save the settings file, then exit: SLOT.FIELD=VALUE "
                           "with FIELD one of %1, or welcome=TEXT. Repeatable.")
                .arg(fieldNames()),
            QStringLiteral("SLOT.FIELD=VALUE")),
      m_passwordStdin(
          QStringLiteral("password-stdin"),
          QStringLiteral("Read the privilege password of this slot as one line from standard input "
                         "and save it, then exit."),
          QStringLiteral("SLOT")),
      m_apply(QStringLiteral("apply"),
              QStringLiteral("Load the settings file and save it again (sealing passwords written in "
                             "clear), then exit."))
{}

void SettingsOptions::addTo(QCommandLineParser &parser) const
{
    parser.addOptions({m_show, m_set, m_passwordStdin, m_apply});
}

bool SettingsOptions::requested(const QCommandLineParser &parser) const
{
    return parser.isSet(m_show) || parser.isSet(m_set) || parser.isSet(m_passwordStdin) ||
           parser.isSet(m_apply);
}

std::optional<int> parseSettingsSlot(const QString &text)
{
    if (text.isEmpty() || text.size() > 2)
        return std::nullopt;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int slot = text.toInt();
    if (slot < 1 || slot > FleetLimits::SlotCount)
        return std::nullopt;
    return slot;
}

std::optional<SettingChange> parseSettingChange(const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    const qsizetype equals = text.indexOf(u'=');
    if (equals < 0)
        return fail(QStringLiteral("--set takes SLOT.FIELD=VALUE or welcome=TEXT, not \"%1\"").arg(text));
    SettingChange change;
    const QString target = text.left(equals);
    change.value = text.mid(equals + 1);
    if (change.value.contains(u'\r') || change.value.contains(u'\n'))
        return fail(QStringLiteral("the value for %1 holds a line break, which the settings file cannot hold")
                        .arg(target));
    if (target == u"welcome") {
        change.key = target;
        return change;
    }
    const qsizetype dot = target.indexOf(u'.');
    const auto slot = parseSettingsSlot(target.left(dot));
    if (dot < 0 || !slot)
        return fail(
            QStringLiteral("\"%1\" names no slot: write SLOT.FIELD with a slot from 1 to %2, or welcome")
                .arg(target, QString::number(FleetLimits::SlotCount)));
    change.slot = *slot;
    change.key = target.mid(dot + 1);
    for (const SettingsLayout::Field &field : SettingsLayout::Fields)
        if (change.key == QString::fromUtf16(field.key))
            change.column = field.column;
    if (change.column == 0)
        return fail(QStringLiteral("\"%1\" is no field: write one of %2").arg(change.key, fieldNames()));
    return change;
}

std::optional<SettingsRequest> SettingsOptions::read(const QCommandLineParser &parser, QString *error) const
{
    SettingsRequest request;
    request.show = parser.isSet(m_show);
    request.apply = parser.isSet(m_apply);
    for (const QString &text : parser.values(m_set)) {
        const auto change = parseSettingChange(text, error);
        if (!change)
            return std::nullopt;
        request.changes << *change;
    }
    if (parser.isSet(m_passwordStdin)) {
        const QString text = parser.value(m_passwordStdin);
        const auto slot = parseSettingsSlot(text);
        if (!slot) {
            *error = QStringLiteral("--password-stdin takes a slot from 1 to %1, not \"%2\"")
                         .arg(QString::number(FleetLimits::SlotCount), text);
            return std::nullopt;
        }
        request.passwordStdinSlot = *slot;
    }
    return request;
}
