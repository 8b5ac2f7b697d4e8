/*
 * Holds the rules for names and texts: an unfit name is refused whole, while a text is altered to
 * fit.
 */
#include "avatarnames.h"

bool isValidAvatarName(const QString &name)
{
    if (name.isEmpty() || name.size() > MaxAvatarName)
        return false;
    for (const QChar c : name) {
        // C0, DEL and C1: nothing a name list could show.
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            return false;
        if (c == u'[' || c == u']')
            return false;
    }
    return true;
}

QString deliveredText(const QString &text)
{
    QString out = text.left(MaxDeliveredText);
    // A pair in units 255 and 256 is cut in half, leaving 254 units.
    if (out.size() == MaxDeliveredText && out.back().isHighSurrogate())
        out.chop(1);
    for (QChar &c : out) {
        if (c.unicode() < 0x20)
            c = u' ';
    }
    return out;
}
