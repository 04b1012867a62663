#include "ovcore-classes-accesspoint.h"

#include "ovcore-events-builder.h"

#include <ovtext.h>

AccessPoint::AccessPoint() : DataCollectionTarget(POLL_TYPE_CONFIGURATION) {}

AccessPoint::AccessPoint(const wchar_t *accessPointName, const MacAddress &macAddress)
    : DataCollectionTarget(accessPointName, POLL_TYPE_CONFIGURATION), m_macAddress(macAddress)
{
}

MacAddress AccessPoint::getMacAddress() const
{
   LockGuard guard(m_mutex);
   return m_macAddress;
}

uint32_t AccessPoint::getDeleteEventCode() const
{
   return SYS_ACCESSPOINT_DELETED;
}

void AccessPoint::configurationPoll(PollerInfo *, ClientSession *session, uint32_t requestId)
{
   runAutomaticRules(session, requestId);
}
