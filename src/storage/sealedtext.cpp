#include "sealedtext.h"

#include <sodium.h>

namespace {
constexpr qsizetype NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

std::optional<QByteArray> sealedBytes(const QString &line)
{
    if (!line.startsWith(SealedText::Prefix))
        return std::nullopt;
    // A character outside Latin-1 becomes a question mark here, which is not Base64, so the strict
    // decoding below rejects the line.
    const QByteArray text = line.mid(SealedText::Prefix.size()).toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    // Only the form seal() writes: anything else is damaged.
    if (!decoded || decoded.decoded.size() < NonceBytes + TagBytes || decoded.decoded.toBase64() != text)
        return std::nullopt;
    return decoded.decoded;
}

// The pointer holds only while the array lives and is not changed.
const unsigned char *bytes(const QByteArray &array)
{
    return reinterpret_cast<const unsigned char *>(array.constData());
}
} // namespace

QString SealedText::seal(const SecretKey &key, const QString &secret, const QByteArray &context)
{
    if (sodium_init() < 0)
        return {};
    QByteArray plain = secret.toUtf8();
    // An 8-byte secret takes 24 + 8 + 16 = 48 bytes, which gives 64 Base64 characters after the
    // prefix.
    QByteArray out(NonceBytes + plain.size() + TagBytes, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A new nonce for each call: sealing the same secret twice gives different lines, and a nonce
    // must not repeat under one key.
    randombytes_buf(nonce, NonceBytes);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + NonceBytes, &sealedLength, bytes(plain),
                                               quint64(plain.size()), bytes(context), quint64(context.size()),
                                               nullptr, nonce, key.data());
    sodium_memzero(plain.data(), size_t(plain.size()));
    out.resize(NonceBytes + qsizetype(sealedLength));
    return Prefix + QString::fromLatin1(out.toBase64());
}

bool SealedText::looksSealed(const QString &line)
{
    qsizetype at = 0;
    while (at < line.size() && (line.at(at) == u' ' || line.at(at) == u'\t'))
        ++at;
    if (!QStringView(line).sliced(at).startsWith(Mark))
        return false;
    at += Mark.size();
    const qsizetype digits = at;
    while (at < line.size() && line.at(at) >= u'0' && line.at(at) <= u'9')
        ++at;
    return at > digits && at < line.size() && line.at(at) == u':';
}

std::optional<QString> SealedText::open(const SecretKey &key, const QString &line, const QByteArray &context)
{
    const auto sealed = sealedBytes(line);
    if (!sealed || sodium_init() < 0)
        return std::nullopt;
    const auto *nonce = bytes(*sealed);
    // Cannot go negative, since sealedBytes() refuses anything shorter than nonce and tag; an
    // empty secret gives 0.
    QByteArray plain(sealed->size() - NonceBytes - TagBytes, Qt::Uninitialized);
    unsigned long long plainLength = 0;
    // The length passed in still includes the tag, so only the nonce is taken off.
    const int result = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(plain.data()), &plainLength, nullptr, nonce + NonceBytes,
        quint64(sealed->size() - NonceBytes), bytes(context), quint64(context.size()), nonce, key.data());
    if (result != 0)
        return std::nullopt;
    plain.resize(qsizetype(plainLength));
    QString secret = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return secret;
}
