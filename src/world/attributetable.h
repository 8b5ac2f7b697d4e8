#pragma once

#include "worldattributes.h"

#include <QHash>
#include <QString>

#include <array>

// The control's attribute table. Every raised event writes several of its
// attributes, so those few live in plain fields and cost no hash look-up
// per event; the rest, set once per login or move, live in a hash. Which
// attribute lives where is no one's business but the table's.
class AttributeTable final
{
public:
    void setInt(qint32 attribute, qint32 value)
    {
        if (const int field = eventIntField(attribute); field >= 0)
            m_eventInts[std::size_t(field)] = value;
        else
            m_ints.insert(attribute, value);
    }
    qint32 intValue(qint32 attribute) const
    {
        const int field = eventIntField(attribute);
        return field >= 0 ? m_eventInts[std::size_t(field)] : m_ints.value(attribute);
    }
    void setString(qint32 attribute, const QString &value)
    {
        if (const int field = eventStringField(attribute); field >= 0)
            m_eventStrings[std::size_t(field)] = value;
        else
            m_strings.insert(attribute, value);
    }
    QString stringValue(qint32 attribute) const
    {
        const int field = eventStringField(attribute);
        return field >= 0 ? m_eventStrings[std::size_t(field)] : m_strings.value(attribute);
    }

private:
    static int eventIntField(qint32 attribute)
    {
        using namespace WorldAttribute;
        switch (attribute) {
        case AvatarSession: return 0;
        case AvatarX: return 1;
        case AvatarY: return 2;
        case AvatarZ: return 3;
        case AvatarYaw: return 4;
        case AvatarPrivilege: return 5;
        case ChatSession: return 6;
        case DisconnectReason: return 7;
        default: return -1;
        }
    }
    static int eventStringField(qint32 attribute)
    {
        using namespace WorldAttribute;
        switch (attribute) {
        case AvatarName: return 0;
        case ChatMessage: return 1;
        case NamedText: return 2;
        default: return -1;
        }
    }

    std::array<qint32, 8> m_eventInts{};
    std::array<QString, 3> m_eventStrings;
    QHash<qint32, qint32> m_ints;
    QHash<qint32, QString> m_strings;
};
