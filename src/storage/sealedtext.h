#pragma once

#include "secretkey.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A secret kept in a text file as one printable line: a version prefix,
// then Base64 of a fresh random nonce and the XChaCha20-Poly1305 sealed
// UTF-8 text. The context (which slot, say) is bound into the seal, so a
// line moved to another place does not open there.
namespace SealedText {
inline const QString Prefix = QStringLiteral("tvs1:");

QString seal(const SecretKey &key, const QString &secret, const QByteArray &context);

// Whether the line has the sealed form (the prefix and Base64 of at least a
// nonce and a tag); any other line is a secret written in clear.
bool isSealed(const QString &line);

// The secret, or nothing when the line is not sealed or does not open
// under this key and context (another user's key, a damaged line).
std::optional<QString> open(const SecretKey &key, const QString &line, const QByteArray &context);
} // namespace SealedText
