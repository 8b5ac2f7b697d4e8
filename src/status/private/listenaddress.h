#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

struct ListenAddress
{
    QHostAddress address;
    quint16 port = 0;

    // The host as it goes into a URL: an IPv6 address in brackets.
    QString urlHost() const;
};

// Reads "ADDR:PORT" or "[IPv6]:PORT" with a numeric address; port 0 picks a
// free one. Empty with the reason in *error when the text is not that.
std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error);
