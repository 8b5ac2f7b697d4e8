#pragma once

#include <QByteArray>

struct FleetSnapshot;

// The whole fleet on one HTML page, rendered on the server: plain markup
// and a little CSS, no script and nothing fetched from elsewhere. It reloads
// itself every few seconds through a meta refresh. Every text that came
// from the settings or from the world is escaped, since names are chosen
// by strangers.
QByteArray renderStatusPage(const FleetSnapshot &snapshot);

// "42s", "3m 05s", "2h 07m", "4d 03h".
QString formatDuration(qint64 seconds);
