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
// Every version's prefix is the mark, the version's number and a colon.
inline const QString Mark = QStringLiteral("tvs");
inline const QString Prefix = Mark + QStringLiteral("1:");

QString seal(const SecretKey &key, const QString &secret, const QByteArray &context);

// Whether the line has the look of a sealed line of any version: the mark,
// a version number and a colon, after any blanks. Such a line is never a
// secret written in clear, whatever broke it (a character cut, a space
// added, a version this build does not know); any other line is one.
bool looksSealed(const QString &line);

// The secret, or nothing when the line is not sealed in this version's
// form or does not open under this key and context (another user's key, a
// damaged line).
std::optional<QString> open(const SecretKey &key, const QString &line, const QByteArray &context);
} // namespace SealedText
