// A traffic observation point, whose metrics and tables no connector supplies yet.
#include "ovcore-business-observationpoint.h"

ObservationPoint::ObservationPoint(const wchar_t *pointName) : DataCollectionTarget(pointName, 0) {}

DataCollectionError ObservationPoint::getMetricFromConnector(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

DataCollectionError ObservationPoint::getTableFromConnector(const wchar_t *, std::shared_ptr<Table> *)
{
   return DCE_NOT_SUPPORTED;
}
