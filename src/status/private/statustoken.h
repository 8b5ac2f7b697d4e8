#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The secret that opens the status page: 128 random bits as 32 hex digits,
// made at first use and kept in a file only its owner can read.
struct StatusToken
{
    static constexpr int Bytes = 16;

    QByteArray value; // empty when it could not be had
    QString error;
};

// The token file in the user's configuration folder.
QString defaultStatusTokenPath();

// Reads the token from the file, or makes the file when there is none. A
// file others may read, or one that does not hold a token, is refused and
// left as it is.
StatusToken loadOrCreateStatusToken(const QString &path);

// Compares in time that does not depend on where the texts differ.
bool statusTokenMatches(QByteArrayView given, QByteArrayView token);
