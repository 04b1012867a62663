// An item's status, who may see it and whether it yields values itself.
#include "ovcore-datacoll-item.h"

#include "ovcore-datacoll-owner.h"
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-binding.h"
#include "ovcore-security-users.h"

#include "ovcore-events-builder.h"

#include <ovtext.h>

namespace
{
constexpr uint32_t USER_GROUP_FLAG = 0x40000000;

const wchar_t *OriginDisplayName(int origin)
{
   static const wchar_t *const names[] = {
       L"Internal", L"Orvane Agent", L"SNMP",          L"Web Service", L"Push",        L"WinPerf",         L"iLO",  L"Script",
       L"SSH",      L"MQTT",         L"Device Driver", L"Modbus",      L"EtherNet/IP", L"Cloud Connector", L"OTLP", L"Traffic Observer",
       L"NETCONF",  L"Computed"};
   return (origin >= 0 && origin < static_cast<int>(sizeof(names) / sizeof(names[0]))) ? names[origin] : L"Unknown";
}

uint32_t StatusEventCode(int status)
{
   static const uint32_t codes[] = {SYS_DCI_ACTIVE, SYS_DCI_DISABLED, SYS_DCI_UNSUPPORTED};
   return codes[status];
}
} // namespace

const wchar_t *DCObject::getDataProviderName(int origin)
{
   return CodeToText(origin, g_dciOriginNames, L"unknown");
}

void DCObject::setStatus(int status, bool generateEvent, bool userChange)
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (status == m_status)
      return;
   if (userChange)
   {
      if (status == ITEM_STATUS_DISABLED)
         m_stateFlags |= DCI_STATE_DISABLED_BY_USER;
      else
         m_stateFlags &= ~DCI_STATE_DISABLED_BY_USER;
   }
   else if (m_stateFlags & DCI_STATE_DISABLED_BY_USER)
   {
      return;
   }

   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner != nullptr)
   {
      NotifyClientsOnDCIStatusChange(*owner, m_id, status);
      if (generateEvent && IsEventSource(owner->getObjectClass()) && status >= ITEM_STATUS_ACTIVE && status <= ITEM_STATUS_NOT_SUPPORTED)
      {
         EventBuilder(StatusEventCode(status), owner->getId())
             .dci(m_id)
             .param(L"dciId", m_id, EventBuilder::OBJECT_ID_FORMAT)
             .param(L"metric", m_name)
             .param(L"description", m_description)
             .param(L"originCode", static_cast<uint32_t>(m_origin))
             .param(L"origin", OriginDisplayName(m_origin))
             .post();
      }
   }
   if (status == ITEM_STATUS_DISABLED || status == ITEM_STATUS_NOT_SUPPORTED)
      clearRelatedObjectData();
   m_status = static_cast<uint8_t>(status);
   noteLookupChange();
   // The pollers change the status in memory only; marked, the owner's next
   // save stores it, so that a restart or a standby taking over finds the
   // item as it was rather than as it was last edited.
   if (owner != nullptr)
      owner->setModified(CHANGE_DATA_COLLECTION, false);
}

bool DCObject::hasAccess(uint32_t userId) const
{
   if (userId == 0)
      return true;
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_accessList.isEmpty())
      return true;
   for (uint32_t entry : m_accessList)
   {
      if (entry == userId)
         return true;
      if ((entry & USER_GROUP_FLAG) && CheckUserMembership(userId, entry))
         return true;
   }
   return false;
}

bool DCObject::hasValue() const
{
   LockGuardT<LightRecursiveMutex> lock(m_mutex);
   if (m_instanceDiscoveryMethod != IDM_NONE)
      return false;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   return (owner == nullptr) || (owner->getObjectClass() != OBJECT_CLUSTER) || (m_flags & AGGREGATE_ON_CLUSTER);
}

// An item bound to a resource of a node whose owner is gone follows no
// resource any more, so it is not collected.
bool DCObject::matchClusterResource() const
{
   uint32_t resourceId = getResourceId();
   if (resourceId == 0)
      return true;
   std::shared_ptr<DataCollectionOwner> owner = m_owner.lock();
   if (owner == nullptr)
      return false;
   return owner->holdsClusterResource(resourceId);
}
