#pragma once

#include <QString>

// How long a universe session waits for the universe, and when it takes a
// quiet line for a dead one: the one home of the world control's times.
// Whole-program tests shorten them through the environment variable
// TEVO_TEST_SESSION_TIMES, e.g. "reply=500,idle=2000,answer=1000" (ms),
// so a case about a timeout does not wait out the production figure.
struct SessionTimes
{
    // A connect, the host-name look-up included.
    int connectMs = 3000;
    // A waited request's reply.
    int replyMs = 10000;
    // Nothing received for this long: the session sends a ping. A silent
    // partition (a NAT that forgot the connection, a pulled cable) sends no
    // RST or FIN, so without it an idle bot would believe in the line for
    // as long as the program runs.
    int keepaliveIdleMs = 15000;
    // Nothing at all received this long after that ping: the session is lost.
    int keepaliveAnswerMs = 10000;
    // Written data left unacknowledged this long fails the connection
    // (TCP_USER_TIMEOUT), so a bot that talks into a dead line learns of
    // it too, not only an idle one.
    int unacknowledgedMs = 25000;
    // Requests waiting to leave, and not a byte of them taken for this
    // long: the universe stopped reading, and the session is lost. One
    // that reads slowly is never lost for that; the bot sheds its relayed
    // lines instead (SendQueue).
    int unreadMs = 30000;

    // The defaults with whatever TEVO_TEST_SESSION_TIMES sets.
    static SessionTimes fromEnvironment();
    // The defaults with the settings of a text such as the variable holds;
    // a malformed item is left at its default and named in *error.
    static SessionTimes fromText(const QString &text, QString *error = nullptr);
};
