// The common part of an object message: what a list of objects needs
// (essential), the rest of the object's own fields, and in full mode its
// lists. Derived classes add their fields in the same four steps.
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovcore-objects-module-data.h>

void NetObj::fillMessage(OVCPMessage *msg, uint32_t userId, bool full)
{
   m_mutex.lock();
   fillMessageLockedEssential(msg, userId);
   if (!full)
   {
      m_mutex.unlock();
      fillMessageUnlockedEssential(msg, userId);
      msg->setField(VID_PARTIAL_OBJECT, static_cast<int16_t>(1));
      return;
   }
   fillMessageLocked(msg, userId);
   m_mutex.unlock();
   fillMessageUnlockedEssential(msg, userId);
   fillMessageUnlocked(msg, userId);

   m_accessList.fillMessage(msg);

   std::vector<std::shared_ptr<NObject>> parents = parentListSnapshot();
   msg->setField(VID_PARENT_COUNT, static_cast<uint32_t>(parents.size()));
   for (size_t i = 0; i < parents.size(); i++)
      msg->setField(VID_PARENT_ID_BASE + static_cast<uint32_t>(i), parents[i]->getId());

   std::vector<std::shared_ptr<NObject>> children = childListSnapshot();
   msg->setField(VID_CHILD_COUNT, static_cast<uint32_t>(children.size()));
   for (size_t i = 0; i < children.size(); i++)
      msg->setField(VID_CHILD_ID_BASE + static_cast<uint32_t>(i), children[i]->getId());

   m_responsibleUsersLock.lock();
   int userCount = (m_responsibleUsers != nullptr) ? m_responsibleUsers->size() : 0;
   msg->setField(VID_RESPONSIBLE_USERS_COUNT, static_cast<int32_t>(userCount));
   for (int i = 0; i < userCount; i++)
   {
      const ResponsibleUser *user = m_responsibleUsers->get(i);
      uint32_t fieldId = VID_RESPONSIBLE_USERS_BASE + static_cast<uint32_t>(i) * 10;
      msg->setField(fieldId, user->userId);
      msg->setField(fieldId + 1, user->tag);
   }
   m_responsibleUsersLock.unlock();

   m_portStopListLock.lock();
   int portCount = (m_portStopList != nullptr) ? m_portStopList->size() : 0;
   msg->setField(VID_PORT_STOP_COUNT, static_cast<int32_t>(portCount));
   for (int i = 0; i < portCount; i++)
   {
      const PortStopEntry *entry = m_portStopList->get(i);
      uint32_t fieldId = VID_PORT_STOP_LIST_BASE + static_cast<uint32_t>(i) * 10;
      msg->setField(fieldId, entry->port);
      msg->setField(fieldId + 1, static_cast<int16_t>(entry->protocol));
   }
   m_portStopListLock.unlock();

   if (m_pollable != nullptr)
      m_pollable->pollStateToMessage(msg);
}

void NetObj::fillMessageLockedEssential(OVCPMessage *msg, uint32_t)
{
   msg->setField(VID_OBJECT_CLASS, static_cast<int16_t>(getObjectClass()));
   msg->setField(VID_OBJECT_ID, id);
   msg->setField(VID_GUID, guid);
   msg->setField(VID_OBJECT_NAME, name);
   msg->setField(VID_ALIAS, m_alias.load().cstr());
   msg->setField(VID_NAME_ON_MAP, m_nameOnMap.cstr());
   msg->setField(VID_OBJECT_STATUS, static_cast<int16_t>(m_status));
   msg->setField(VID_IS_DELETED, static_cast<int16_t>(m_isDeleted.load() ? 1 : 0));
   msg->setField(VID_IS_SYSTEM, static_cast<int16_t>(m_isHidden ? 1 : 0));
   msg->setField(VID_MAINTENANCE_MODE, static_cast<int16_t>((m_maintenanceEventId != 0) ? 1 : 0));
   msg->setField(VID_MAINTENANCE_SCHEDULED, static_cast<int16_t>(m_maintenanceScheduled ? 1 : 0));
   msg->setField(VID_COMMENTS, m_comments.cstr());
   msg->setField(VID_MAP_IMAGE, m_mapImage);
   msg->setField(VID_DRILL_DOWN_OBJECT_ID, m_drillDownObjectId);
   msg->setField(VID_CATEGORY_ID, m_categoryId);
}

