// A traffic observation point with what its provider says of it, whose metrics and tables no
// connector supplies yet.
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

std::string ObservationPoint::getPointType() const
{
   LockGuard guard(m_mutex);
   return m_pointType;
}

std::string ObservationPoint::getLocalNetworks() const
{
   LockGuard guard(m_mutex);
   return m_localNetworks;
}

std::string ObservationPoint::getProviderState() const
{
   LockGuard guard(m_mutex);
   return m_providerState;
}

void ObservationPoint::setProviderDetails(const std::string &pointType, const std::string &localNetworks, const std::string &providerState)
{
   LockGuard guard(m_mutex);
   m_pointType = pointType;
   m_localNetworks = localNetworks;
   m_providerState = providerState;
}
