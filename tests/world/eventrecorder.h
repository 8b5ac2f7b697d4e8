#pragma once

#include "world/worldattributes.h"
#include "world/worldcontrol.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <functional>

// Records every event a control raises as one line with the attributes its
// handler reads, e.g. "ChatHeard 222=5 223=hello 207=Ann".
class EventRecorder final
{
public:
    explicit EventRecorder(WorldControl &control) : m_control(control)
    {
        control.setEventHandler([this](WorldEvent event) {
            lines << describe(event);
            if (then)
                then(event);
        });
    }

    QStringList lines;
    std::function<void(WorldEvent)> then; // runs inside the handler, after recording

    // Calls ProcessEvents until a recorded line starts with prefix; false
    // after timeoutMs. Between calls it sleeps in the event loop until a
    // socket (or the deadline) wakes it, unless events are already due.
    bool pumpUntil(const QString &prefix, int timeoutMs = 5000)
    {
        bool expired = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
        deadline.start(timeoutMs);
        for (;;) {
            QCoreApplication::processEvents();
            m_control.ProcessEvents(0);
            for (const QString &line : std::as_const(lines)) {
                if (line.startsWith(prefix))
                    return true;
            }
            if (expired)
                return false;
            if (!m_control.hasDueEvents())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

private:
    QString describe(WorldEvent event)
    {
        using namespace WorldAttribute;
        QString line = eventName(event);
        auto ints = [&](std::initializer_list<qint32> attributes) {
            for (qint32 a : attributes)
                line += QStringLiteral(" %1=%2").arg(a).arg(m_control.GetIntAttribute(a));
        };
        auto strings = [&](std::initializer_list<qint32> attributes) {
            for (qint32 a : attributes)
                line += QStringLiteral(" %1=%2").arg(a).arg(m_control.GetStringAttribute(a));
        };
        switch (event) {
        case WorldEvent::AvatarArrived:
            ints({AvatarSession});
            strings({AvatarName});
            ints({AvatarPrivilege});
            break;
        case WorldEvent::AvatarChanged:
            ints({AvatarSession});
            strings({AvatarName});
            ints({AvatarX, AvatarY, AvatarZ, AvatarYaw});
            break;
        case WorldEvent::AvatarLeft:
            ints({AvatarSession});
            strings({AvatarName});
            break;
        case WorldEvent::ChatHeard:
            ints({ChatSession});
            strings({ChatMessage, AvatarName});
            break;
        case WorldEvent::NamedTextReceived: strings({NamedText}); break;
        case WorldEvent::WorldConnectionLost:
        case WorldEvent::UniverseConnectionLost: ints({DisconnectReason}); break;
        }
        return line;
    }

    WorldControl &m_control;
};
