// A target's own settings: the node that runs its web service requests and
// the geo areas its location is checked against.
#include "ovcore-datacoll-target.h"

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovlog.h>

// Keeps a target's web service proxy id, geo location control mode and geo area list, and guards
// them with m_mutex. The accessors and the handlers of deletions and discovery changes take that
// mutex themselves, while fillMessageLocked and modifyFromMessageInternal touch the same fields
// without taking it. Changes made here on the target's own account, a deleted proxy node or a
// removed geo area, are marked with CHANGE_DC_TARGET.
void DataCollectionTarget::onObjectDelete(const NetObj &object)
{
   {
      // The inner block lets go of m_mutex before the base class handler runs, so that handler is
      // not entered with the lock held.
      LockGuard guard(m_mutex);
      // Zero means that no proxy is set.
      if ((m_webServiceProxy != 0) && (m_webServiceProxy == object.getId()))
      {
         m_webServiceProxy = 0;
         ovlog_debug_tag(L"obj.relations", 3, L"DataCollectionTarget::onObjectDelete(%ls [%u]): Web Service proxy node %ls [%u] deleted", name,
                         id, object.getName(), object.getId());
         setModified(CHANGE_DC_TARGET);
      }
   }
   DataCollectionOwner::onObjectDelete(object);
}

void DataCollectionTarget::onInstanceDiscoveryChange()
{
   ovlog_debug_tag(L"obj.dc", 5, L"Instance discovery configuration change for %ls [%u]", name, id);
   LockGuard guard(m_mutex);
   // Set before the wake, so that a caller of isInstanceDiscoveryPending after it finds the flag
   // true.
   m_instanceDiscoveryPending = true;
   wakeForNextScan();
}

bool DataCollectionTarget::isInstanceDiscoveryPending() const
{
   LockGuard guard(m_mutex);
   return m_instanceDiscoveryPending;
}

uint32_t DataCollectionTarget::getWebServiceProxy() const
{
   LockGuard guard(m_mutex);
   return m_webServiceProxy;
}

int32_t DataCollectionTarget::getGeoLocationControlMode() const
{
   LockGuard guard(m_mutex);
   return m_geoLocationControlMode;
}

IntegerArray<uint32_t> DataCollectionTarget::getGeoAreas() const
{
   LockGuard guard(m_mutex);
   // The returned object is built before the guard is destroyed, so the list is read entirely
   // under the lock.
   return m_geoAreas;
}

bool DataCollectionTarget::isGeoAreaReferenced(uint32_t areaId) const
{
   LockGuard guard(m_mutex);
   return m_geoAreas.contains(areaId);
}

void DataCollectionTarget::removeGeoArea(uint32_t areaId)
{
   LockGuard guard(m_mutex);
   int index = m_geoAreas.indexOf(areaId);
   // An area that is not in the list leaves the target unmarked.
   if (index == -1)
      return;
   m_geoAreas.remove(index);
   setModified(CHANGE_DC_TARGET);
}

void DataCollectionTarget::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionOwner::fillMessageLocked(msg, userId);
   msg->setField(VID_GEOLOCATION_CTRL_MODE, static_cast<int16_t>(m_geoLocationControlMode));
   msg->setFieldFromInt32Array(VID_GEO_AREAS, m_geoAreas.size(), m_geoAreas.getBuffer());
   msg->setField(VID_WEB_SERVICE_PROXY, m_webServiceProxy);
}

uint32_t DataCollectionTarget::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   // A field absent from the message leaves its setting as it was, so a client may send only what
   // it changes.
   if (msg.isFieldExist(VID_GEOLOCATION_CTRL_MODE))
      m_geoLocationControlMode = msg.getFieldAsInt16(VID_GEOLOCATION_CTRL_MODE);
   if (msg.isFieldExist(VID_GEO_AREAS))
      m_geoAreas = ReadInt32Array(msg, VID_GEO_AREAS);
   // A sent 0 clears the proxy, and getEffectiveWebServiceProxy then chooses one.
   if (msg.isFieldExist(VID_WEB_SERVICE_PROXY))
      m_webServiceProxy = msg.getFieldAsUInt32(VID_WEB_SERVICE_PROXY);
   return DataCollectionOwner::modifyFromMessageInternal(msg, session);
}
