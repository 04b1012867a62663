// A traffic observation point with what its observer's discovery reports of it; its metrics and
// tables no connector supplies yet.
#include "ovcore-business-observationpoint.h"
#include "ovcore-business-trafficobserver.h"

ObservationPoint::ObservationPoint(const wchar_t *pointName) : DataCollectionTarget(pointName, 0) {}

DataCollectionError ObservationPoint::getMetricFromConnector(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

DataCollectionError ObservationPoint::getTableFromConnector(const wchar_t *, std::shared_ptr<Table> *)
{
   return DCE_NOT_SUPPORTED;
}

std::shared_ptr<TrafficObserver> ObservationPoint::getOwner() const
{
   std::unique_ptr<SharedObjectArray<NetObj>> observers(getParents(OBJECT_TRAFFICOBSERVER));
   return observers->isEmpty() ? nullptr : std::static_pointer_cast<TrafficObserver>(observers->getShared(0));
}

int32_t ObservationPoint::getZoneUIN() const
{
   LockGuard guard(m_mutex);
   return m_details.zoneUIN;
}

int32_t ObservationPoint::getEffectiveZoneUIN() const
{
   int32_t own = getZoneUIN();
   if (own != -1)
      return own;
   std::shared_ptr<TrafficObserver> owner = getOwner();
   return (owner != nullptr) ? owner->getZoneUIN() : -1;
}

void ObservationPoint::setDetails(const ObservationPointDetails &details)
{
   LockGuard guard(m_mutex);
   m_details = details;
}

std::string ObservationPoint::getExternalId() const
{
   LockGuard guard(m_mutex);
   return m_details.externalId;
}

std::string ObservationPoint::getLocalNetworks() const
{
   LockGuard guard(m_mutex);
   return m_details.localNetworks;
}

std::string ObservationPoint::getProviderState() const
{
   LockGuard guard(m_mutex);
   return m_details.providerState;
}

std::string ObservationPoint::getPointType() const
{
   LockGuard guard(m_mutex);
   return m_details.pointType;
}

bool ObservationPoint::isInScope() const
{
   LockGuard guard(m_mutex);
   return m_details.inScope;
}

uint32_t ObservationPoint::getSamplingRate() const
{
   LockGuard guard(m_mutex);
   return m_details.samplingRate;
}

int16_t ObservationPoint::getPointState() const
{
   LockGuard guard(m_mutex);
   return m_details.state;
}

time_t ObservationPoint::getLastDiscoveryTime() const
{
   LockGuard guard(m_mutex);
   return m_details.lastDiscoveryTime;
}
