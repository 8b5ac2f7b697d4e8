#pragma once

#include <QString>

class NamespacePair;

// A silent partition between the two sides of a pair: in the fleet's
// namespace nft drops every packet from or to the universe's address, so
// neither side gets a reset or a close, as when a line goes dead. Each
// gives why it failed, or empty.
QString cutLink(const NamespacePair &net);
QString healLink(const NamespacePair &net);
