/*
 * Splits the text of a listening address into a numeric host and a port, and writes the host back
 * in the form a URL needs. Bad text yields an empty optional and a message instead of a
 * half-filled result.
 */
#include "listenaddress.h"

QString ListenAddress::urlHost() const
{
    return address.protocol() == QAbstractSocket::IPv6Protocol
               ? QStringLiteral("[%1]").arg(address.toString())
               : address.toString();
}

std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error)
{
    // The last colon separates the port, so "[::1]:8080" gives "[::1]" and "8080". With no colon,
    // or one at index 0, both parts stay empty and the check below refuses the text.
    const qsizetype colon = text.lastIndexOf(u':');
    QString host = colon > 0 ? text.left(colon) : QString();
    const QString portText = colon > 0 ? text.mid(colon + 1) : QString();
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        host.clear(); // an IPv6 address needs its brackets to tell the port apart

    bool portOk = false;
    const uint port = portText.toUInt(&portOk);
    ListenAddress result;
    // Only digits: toUInt would also take "+80" or " 80".
    const bool digits = !portText.isEmpty() &&
                        std::all_of(portText.begin(), portText.end(), [](QChar c) { return c.isDigit(); });
    if (host.isEmpty() || !digits || !portOk || port > 65535 || !result.address.setAddress(host) ||
        result.address.protocol() == QAbstractSocket::UnknownNetworkLayerProtocol) {
        *error = QStringLiteral("wants ADDR:PORT with a numeric address, such as 127.0.0.1:8080, not \"%1\"")
                     .arg(text);
        return std::nullopt;
    }
    result.port = quint16(port);
    return result;
}
