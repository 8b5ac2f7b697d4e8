/*
 * Builds the hex proof for a login, compares two proofs and makes nonces with libsodium, after a
 * shared library setup.
 */
#include "loginproof.h"

#include <sodium.h>

namespace {
bool ensureSodium()
{
    // sodium_init gives 0 on first setup and 1 if already done, so both count as ready. The static
    // runs it once, even when threads race here.
    static const bool ready = sodium_init() >= 0;
    return ready;
}
} // namespace

QByteArray loginProof(const QString &password, const QByteArray &nonceHex)
{
    ensureSodium();
    const QByteArray key = password.toUtf8();
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char *>(key.constData()),
                                static_cast<size_t>(key.size()));
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char *>(nonceHex.constData()),
                                  static_cast<unsigned long long>(nonceHex.size()));
    crypto_auth_hmacsha256_final(&state, mac);
    sodium_memzero(&state, sizeof state);
    return QByteArray(reinterpret_cast<const char *>(mac), sizeof mac).toHex();
}

bool proofsEqual(const QByteArray &a, const QByteArray &b)
{
    ensureSodium();
    // sodium_memcmp takes one length for both buffers, so differing sizes must be answered first.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray makeNonce()
{
    ensureSodium();
    // 16 bytes become 32 hex digits.
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex();
}
