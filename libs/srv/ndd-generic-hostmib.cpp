// Physical memory metrics of devices with HOST-RESOURCES-MIB: the per-node storage cache, read
// again every hour, with the used units of an entry read again at most every 5 seconds.
#include "ndd-generic.h"

#include <ovlog.h>
#include <ovsrv-agent-catalogue.h>
#include <ovsrv-hostmib.h>
#include <ovtext.h>

#include <cstring>

namespace
{
const wchar_t *const DEBUG_TAG_HOSTMIB = L"ndd.hostmib";
const SNMP_ObjectId HR_STORAGE_TYPES{1, 3, 6, 1, 2, 1, 25, 2, 1};
const size_t HR_STORAGE_COLUMN = 10;
const size_t HR_STORAGE_ROW_LENGTH = 12;
const time_t CACHE_LIFETIME = 3600;
const time_t USED_LIFETIME = 5;
// Codes of the collected values' data types.
const int32_t DATA_TYPE_UINT64 = 3;
const int32_t DATA_TYPE_FLOAT = 5;

HostMibStorageType StorageType(const SNMP_Variable &type)
{
   SNMP_ObjectId oid = type.getValueAsObjectId();
   return (oid.compare(HR_STORAGE_TYPES) == SNMP_OID_LONGER) ? static_cast<HostMibStorageType>(oid.getLastElement())
                                                             : HOST_MIB_STORAGE_OTHER;
}

// Reads the rest of one row; a failed request ends the walk.
uint32_t TakeStorageRow(SNMP_Transport *transport, const SNMP_Variable &descr, ObjectArray<HostMibStorageEntry> *storage)
{
   const SNMP_ObjectId &row = descr.getName();
   SNMP_PDU *response;
   uint32_t rc = SnmpGetObjects(transport,
                                {OidWithColumn(row, HR_STORAGE_COLUMN, 2), OidWithColumn(row, HR_STORAGE_COLUMN, 4),
                                 OidWithColumn(row, HR_STORAGE_COLUMN, 5), OidWithColumn(row, HR_STORAGE_COLUMN, 6)},
                                &response);
   if (rc != SNMP_ERR_SUCCESS)
      return rc;
   if (response->getNumVariables() == 4 && row.length() == HR_STORAGE_ROW_LENGTH)
   {
      auto *entry = new HostMibStorageEntry();
      descr.getValueAsString(entry->name, 128);
      entry->type = StorageType(*response->getVariable(0));
      entry->unitSize = response->getVariable(1)->getValueAsUInt();
      entry->size = response->getVariable(2)->getValueAsUInt();
      entry->used = response->getVariable(3)->getValueAsUInt();
      memcpy(entry->oid, OidWithColumn(row, HR_STORAGE_COLUMN, 6).value(), sizeof(entry->oid));
      entry->lastUpdate = time(nullptr);
      storage->add(entry);
   }
   delete response;
   return SNMP_ERR_SUCCESS;
}

HostMibStorageEntry *FindEntry(const ObjectArray<HostMibStorageEntry> &storage, const wchar_t *name, HostMibStorageType type)
{
   for (int i = 0; i < storage.size(); i++)
   {
      HostMibStorageEntry *e = storage.get(i);
      if (e->type == type && (name == nullptr || wcscmp(e->name, name) == 0))
         return e;
   }
   return nullptr;
}
} // namespace

HostMibDriverData::HostMibDriverData() : storage(16, 16), storageCacheTimestamp(0) {}

void HostMibDriverData::updateStorageCache(SNMP_Transport *transport)
{
   storageCacheLock.lock();
   storage.clear();
   SnmpWalk(transport, L".1.3.6.1.2.1.25.2.3.1.3", [this, transport](SNMP_Variable *v) { return TakeStorageRow(transport, *v, &storage); });
   storageCacheTimestamp = time(nullptr);
   ovlog_debug_tag(DEBUG_TAG_HOSTMIB, 5, L"Storage cache updated for node %ls [%u]:", nodeName, nodeId);
   for (int i = 0; i < storage.size(); i++)
   {
      const HostMibStorageEntry *e = storage.get(i);
      ovlog_debug_tag(DEBUG_TAG_HOSTMIB, 5, L"   \"%ls\": type=%d, size=%u, used=%u, unit=%u", e->name, e->type, e->size, e->used,
                      e->unitSize);
   }
   storageCacheLock.unlock();
}

bool HostMibDriverData::getStorageEntry(SNMP_Transport *transport, const wchar_t *name, HostMibStorageType type, HostMibStorageEntry *entry)
{
   storageCacheLock.lock();
   bool stale = (storageCacheTimestamp == 0) || (time(nullptr) - storageCacheTimestamp > CACHE_LIFETIME);
   storageCacheLock.unlock();
   if (stale)
      updateStorageCache(transport);

   storageCacheLock.lock();
   HostMibStorageEntry *cached = FindEntry(storage, name, type);
   bool found = (cached != nullptr);
   if (found && time(nullptr) - cached->lastUpdate > USED_LIFETIME)
   {
      found = SnmpGetEx(transport, nullptr, cached->oid, HR_STORAGE_ROW_LENGTH, &cached->used, sizeof(uint32_t), 0) == SNMP_ERR_SUCCESS;
      if (found)
         cached->lastUpdate = time(nullptr);
   }
   if (found)
      *entry = *cached;
   storageCacheLock.unlock();
   return found;
}

void NetworkDeviceDriver::registerHostMibMetrics(ObjectArray<AgentParameterDefinition> *list)
{
   list->add(new AgentParameterDefinition(L"HostMib.Memory.Physical.Free", L"Free physical memory", DATA_TYPE_UINT64));
   list->add(new AgentParameterDefinition(L"HostMib.Memory.Physical.FreePerc", L"Percentage of free physical memory", DATA_TYPE_FLOAT));
   list->add(new AgentParameterDefinition(L"HostMib.Memory.Physical.Total", L"Total physical memory", DATA_TYPE_UINT64));
   list->add(new AgentParameterDefinition(L"HostMib.Memory.Physical.Used", L"Used physical memory", DATA_TYPE_UINT64));
   list->add(new AgentParameterDefinition(L"HostMib.Memory.Physical.UsedPerc", L"Percentage of used physical memory", DATA_TYPE_FLOAT));
}

uint32_t NetworkDeviceDriver::getHostMibMetric(SNMP_Transport *transport, HostMibDriverData *driverData, const wchar_t *name,
                                               wchar_t *buffer, size_t size)
{
   static const wchar_t PREFIX[] = L"HostMib.Memory.Physical.";
   const size_t prefixLength = wcslen(PREFIX);
   if (wcsncasecmp(name, PREFIX, prefixLength) != 0)
      return NDD_METRIC_NOT_SUPPORTED;
   HostMibStorageEntry entry;
   if (!driverData->getStorageEntry(transport, nullptr, HOST_MIB_STORAGE_RAM, &entry))
      return NDD_METRIC_NOT_SUPPORTED;
   return entry.getMetric(name + prefixLength, buffer, size) ? NDD_METRIC_SUCCESS : NDD_METRIC_NOT_SUPPORTED;
}
