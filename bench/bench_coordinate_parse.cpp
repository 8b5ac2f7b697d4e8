// How fast a typed coordinate text is read: the Coordinates column on every
// login and each operator edit, and whatever text strangers send.
#include "fleet/coordinateparser.h"

#include <QLocale>

#include <benchmark/benchmark.h>

namespace {

void parse(benchmark::State &state, const QString &text, const QLocale &locale)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(parseCoordinateText(text, locale));
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void BM_TypicalText(benchmark::State &state)
{
    parse(state, QStringLiteral("12.345N 67.891W 0.5a 270.5"),
          QLocale(QLocale::English, QLocale::UnitedStates));
}
BENCHMARK(BM_TypicalText);

void BM_DecimalComma(benchmark::State &state)
{
    parse(state, QStringLiteral("12,345N 67,891W 0,5a 270,5"), QLocale(QLocale::German, QLocale::Germany));
}
BENCHMARK(BM_DecimalComma);

// The longest text read at all, one word of no part and then a heading:
// the word stays pending until the space.
void BM_LongestText(benchmark::State &state)
{
    const QString text = QString(MaxCoordinateText - 3, u'x') + QStringLiteral(" 90");
    parse(state, text, QLocale(QLocale::English, QLocale::UnitedStates));
}
BENCHMARK(BM_LongestText);

} // namespace

BENCHMARK_MAIN();
