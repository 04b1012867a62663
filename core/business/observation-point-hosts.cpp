// Hosts seen by traffic observation points and their metrics; until traffic observation is
// built there is nothing to age out and no metric is supported.
#include "ovcore-business-observation-hosts.h"

void AgeOutObservationPointHosts(db_handle_t *, time_t) {}

void DropNodeObservationRecords(uint32_t) {}

DataCollectionError GetObservationPointHostMetric(Node *, const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}

DataCollectionError GetObservationPointHostTable(Node *, const wchar_t *, std::shared_ptr<Table> *)
{
   return DCE_NOT_SUPPORTED;
}

void GetObservationPointIdsForNode(uint32_t, IntegerArray<uint32_t> *) {}

DataCollectionError GetNodeObservationPointsTable(Node *, std::shared_ptr<Table> *)
{
   return DCE_NOT_SUPPORTED;
}
