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
//   in view: NAME (session S) D away
//   out of view: NAME (session S)
//   list: NAME (session S) D away, NAME (session S) D away, ...
//   world lost: RC
//   error: TEXT
//   disconnected
//
// D is the straight distance in whole world units from this person's own
// position (0 for itself). In a world with a view radius an avatar_add or
// avatar_delete is someone coming into or going out of view, which the
// protocol does not tell apart from arriving or leaving. The client says
// "in view" for an avatar seen before that comes back (sessions are never
// reused) and for those a /move of the person's own brings into view, and
// "out of view" for those it takes out of view: the adds and deletes that
// follow the move's reply, up to the next other line. Otherwise it says
// "arrived" and "left".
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

// A position in world units; wide enough for any difference of two.
struct Where
{
    qint64 x = 0;
    qint64 y = 0;
    qint64 z = 0;
};
// The x, y and z of an avatar (an event, a list entry) or a state request.
Where whereOf(const QJsonObject &object);
// Rounded to the nearest whole unit.
qint64 distance(const Where &a, const Where &b);

QString describeInView(const QJsonObject &event, const Where &own);
QString describeOutOfView(const QJsonObject &event);
QString describeList(const QJsonObject &reply, const Where &own);

} // namespace ChatLines
