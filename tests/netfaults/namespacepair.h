#pragma once

#include <QString>

// Two network namespaces joined by a veth pair: the universe's side and the
// fleet's. Each end has an address of one /30 of 10.0.0.0/8 and nothing
// routes out of them, so no packet leaves the pair. The names and the
// subnet come from the process id and a count, so runs side by side never
// share them. Destroying the pair deletes both namespaces, and with them
// every link and filter made inside; the programs run in them must have
// ended by then.
class NamespacePair final
{
public:
    // The veth ends, as named inside each namespace.
    static constexpr auto UniverseLink = "tvu";
    static constexpr auto FleetLink = "tvf";
    static constexpr int PrefixLength = 30;

    NamespacePair();
    ~NamespacePair();
    NamespacePair(const NamespacePair &) = delete;
    NamespacePair &operator=(const NamespacePair &) = delete;

    // Why the pair could not be made, or empty.
    const QString &error() const { return m_error; }
    const QString &universeSide() const { return m_universeSide; }
    const QString &fleetSide() const { return m_fleetSide; }
    const QString &universeAddress() const { return m_universeAddress; }
    const QString &fleetAddress() const { return m_fleetAddress; }

private:
    // Runs one ip command unless an earlier one failed.
    void step(const QStringList &arguments);

    QString m_universeSide;
    QString m_fleetSide;
    QString m_universeAddress;
    QString m_fleetAddress;
    bool m_universeMade = false;
    bool m_fleetMade = false;
    QString m_error;
};
