// Rittal monitoring controllers: the directory refreshed at every
// configuration poll and, between polls, once an hour by a metric read;
// metrics named "<bus>/<position>/<variable>" after the Host MIB ones.
#include "rittal.h"

#include <ndd-clock.h>
#include <ndd-metrics.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsrv-agent-catalogue.h>
#include <ovtext.h>
#include <ovversion.h>

#include <cwchar>
#include <iterator>

namespace
{
const time_t DIRECTORY_LIFETIME = 3600; // seconds

// Bus, position and variable name of "<bus>/<position>/<name>"; false
// without two slashes.
bool ParseMetricName(const wchar_t *name, uint32_t *bus, uint32_t *position, const wchar_t **variable)
{
   const wchar_t *first = wcschr(name, L'/');
   const wchar_t *second = (first != nullptr) ? wcschr(first + 1, L'/') : nullptr;
   if (second == nullptr)
      return false;
   wchar_t text[32];
   wcslcpy(text, name, std::min<size_t>(std::size(text), static_cast<size_t>(first - name) + 1));
   *bus = static_cast<uint32_t>(wcstoul(text, nullptr, 10));
   wcslcpy(text, first + 1, std::min<size_t>(std::size(text), static_cast<size_t>(second - first)));
   *position = static_cast<uint32_t>(wcstoul(text, nullptr, 10));
   *variable = second + 1;
   return true;
}

// A copy of the metric, so its value is read without the lock.
bool FindMetric(const RittalDriverData &data, uint32_t bus, uint32_t position, const wchar_t *variable, const wchar_t *metricName,
                RittalMetric *found)
{
   for (int i = 0; i < data.devices.size(); i++)
   {
      const RittalDevice *device = data.devices.get(i);
      if (device->bus != bus || device->position != position)
         continue;
      for (int j = 0; j < device->metrics.size(); j++)
      {
         if (wcscasecmp(device->metrics.get(j)->name, variable) == 0)
         {
            *found = *device->metrics.get(j);
            return true;
         }
      }
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG_RITTAL, 6, L"getMetric(%ls): cannot find device at bus:%d position:%d", metricName, static_cast<int>(bus),
                   static_cast<int>(position));
   return false;
}
} // namespace

const wchar_t *RittalDriver::getName() const
{
   return L"RITTAL";
}

const wchar_t *RittalDriver::getVersion() const
{
   return ORVANE_VERSION_STRING;
}

int RittalDriver::isPotentialDevice(const SNMP_ObjectId &oid)
{
   static const uint32_t id[] = {1, 3, 6, 1, 4, 1, 2606, 7};
   return (oid.length() == std::size(id) && oid.compare(id, std::size(id)) == 0) ? 254 : 0;
}

bool RittalDriver::isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid)
{
   return true;
}

void RittalDriver::analyzeDevice(DeviceContext *context, const SNMP_ObjectId &oid, NObject *node, DriverData **driverData)
{
   if (*driverData == nullptr)
      *driverData = new RittalDriverData();
   SNMP_Transport *transport = context->getSNMPTransport();
   if (transport == nullptr)
      return;
   auto data = static_cast<RittalDriverData *>(*driverData);
   data->updateStorageCache(transport);
   data->lock.lock();
   data->refreshDirectory(transport);
   data->lock.unlock();
}

bool RittalDriver::hasMetrics()
{
   return true;
}

ObjectArray<AgentParameterDefinition> *RittalDriver::getAvailableMetrics(DeviceContext *context, NObject *node, DriverData *driverData)
{
   auto metrics = new ObjectArray<AgentParameterDefinition>(16, 16, Ownership::True);
   registerHostMibMetrics(metrics);
   if (driverData == nullptr)
      return metrics;
   auto data = static_cast<RittalDriverData *>(driverData);
   data->lock.lock();
   for (int i = 0; i < data->devices.size(); i++)
   {
      const RittalDevice *device = data->devices.get(i);
      for (int j = 0; j < device->metrics.size(); j++)
      {
         const RittalMetric *metric = device->metrics.get(j);
         wchar_t name[128];
         swprintf(name, std::size(name), L"%u/%u/%ls", device->bus, device->position, metric->name);
         metrics->add(new AgentParameterDefinition(name, metric->description, (metric->dataType == 2) ? 0 : 4));
      }
   }
   data->lock.unlock();
   return metrics;
}

uint32_t RittalDriver::getMetric(DeviceContext *context, NObject *node, DriverData *driverData, const wchar_t *name, wchar_t *buffer,
                                 size_t size)
{
   if (driverData == nullptr)
      return NDD_METRIC_COLLECTION_ERROR;
   auto data = static_cast<RittalDriverData *>(driverData);
   ovlog_debug_tag(DEBUG_TAG_RITTAL, 7, L"RittalDriver::getMetric(%ls [%u]): Requested metric \"%ls\"", data->nodeName, data->nodeId, name);
   SNMP_Transport *transport = context->getSNMPTransport();
   uint32_t rc = getHostMibMetric(transport, data, name, buffer, size);
   if (rc != NDD_METRIC_NOT_SUPPORTED)
      return rc;
   uint32_t bus, position;
   const wchar_t *variable;
   if (transport == nullptr || !ParseMetricName(name, &bus, &position, &variable))
      return NDD_METRIC_NOT_SUPPORTED;

   data->lock.lock();
   if (data->lastUpdate == 0 || NddTime() - data->lastUpdate > DIRECTORY_LIFETIME)
      data->refreshDirectory(transport);
   RittalMetric metric;
   bool found = FindMetric(*data, bus, position, variable, name, &metric);
   data->lock.unlock();
   if (!found)
      return NDD_METRIC_NOT_SUPPORTED;

   SNMP_ObjectId oid(metric.oid, std::size(metric.oid));
   ovlog_debug_tag(DEBUG_TAG_RITTAL, 7, L"RittalDriver::getMetric(%ls [%u]): metric object found, OID=\"%ls\"", data->nodeName, data->nodeId,
                   oid.toString().cstr());
   return ReadMetricText(transport, oid, buffer, size);
}
