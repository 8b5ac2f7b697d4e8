#pragma once

#include <QByteArray>

// What a request without the status page's token is told, with its 401:
// how to pass the token and where an operator finds it. It names no token
// and no file, since anyone who reaches the port may read it.
QByteArray renderTokenHintPage(); // for a browser: a small HTML page
QByteArray tokenHintText();       // for a script: one line of text
