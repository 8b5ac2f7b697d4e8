#pragma once

#include <QString>

#include <array>
#include <optional>

struct LoadedKey;

// The per-user key that seals the privilege passwords in Settings.ini: 256
// random bits in a file only its owner may read, in the user's own
// configuration folder. Like the operating system's data protection it ties
// the stored passwords to this user; another user, or a copy of the file
// without the key, cannot open them.
class SecretKey final
{
public:
    static constexpr int Bytes = 32;
    static inline const QString FileName = QStringLiteral("settings.key");

    // Reads folder/settings.key, never through a symbolic link. A key file
    // that group or others may read, that is not a regular file, not the
    // user's own, or not a key is refused. With create, a missing key is
    // made: the folder with mode 0700, the file with 0600, created only if
    // no file of that name appeared meanwhile.
    static LoadedKey load(const QString &folder, bool create);

    SecretKey(const SecretKey &other) = default;
    SecretKey &operator=(const SecretKey &other) = default;
    ~SecretKey();

    const unsigned char *data() const { return m_bytes.data(); }

private:
    SecretKey() = default;

    std::array<unsigned char, Bytes> m_bytes{};
};

struct LoadedKey
{
    std::optional<SecretKey> key;
    // Why there is no key: it does not exist yet (when not asked to make
    // one), or the file was refused. Names the file.
    QString problem;
};
