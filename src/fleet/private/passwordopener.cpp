/*
 * Passes clear lines through and opens sealed ones, keeping the loaded key for the lines that
 * follow.
 */
#include "passwordopener.h"

#include "fleet/settingslayout.h"

#include "storage/sealedtext.h"

QString PasswordOpener::open(int slot, const QString &line)
{
    if (!SealedText::looksSealed(line))
        return line; // written in clear
    // A load that found no key is kept too, so it is not repeated and its problem stays available
    // to whyUnopened.
    if (!m_key)
        m_key = SecretKey::load(m_keyDirectory, false);
    const auto password =
        m_key->key ? SealedText::open(*m_key->key, line, SettingsLayout::sealContext(slot)) : std::nullopt;
    if (!password)
        m_unopened << slot;
    return password.value_or(QString());
}

QString PasswordOpener::whyUnopened(const QString &withKey) const
{
    return m_key && !m_key->key ? m_key->problem : withKey;
}
