#pragma once

#include "storage/secretkey.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Opens the privilege password lines of one reading of Settings.ini: a line
// written in clear is the password itself; a sealed one (or one that looks
// sealed) is opened with the per-user key, which is loaded only when a line
// needs it and never made here. A line that does not open gives an empty
// password and is noted, so the reader can say which slots lost theirs.
class PasswordOpener final
{
public:
    explicit PasswordOpener(QString keyDirectory) : m_keyDirectory(std::move(keyDirectory)) {}

    QString open(int slot, const QString &line);

    // The slots whose sealed line did not open, in the order they came.
    const QList<int> &unopened() const { return m_unopened; }
    // Why they did not open: the key's problem when there was no key, else
    // the given reason (another key, or damaged lines).
    QString whyUnopened(const QString &withKey) const;

private:
    QString m_keyDirectory;
    std::optional<LoadedKey> m_key;
    QList<int> m_unopened;
};
