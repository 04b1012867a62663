// Hosts seen by traffic observation points and their metrics; until traffic observation is
// built there is nothing to age out and no metric is supported.
#include "ovcore-business-observation-hosts.h"

#include <ovrcc.h>
#include <ovtable.h>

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

uint32_t GetObservationPointActiveHosts(const ObservationPoint &, uint32_t, std::shared_ptr<Table> *table)
{
   auto hosts = std::make_shared<Table>();
   for (const wchar_t *column : {L"HOST_KEY", L"NAME", L"IP_ADDRESS", L"VLAN", L"MAC_ADDRESS", L"FLAGS"})
      hosts->addColumn(column);
   *table = hosts;
   return RCC_SUCCESS;
}
