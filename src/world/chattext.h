#pragma once

#include <QtGlobal>

// The longest chat text (say, whisper, named text) a world delivers: the
// server cuts a longer one to this many characters, so the fleet splits its
// whispers and recognises its own echoes at this length.
inline constexpr qsizetype MaxChatText = 255;
