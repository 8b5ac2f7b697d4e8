#pragma once

#include "world/chattext.h"

#include <QString>

// The protocol's longest chat, whisper or named text, in UTF-16 units.
constexpr qsizetype MaxDeliveredText = MaxChatText;
constexpr qsizetype MaxAvatarName = 64;

// A bot name or citizen name others may see: 1 to 64 characters, no control
// character, no "[" or "]" (those mark bots).
bool isValidAvatarName(const QString &name);

// A text as the server delivers it: cut to its first 255 characters and
// every control character below U+0020 replaced by a space. A cut that would
// split a surrogate pair drops the lone high half.
QString deliveredText(const QString &text);
