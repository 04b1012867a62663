// MikroTik metrics: the Host MIB memory metrics first, then every gauge of
// the device's gauge table under its own name.
#include "mikrotik.h"

#include <ndd-metrics.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-catalogue.h>

bool MikrotikDriver::hasMetrics()
{
   return true;
}

uint32_t MikrotikDriver::getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                                   size_t size)
{
   if (driverData == nullptr)
      return NDD_METRIC_COLLECTION_ERROR;
   auto data = static_cast<MikrotikDriverData *>(driverData);
   SNMP_Transport *transport = context->getSNMPTransport();
   uint32_t rc = getHostMibMetric(transport, data, name, buffer, size);
   if (rc != NDD_METRIC_NOT_SUPPORTED)
      return rc;
   std::wstring oid;
   if (transport == nullptr || !data->findGaugeOid(transport, name, &oid))
   {
      ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 7, L"MikrotikDriver::getMetric(%ls [%u]): OID for metric \"%ls\" not found", data->nodeName,
                      data->nodeId, name);
      return NDD_METRIC_NOT_SUPPORTED;
   }
   ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 7, L"MikrotikDriver::getMetric(%ls [%u]): metric name \"%ls\" resolved to OID %ls", data->nodeName,
                   data->nodeId, name, oid.c_str());
   return ReadMetricText(transport, SNMP_ObjectId::parse(oid.c_str()), buffer, size);
}

ObjectArray<AgentParameterDefinition> *MikrotikDriver::getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData)
{
   auto metrics = new ObjectArray<AgentParameterDefinition>(16, 16, Ownership::True);
   registerHostMibMetrics(metrics);
   if (driverData == nullptr)
      return metrics;
   std::vector<std::wstring> names = static_cast<MikrotikDriverData *>(driverData)->gaugeNames();
   for (const std::wstring &name : names)
      metrics->add(new AgentParameterDefinition(name.c_str(), name.c_str(), 1));
   ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 7, L"MikrotikDriverData::registerMetrics: %d metrics registered ", static_cast<int>(names.size()));
   return metrics;
}
