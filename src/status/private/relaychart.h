#pragma once

#include <QList>
#include <QString>

// A slot's relayed lines per minute over the last hour as a small inline
// SVG bar chart, oldest minute on the left: plain markup with no script,
// no style sheet and nothing to fetch, so the page's security policy
// holds. Bars scale to the busiest minute; an empty hour shows only the
// baseline. The numbers stand in its title for a tooltip and in its label
// for a screen reader.
QString relayChartSvg(const QList<int> &perMinute);
