#pragma once

#include <QByteArray>
#include <QString>

// The login proof: lowercase hex of HMAC-SHA256 keyed with the password
// (UTF-8) over the server's nonce text, so the password never crosses the
// wire.
QByteArray loginProof(const QString &password, const QByteArray &nonceHex);

// Compares two proofs in constant time.
bool proofsEqual(const QByteArray &a, const QByteArray &b);

// 32 lowercase hex digits of fresh randomness.
QByteArray makeNonce();