void NetObj::fillMessageLocked(OVCPMessage *msg, uint32_t)
{
   msg->setField(VID_MAINTENANCE_INITIATOR, m_maintenanceInitiator);
   msg->setField(VID_FLAGS, m_flags);
   msg->setField(VID_PRIMARY_ZONE_PROXY_ID, m_zoneProxyIds[0].load());
   msg->setField(VID_BACKUP_ZONE_PROXY_ID, m_zoneProxyIds[1].load());
   msg->setField(VID_INHERIT_RIGHTS, static_cast<int16_t>(m_inheritAccessRights.load() ? 1 : 0));
   msg->setField(VID_STATUS_CALCULATION_ALG, static_cast<int16_t>(m_statusCalcAlg));
   msg->setField(VID_STATUS_PROPAGATION_ALG, static_cast<int16_t>(m_statusPropAlg));
   msg->setField(VID_FIXED_STATUS, static_cast<int16_t>(m_fixedStatus));
   msg->setField(VID_STATUS_SHIFT, static_cast<int16_t>(m_statusShift));
   for (uint32_t i = 0; i < 4; i++)
      msg->setField(VID_STATUS_TRANSLATION_1 + i, static_cast<int16_t>(m_statusTranslation[i]));
   msg->setField(VID_STATUS_SINGLE_THRESHOLD, static_cast<int16_t>(m_statusSingleThreshold));
   for (uint32_t i = 0; i < 4; i++)
      msg->setField(VID_STATUS_THRESHOLD_1 + i, static_cast<int16_t>(m_statusThresholds[i]));
   msg->setField(VID_COMMENTS_SOURCE, m_commentsSource.cstr());
   msg->setField(VID_LINKED_OBJECT_ID, m_assetId);
   msg->setField(VID_AI_HINT, m_aiHint.cstr());
   msg->setField(VID_CREATION_TIME, static_cast<int64_t>(m_creationTime));
   if ((m_trustedObjects != nullptr) && !m_trustedObjects->isEmpty())
      msg->setFieldFromInt32Array(VID_TRUSTED_OBJECTS, m_trustedObjects->size(), m_trustedObjects->getBuffer());
   msg->setFieldFromInt32Array(VID_DASHBOARDS, m_dashboards.size(), m_dashboards.getBuffer());
   m_geoLocation.fillMessage(msg);
   m_postalAddress.fillMessage(msg);
   msg->setField(VID_NUM_URLS, static_cast<int32_t>(m_urls.size()));
   for (int i = 0; i < m_urls.size(); i++)
      m_urls.get(i)->fillMessage(msg, VID_URL_LIST_BASE + static_cast<uint32_t>(i) * 10);
}

void NetObj::fillMessageUnlockedEssential(OVCPMessage *, uint32_t) {}

// The time zone and the custom attributes live in the attribute map, whose
// lock comes before m_mutex: they are written here, outside it.
void NetObj::fillMessageUnlocked(OVCPMessage *msg, uint32_t)
{
   wchar_t timeZone[64];
   char timeZoneRule[128];
   uint32_t timeZoneSource;
   if (readTimeZoneAttribute(timeZone, 64, timeZoneRule, 128, &timeZoneSource))
   {
      msg->setField(VID_TIMEZONE, timeZone);
      msg->setFieldFromUtf8String(VID_TIMEZONE_RULE, timeZoneRule);
      msg->setField(VID_DESTINATION_OBJECT_ID, timeZoneSource);
   }

   customAttributeLock.lock();
   uint32_t attributeCount = 0;
   uint32_t fieldId = VID_LIST_BASE_7;
   for (KeyValuePair<CustomAttribute> a : customAttributes)
   {
      if (a.key[0] == L'$')
         continue;
      msg->setField(fieldId++, a.key);
      msg->setField(fieldId++, a.value->value.cstr());
      msg->setField(fieldId++, a.value->flags);
      msg->setField(fieldId++, a.value->sourceObject);
      attributeCount++;
   }
   customAttributeLock.unlock();
   msg->setField(VID_NUM_CUSTOM_ATTRIBUTES, attributeCount);

   LockGuard lock(m_moduleDataLock);
   msg->setField(VID_NUM_MODULE_DATA, static_cast<int16_t>((m_moduleData != nullptr) ? m_moduleData->size() : 0));
   if (m_moduleData == nullptr)
      return;
   uint32_t base = VID_MODULE_DATA_BASE;
   for (KeyValuePair<ModuleData> d : *m_moduleData)
   {
      msg->setField(base, d.key);
      d.value->fillMessage(msg, base + 1);
      base += 0x100000;
   }
}
