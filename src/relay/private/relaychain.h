#pragma once

#include <QStringView>
#include <QVarLengthArray>

// The names a relayed line carries before its text. A fleet relays a line
// as "Name:      text"; another fleet relaying that again puts its own
// "[Bot]:      " in front, or credits it to the name and keeps the spaces,
// so "[B1]:      Cleo:            hi" names [B1] and Cleo. A separator is a
// colon and at least six spaces; the chain ends at the first part that
// cannot be an avatar's name (empty, or longer than a bot's bracketed name).
QVarLengthArray<QStringView, 8> RelayChainNames(QStringView text);

// 64 characters and the brackets the world puts around a bot's name.
inline constexpr qsizetype RelayChainLongestName = 66;
