#include "following.h"

Following::Following(Fleet &fleet, QObject *parent) : QObject(parent), m_fleet(fleet)
{
    m_timFollow.setInterval(FollowTickMs);
    connect(&m_timFollow, &QTimer::timeout, this, &Following::timFollow_Timer);
}

void Following::StartFollowing(qint32, int, const QString &, const QString &)
{
}

void Following::AvatarChanged(int)
{
}

void Following::ArmFollowWait(int, const QString &)
{
}

void Following::timFollow_Timer()
{
}

void Following::startTimer()
{
    m_timFollow.start();
}
