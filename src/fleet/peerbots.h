#pragma once

#include "fleetlimits.h"

#include <QString>
#include <QStringView>

#include <array>

// The command word by which a bot asks another whether it belongs to a
// fleet of this program; the arrival handler sends it with "#" before it.
inline constexpr QStringView RecognitionWord = u"AreYouAStandardTeVoPhoneBot?";

struct PeerRecord
{
    QString Name; // "" marks a free record
    qint32 Session = 0;
};

// Bots of other fleets that told one slot's bot they are phone bots too.
class PeerBots final
{
public:
    // Fills the first free record; false when all are in use.
    bool add(const QString &name, qint32 session);
    // The record of that name, or nullptr.
    PeerRecord *find(const QString &name);
    // Frees every record of that name.
    void removeName(const QString &name);
    // True when a record holds both this name and this session.
    bool matches(const QString &name, qint32 session) const;
    bool any() const;
    void clear();

    const std::array<PeerRecord, FleetLimits::PeerRecords> &records() const { return m_records; }

private:
    std::array<PeerRecord, FleetLimits::PeerRecords> m_records;
};
