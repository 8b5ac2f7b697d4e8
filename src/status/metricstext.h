#pragma once

#include <QByteArray>
#include <QString>

struct FleetSnapshot;

// The fleet's numbers in the Prometheus text exposition format (0.0.4).
QByteArray renderMetrics(const FleetSnapshot &snapshot);

// A label value with backslash, double quote and line feed escaped.
QString escapeLabelValue(const QString &value);
