#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

// Most chat a fleet's bots hear is the fleet's own bots repeating each
// other, which the program drops unread. A screen lets the program say so
// as the line is read, before its text is decoded or queued: it gets the
// speaker's session and name and the text as it came, UTF-8 without its
// escapes resolved (never a text holding escapes), and returns true for a
// line nobody will ever read.
using ChatScreen = std::function<bool(qint32 session, const QString &name, QByteArrayView text)>;
