/*
 * Draws a list of counts as one SVG string: a single path holding the bars, above a thin baseline.
 * The counts are first reduced to a peak, which sets the scale, and a total, which chooses the
 * wording of the summary.
 */
#include "relaychart.h"

#include <algorithm>
#include <numeric>

namespace {
constexpr int BarWidth = 2;
constexpr int BarStep = 3; // a bar and a gap
constexpr int Height = 28;
constexpr int BaselineHeight = 1;
// Bars 5.8:1 on the table's white, the baseline 4.5:1: graphics need 3:1.
constexpr auto BarColour = "#1565c0";
constexpr auto BaselineColour = "#767676";
} // namespace

QString relayChartSvg(const QList<int> &perMinute)
{
    const int width = int(perMinute.size()) * BarStep;
    const int peak = perMinute.isEmpty() ? 0 : *std::max_element(perMinute.cbegin(), perMinute.cend());
    const int total = std::accumulate(perMinute.cbegin(), perMinute.cend(), 0);
    const int room = Height - BaselineHeight;
    QString bars;
    for (qsizetype minute = 0; minute < perMinute.size(); ++minute) {
        // With 27 pixels of room and a peak of 10, a count of 5 gives (5 * 27 + 5) / 10 = 14, and
        // the peak itself fills all 27. A count of 1 under a peak of 100 would round to 0 and is
        // raised to 1. A zero count draws nothing but keeps its place, because x comes from the
        // index.
        const int count = perMinute.at(minute);
        if (count <= 0 || peak <= 0)
            continue;
        // Rounded to the nearest pixel, but a minute with a line shows.
        const int height = std::max(1, (count * room + peak / 2) / peak);
        // Each bar is a closed subpath from its top left corner: minute 2 at height 14 becomes "M6
        // 13h2v14h-2z", ending at y 27 where the baseline starts.
        bars += QStringLiteral("M%1 %2h%3v%4h-%3z")
                    .arg(int(minute) * BarStep)
                    .arg(room - height)
                    .arg(BarWidth)
                    .arg(height);
    }
    QString summary =
        QStringLiteral("%1 lines relayed in the last hour, at most %2 a minute").arg(total).arg(peak);
    if (total == 0)
        summary = QStringLiteral("no lines relayed in the last hour");
    else if (total == 1)
        summary = QStringLiteral("1 line relayed in the last hour");
    QString svg = QStringLiteral("<svg class=\"chart\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                                 "role=\"img\" aria-label=\"%3\"><title>%3</title>")
                      .arg(width)
                      .arg(Height)
                      .arg(summary);
    if (!bars.isEmpty())
        svg += QStringLiteral("<path fill=\"%1\" d=\"%2\"/>").arg(QLatin1StringView(BarColour), bars);
    svg += QStringLiteral("<rect fill=\"%1\" x=\"0\" y=\"%2\" width=\"%3\" height=\"%4\"/></svg>")
               .arg(QLatin1StringView(BaselineColour))
               .arg(room)
               .arg(width)
               .arg(BaselineHeight);
    return svg;
}
