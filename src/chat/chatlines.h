#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The chat client's two translations, kept pure so tests need no terminal:
// a typed line into a request, and a server event into one printed line.
//
// Printed lines, one per event (a script matches them from the start):
//   entered WORLD as session S
//   arrived: NAME (session S)
//   moved: NAME (session S) to X Y Z yaw H
//   left: NAME (session S)
//   say: NAME: TEXT
//   whisper: NAME: TEXT
//   named: TEXT
//   list: NAME (session S), NAME (session S), ...
//   world lost: RC
//   error: TEXT
//   disconnected
namespace ChatLines {

// What a typed line asks for: a request without its id, or an error to
// print. Typed lines: TEXT (say), /w SESSION TEXT, /move X Y Z [YAW], /list,
// /quit; "//TEXT" says "/TEXT".
struct Command
{
    std::optional<QJsonObject> request;
    QString error;
};
Command parse(const QString &typed);

// The line to print for an event, or nothing for events a person need not see.
std::optional<QString> describe(const QJsonObject &event);

QString describeList(const QJsonObject &reply);

} // namespace ChatLines
