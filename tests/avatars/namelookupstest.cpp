/*
 * Checks the lookups that answer where an avatar is, whether it is in a slot's roster, whether it
 * is muted, and whether a name belongs to one of the fleet's own bots. The lookups read a bare
 * FleetState that each test fills directly, so no world or login is involved.
 */
#include "avatars/namelookups.h"
#include "fleet/fleetstate.h"
#include "testregistry.h"

#include <QTest>

#include <memory>

class NameLookupsTest final : public QObject
{
    Q_OBJECT

private slots:
    void findsAtLowestSlotWithThatSlotsSession()
    {
        auto state = std::make_unique<FleetState>();
        // Slot 9 is filled first, yet slot 4 must be found: the search goes by slot number, not by
        // order of insertion. The differing sessions, 90 and 40, show which slot the answer came
        // from.
        state->slot(9).Roster.insert(QStringLiteral("Ann"), 1, 90);
        state->slot(4).Roster.insert(QStringLiteral("Bob"), 1, 41);
        state->slot(4).Roster.insert(QStringLiteral("Ann"), 1, 40);

        const auto found = FindAvatar(*state, QStringLiteral("Ann"));
        QVERIFY(found);
        QCOMPARE(found->slot, SlotNumber(4));
        QCOMPARE(found->session, SessionId(40));
        QVERIFY(IsInRoster(*state, QStringLiteral("Ann"), SlotNumber(9)));
        QVERIFY(!IsInRoster(*state, QStringLiteral("Bob"), SlotNumber(9)));
        QVERIFY(!FindAvatar(*state, QStringLiteral("Carol")));
    }

    void comparesExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("matches");
        QTest::newRow("exact") << QStringLiteral("Ann") << true;
        QTest::newRow("other case") << QStringLiteral("ann") << false;
        QTest::newRow("trailing space") << QStringLiteral("Ann ") << false;
    }
    void comparesExactly()
    {
        QFETCH(QString, name);
        QFETCH(bool, matches);
        auto state = std::make_unique<FleetState>();
        state->slot(1).Roster.insert(QStringLiteral("Ann"), 1, 5);
        state->Mutes.add(QStringLiteral("Ann"));
        // Gives each slot a name that no row asks for, then slot 2 the one that may match.
        for (int slot = 1; slot <= FleetLimits::SlotCount; ++slot)
            state->setBracketedBotName(slot, QStringLiteral("[x]"));
        state->setBracketedBotName(2, QStringLiteral("[Ann]"));

        QCOMPARE(FindAvatar(*state, name).has_value(), matches);
        QCOMPARE(IsInRoster(*state, name, SlotNumber(1)), matches);
        QCOMPARE(IsMuted(*state, name), matches);
        // Own bot names are held with their brackets, so the name is wrapped before it is looked
        // up.
        QCOMPARE(IsOwnBotName(*state, u'[' + name + u']'), matches);
    }

    void ownBotNameOutlivesLogout()
    {
        // The bracketed name stays after logout; the roster and peers go.
        auto state = std::make_unique<FleetState>();
        state->setBracketedBotName(6, QStringLiteral("[Relay1]"));
        // Just the roster is emptied; the name in brackets is kept apart from it.
        state->slot(6).Roster.clear();
        QVERIFY(IsOwnBotName(*state, QStringLiteral("[Relay1]")));
        QVERIFY(!IsOwnBotName(*state, QStringLiteral("Relay1")));
    }
};

TEVO_TEST_CLASS(NameLookupsTest)
#include "namelookupstest.moc"
