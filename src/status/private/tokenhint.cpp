/*
 * Holds the two fixed texts sent with a refusal, one as HTML and one as plain text, with no
 * request data worked into either.
 */
#include "tokenhint.h"

QByteArray renderTokenHintPage()
{
    // The query parameter and the header named here are the two forms StatusServer::authorised
    // accepts, so a change there must be made in both texts.
    return QByteArrayLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width\">\n"
        "<title>TeVo PhoneBot status: token needed</title>\n"
        "<style>body{font-family:sans-serif;margin:1.5em;color:#222;background:#fafafa;max-width:44em}"
        "code{background:#eee;padding:0 .2em}</style></head><body>\n"
        "<h1>This status page needs its token</h1>\n"
        "<p>Open the address with the token added, as <code>/?token=TOKEN</code>, or send the header "
        "<code>Authorization: Bearer TOKEN</code>.</p>\n"
        "<p>The fleet prints the whole address, token included, when it starts on a terminal. Run as a "
        "service, its line <code>status: page ADDRESS (token in FILE)</code> names the file that holds "
        "the token, which only the fleet's user may read.</p>\n"
        "</body></html>\n");
}

QByteArray tokenHintText()
{
    // Ends in a line feed, so a terminal's prompt starts on a new line after it.
    return QByteArrayLiteral("This status page needs its token: add ?token=TOKEN to the address, or send "
                             "\"Authorization: Bearer TOKEN\". The fleet's \"status: page\" line at start-up "
                             "gives the address with the token, or names the file that holds it.\n");
}
