// The records a target adds to the data collection configuration of an
// agent that collects and caches values for it.
#include "ovcore-datacoll-modbus.h"
#include "ovcore-datacoll-proxy.h"
#include "ovcore-datacoll-table.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-kernel-settings.h"

#include <ovcp.h>

#include <algorithm>
#include <cwchar>
#include <memory>
#include <vector>

// Extra-data record offsets.
constexpr uint32_t EXTRA_SNMP_VERSION = 0;
constexpr uint32_t EXTRA_LAST_POLL_MS = 1;
constexpr uint32_t EXTRA_INSTANCE_COLUMN = 2;
constexpr uint32_t EXTRA_COLUMN_COUNT = 9;
constexpr uint32_t EXTRA_COLUMNS = 10;
constexpr uint32_t EXTRA_SCHEDULES = 1000;
// The columns fill the record up to the schedules.
constexpr size_t MAX_PROXY_COLUMNS = 99;

void DataCollectionTarget::collectProxyInfo(ProxyInfo *info)
{
   if ((getStatus() == STATUS_UNMANAGED) || (getState() & DCSF_UNREACHABLE))
      return;
   addProxyItems(info, ProxyRoles(), nullptr);
}

// Whether the roles give the agent the item to collect, and the primary
// proxy's id to send with it.
static bool IsProxiedItem(const DCObject &item, uint32_t proxyId, const ProxyRoles &roles, uint32_t *primaryProxyId)
{
   *primaryProxyId = 0;
   if (item.getStatus() == ITEM_STATUS_DISABLED)
      return false;
   bool ownSource = (item.getSourceNode() == 0);
   switch (item.getOrigin())
   {
      case DCI_ORIGIN_AGENT:
         return item.getSourceNode() == proxyId;
      case DCI_ORIGIN_SNMP:
         if (roles.backupSnmp)
            *primaryProxyId = roles.primarySnmpProxy;
         return ownSource && (roles.snmp || roles.backupSnmp);
      case DCI_ORIGIN_MODBUS:
         if (roles.backupModbus)
            *primaryProxyId = roles.primaryModbusProxy;
         return ownSource && (roles.modbus || roles.backupModbus);
      default:
         return false;
   }
}

void DataCollectionTarget::addProxyItems(ProxyInfo *info, const ProxyRoles &roles, const DataCollectionTarget *snmpTarget)
{
   struct Walk
   {
      DataCollectionTarget *target;
      ProxyInfo *info;
      const ProxyRoles &roles;
      bool snmpAdded;
   } walk{this, info, roles, false};
   enumDCObjects(
       [](const std::shared_ptr<DCObject> &item, uint32_t, void *context)
       {
          auto walk = static_cast<Walk *>(context);
          uint32_t primaryProxyId;
          if (!IsProxiedItem(*item, walk->info->proxyId, walk->roles, &primaryProxyId) || !item->hasValue() ||
              (item->getAgentCacheMode() != AGENT_CACHE_ON))
             return true;
          walk->target->addProxyDataCollectionElement(walk->info, item.get(), primaryProxyId);
          if (item->getOrigin() == DCI_ORIGIN_SNMP)
             walk->snmpAdded = true;
          return true;
       },
       &walk);
   if (walk.snmpAdded && (snmpTarget != nullptr))
      snmpTarget->addAsProxySnmpTarget(info);
}

EnumerationCallbackResult DataCollectionTarget::collectProxyInfoCallback(NetObj *object, void *info)
{
   static_cast<DataCollectionTarget *>(object)->collectProxyInfo(static_cast<ProxyInfo *>(info));
   return EnumerationCallbackResult::CONTINUE;
}

static const wchar_t *ModbusFunctionName(const wchar_t *kind)
{
   static const struct
   {
      const wchar_t *kind;
      const wchar_t *function;
   } functions[] = {
      {L"hold:", L"HoldingRegister"},
      {L"input:", L"InputRegister"},
      {L"coil:", L"Coil"},
      {L"discrete:", L"DiscreteInput"},
   };
   for (const auto &f : functions)
   {
      if (!wcsncasecmp(kind, f.kind, wcslen(f.kind)))
         return f.function;
   }
   return nullptr;
}

