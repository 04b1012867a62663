// A traffic observation point, whose metrics and tables no connector supplies yet.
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
