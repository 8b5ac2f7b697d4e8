#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

// Finds the address to connect to for a host name within a time limit.
// QTcpSocket's own look-up blocks for as long as the resolver takes, which on
// the program's only thread would stall every bot behind one slow name
// server; an address written as such resolves at once. An IPv4 address is
// preferred, as universe servers listen on one.
std::optional<QHostAddress> resolveHost(const QString &host, int timeoutMs);
