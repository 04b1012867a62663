// The Host MIB memory metrics both drivers offer: the physical memory of
// the support library, then swap space and virtual memory from the
// storages of those names.
#include "net-snmp.h"

#include <ovlog.h>
#include <ovsrv-agent-catalogue.h>

#include <cwchar>

namespace
{
struct StorageMetric
{
   const wchar_t *name;
   const wchar_t *description;
   int32_t dataType;
};

const StorageMetric STORAGE_METRICS[] = {
    {L"HostMib.Memory.Swap.Free", L"Free swap area", 3},
    {L"HostMib.Memory.Swap.FreePerc", L"Percentage of free swap area", 5},
    {L"HostMib.Memory.Swap.Total", L"Total swap area", 3},
    {L"HostMib.Memory.Swap.Used", L"Used swap area", 3},
    {L"HostMib.Memory.Swap.UsedPerc", L"Percentage of used swap area", 5},
    {L"HostMib.Memory.Virtual.Free", L"Free virtual memory", 3},
    {L"HostMib.Memory.Virtual.FreePerc", L"Percentage of free virtual memory", 5},
    {L"HostMib.Memory.Virtual.Total", L"Total virtual memory", 3},
    {L"HostMib.Memory.Virtual.Used", L"Used virtual memory", 3},
    {L"HostMib.Memory.Virtual.UsedPerc", L"Percentage of used virtual memory", 5},
};

const wchar_t SWAP_PREFIX[] = L"HostMib.Memory.Swap.";
const wchar_t VIRTUAL_PREFIX[] = L"HostMib.Memory.Virtual.";
} // namespace

void NetSnmpBaseDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (*driverData == nullptr)
      *driverData = new NetSnmpDriverData();
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport != nullptr)
      static_cast<HostMibDriverData *>(*driverData)->updateStorageCache(transport);
}

bool NetSnmpBaseDriver::hasMetrics()
{
   return true;
}

ObjectArray<AgentParameterDefinition> *NetSnmpBaseDriver::getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData)
{
   auto metrics = new ObjectArray<AgentParameterDefinition>(16, 16, Ownership::True);
   registerHostMibMetrics(metrics);
   for (const StorageMetric &metric : STORAGE_METRICS)
      metrics->add(new AgentParameterDefinition(metric.name, metric.description, metric.dataType));
   return metrics;
}

uint32_t NetSnmpBaseDriver::getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                                      size_t size)
{
   if (driverData == nullptr)
      return NDD_METRIC_COLLECTION_ERROR;
   auto data = static_cast<HostMibDriverData *>(driverData);
   ovlog_debug_tag(DEBUG_TAG_NETSNMP, 7, L"NetSnmpBaseDriver::getMetric(%ls [%u]): Requested metric \"%ls\"", data->nodeName, data->nodeId,
                   name);
   SNMP_Transport *transport = context->getSNMPTransport();
   uint32_t rc = getHostMibMetric(transport, data, name, buffer, size);
   if (rc != NDD_METRIC_NOT_SUPPORTED)
      return rc;

   const wchar_t *storage, *suffix;
   if (wcsncasecmp(name, SWAP_PREFIX, wcslen(SWAP_PREFIX)) == 0)
   {
      storage = L"Swap space";
      suffix = name + wcslen(SWAP_PREFIX);
   }
   else if (wcsncasecmp(name, VIRTUAL_PREFIX, wcslen(VIRTUAL_PREFIX)) == 0)
   {
      storage = L"Virtual memory";
      suffix = name + wcslen(VIRTUAL_PREFIX);
   }
   else
   {
      return NDD_METRIC_NOT_SUPPORTED;
   }
   HostMibStorageEntry entry;
   if (transport == nullptr || !data->getStorageEntry(transport, storage, HOST_MIB_STORAGE_VIRTUAL_MEMORY, &entry))
      return NDD_METRIC_COLLECTION_ERROR;
   ovlog_debug_tag(DEBUG_TAG_NETSNMP, 7, L"NetSnmpBaseDriver::getMetric(%ls [%u]): Storage entry found (name=%ls, size=%u, used=%u, unit=%u)",
                   data->nodeName, data->nodeId, entry.name, entry.size, entry.used, entry.unitSize);
   return entry.getMetric(suffix, buffer, size) ? NDD_METRIC_SUCCESS : NDD_METRIC_NOT_SUPPORTED;
}
