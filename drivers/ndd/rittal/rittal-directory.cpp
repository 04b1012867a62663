// The directory of a Rittal controller's bus: devices from the device
// table, then their variables from the variable table. Row identifiers
// are the table entry, the column (0-based element 12), the device index
// and, in the variable table, the variable index.
#include "rittal.h"

#include <ndd-clock.h>
#include <ndd-snmp-get.h>
#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-pdu.h>
#include <ovtext.h>

#include <cwchar>
#include <iterator>

namespace
{
const size_t COLUMN_ELEMENT = 12;
const size_t DEVICE_INDEX_ELEMENT = 13;
const size_t VARIABLE_INDEX_ELEMENT = 14;

SNMP_ObjectId InColumn(const SNMP_ObjectId &row, uint32_t column)
{
   std::vector<uint32_t> oid(row.value(), row.value() + row.length());
   oid[COLUMN_ELEMENT] = column;
   return SNMP_ObjectId(oid.data(), oid.size());
}

uint32_t Element(const SNMP_ObjectId &oid, size_t position)
{
   return (oid.length() > position) ? oid.value()[position] : 0;
}

uint32_t AddDevice(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<RittalDevice> *devices)
{
   const SNMP_ObjectId &name = row.getName();
   if (name.length() <= COLUMN_ELEMENT)
      return SNMP_ERR_SUCCESS;
   uint32_t rc;
   auto answer = SnmpGetAll(transport, {InColumn(name, 9), InColumn(name, 10), InColumn(name, 3)}, false, &rc);
   if (answer != nullptr)
   {
      auto device = new RittalDevice();
      device->index = Element(name, DEVICE_INDEX_ELEMENT);
      device->bus = answer->getVariable(0)->getValueAsUInt();
      device->position = answer->getVariable(1)->getValueAsUInt();
      wcslcpy(device->name, row.getValueAsString().cstr(), std::size(device->name));
      wcslcpy(device->alias, answer->getVariable(2)->getValueAsString().cstr(), std::size(device->alias));
      devices->add(device);
   }
   return rc;
}

RittalDevice *DeviceByIndex(const ObjectArray<RittalDevice> &devices, uint32_t index)
{
   for (int i = 0; i < devices.size(); i++)
   {
      if (devices.get(i)->index == index)
         return devices.get(i);
   }
   return nullptr;
}

uint32_t AddMetric(SNMP_Transport *transport, const SNMP_Variable &row, ObjectArray<RittalDevice> *devices)
{
   const SNMP_ObjectId &name = row.getName();
   RittalDevice *device = DeviceByIndex(*devices, Element(name, DEVICE_INDEX_ELEMENT));
   if (device == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG_RITTAL, 4, L"Internal error: missing device entry for variable %ls", name.toString().cstr());
      return SNMP_ERR_SUCCESS;
   }
   if (name.length() <= COLUMN_ELEMENT)
      return SNMP_ERR_SUCCESS;
   uint32_t rc;
   auto answer = SnmpGetAll(transport, {InColumn(name, 6)}, false, &rc);
   if (answer == nullptr)
      return rc;
   auto metric = new RittalMetric();
   metric->index = Element(name, VARIABLE_INDEX_ELEMENT);
   wcslcpy(metric->name, row.getValueAsString().cstr(), std::size(metric->name));
   metric->dataType = answer->getVariable(0)->getValueAsInt();
   for (size_t i = 0; i < std::size(metric->oid); i++)
      metric->oid[i] = Element(name, i);
   metric->oid[COLUMN_ELEMENT] = (metric->dataType == 2) ? 11 : 10;
   swprintf(metric->description, std::size(metric->description), L"%ls: %ls", device->alias, metric->name);
   device->metrics.add(metric);
   return rc;
}
} // namespace

void RittalDriverData::refreshDirectory(SNMP_Transport *transport)
{
   devices.clear();
   ObjectArray<RittalDevice> *list = &devices;
   uint32_t rc = SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 2606, 7, 4, 1, 2, 1, 2},
                          [transport, list](SNMP_Variable *v) { return AddDevice(transport, *v, list); });
   if (rc == SNMP_ERR_SUCCESS)
      SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 2606, 7, 4, 2, 2, 1, 3}, [transport, list](SNMP_Variable *v) { return AddMetric(transport, *v, list); });
   lastUpdate = NddTime();
   ovlog_debug_tag(DEBUG_TAG_RITTAL, 5, L"Updated device information for node %ls [%u]:", nodeName, nodeId);
   for (int i = 0; i < devices.size(); i++)
   {
      const RittalDevice *device = devices.get(i);
      ovlog_debug_tag(DEBUG_TAG_RITTAL, 5, L"   %u/%u: %ls (%ls)", device->bus, device->position, device->name, device->alias);
   }
}