// The agent's own Modbus metric for the item's name; a name the agent could
// not read, an unknown kind included, goes as "invalid_metric".
static String ModbusAgentMetric(const DataCollectionTarget &target, const wchar_t *name)
{
   uint16_t unitId = target.getModbusUnitId();
   const wchar_t *kind;
   const wchar_t *conversion;
   uint32_t address;
   const wchar_t *function = ParseModbusMetric(name, &unitId, &kind, &address, &conversion) ? ModbusFunctionName(kind) : nullptr;
   if (function == nullptr)
      return String(L"invalid_metric");
   StringBuffer metric(L"Modbus.");
   metric.append(function).append(L'(').append(target.getPrimaryIpAddress().toString()).append(L',');
   metric.append(static_cast<uint32_t>(target.getModbusTcpPort())).append(L',').append(static_cast<uint32_t>(unitId)).append(L',');
   metric.append(address);
   if (*conversion != 0)
      metric.append(L',').append(conversion);
   metric.append(L')');
   return metric;
}

static void AddSnmpTableColumns(OVCPMessage *msg, uint32_t extraBase, const DCTable &table)
{
   msg->setField(extraBase + EXTRA_INSTANCE_COLUMN, static_cast<int16_t>((table.getFlags() & DCObject::SNMP_INSTANCE_COLUMN) ? 1 : 0));
   std::vector<DCTableColumn> columns = table.getColumns();
   size_t count = std::min(columns.size(), MAX_PROXY_COLUMNS);
   msg->setField(extraBase + EXTRA_COLUMN_COUNT, static_cast<int32_t>(count));
   for (size_t k = 0; k < count; k++)
      columns[k].fillMessage(msg, extraBase + EXTRA_COLUMNS + static_cast<uint32_t>(k) * 10);
}

void DataCollectionTarget::addProxyDataCollectionElement(ProxyInfo *info, const DCObject *item, uint32_t primaryProxyId)
{
   OVCPMessage *msg = info->msg;
   uint32_t base = info->elementFieldId;
   int origin = item->getOrigin();
   bool isItem = (item->getType() == DCO_TYPE_ITEM);
   bool isTable = (item->getType() == DCO_TYPE_TABLE);
   msg->setField(base, item->getId());
   msg->setField(base + 1, static_cast<int16_t>(item->getType()));
   msg->setField(base + 2, static_cast<int16_t>(origin));
   SharedString name = item->getName();
   msg->setField(base + 3, (origin == DCI_ORIGIN_MODBUS) ? ModbusAgentMetric(*this, name.cstr()) : String(name.cstr()));
   msg->setField(base + 4, item->getEffectivePollingInterval());
   msg->setField(base + 5, item->getLastPollTime() / 1000);
   msg->setField(base + 6, getGuid());
   msg->setField(base + 7, static_cast<int16_t>(item->getSnmpPort()));
   msg->setField(base + 8, static_cast<int16_t>(isItem ? static_cast<const DCItem *>(item)->getSnmpRawValueType() : 0));
   msg->setField(base + 9, primaryProxyId);

   uint32_t extraBase = info->extraFieldId;
   msg->setField(extraBase + EXTRA_LAST_POLL_MS, item->getLastPollTime());
   if (origin == DCI_ORIGIN_SNMP)
   {
      msg->setField(extraBase + EXTRA_SNMP_VERSION, static_cast<int16_t>(item->getSnmpVersion()));
      if (isTable)
         AddSnmpTableColumns(msg, extraBase, *static_cast<const DCTable *>(item));
   }
   if (item->getPollingScheduleType() == DCI_SCHEDULE_ADVANCED)
      item->fillSchedulingDataMessage(msg, extraBase + EXTRA_SCHEDULES);

   info->elementFieldId += PROXY_ELEMENT_STRIDE;
   info->extraFieldId += PROXY_EXTRA_STRIDE;
   info->count++;
}
