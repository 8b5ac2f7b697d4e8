#pragma once

#include <QString>

// While it lives, the calling thread is in the named network namespace, so
// the sockets it makes meanwhile belong there for good; it goes back to its
// own namespace when destroyed. The test's one thread makes every socket,
// so a person can be joined on the universe's side of a NamespacePair.
class NamespaceEntry final
{
public:
    explicit NamespaceEntry(const QString &name);
    ~NamespaceEntry();
    NamespaceEntry(const NamespaceEntry &) = delete;
    NamespaceEntry &operator=(const NamespaceEntry &) = delete;

    bool entered() const { return m_entered; }

private:
    int m_home = -1;
    bool m_entered = false;
};
