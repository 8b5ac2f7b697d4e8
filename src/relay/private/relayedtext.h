#pragma once

#include <QString>
#include <QStringView>

// How a heard line reads when the fleet's other bots say it, and how the
// relay recognises such a line again: one home for the separator, the emote
// marker and the line built from them.
namespace RelayedText {
// Between the speaker's name and the line: a colon and six spaces.
inline constexpr QStringView Separator = u":      ";
inline constexpr QStringView EmoteMarker = u"/me ";
// A relayed emote drops "/me" and keeps the space after it.
inline constexpr qsizetype EmoteMarkerDropped = EmoteMarker.size() - 1;

inline bool isEmote(QStringView text)
{
    return text.startsWith(EmoteMarker);
}

// What follows the speaker's name in a relayed emote: " waves" of "/me waves".
inline QStringView emoteAction(QStringView message)
{
    return message.mid(EmoteMarkerDropped);
}

// Appends "Name:      text", or "Name waves" for the emote "/me waves".
inline void append(QString &out, const QString &speaker, const QString &message, bool emote)
{
    out += speaker;
    if (emote) {
        out += emoteAction(message);
    } else {
        out += Separator;
        out += message;
    }
}

inline QString make(const QString &speaker, const QString &message, bool emote)
{
    QString text;
    append(text, speaker, message, emote);
    return text;
}
} // namespace RelayedText
