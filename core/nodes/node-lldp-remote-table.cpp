// A device's LLDP remote table held in memory, so that every column of a
// row can be looked up from its chassis ID variable.
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-lldp.h"

#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>
#include <ovsnmp-transport.h>

#define LLDP_TAG L"topology.lldp"

struct LLDPRemoteTableLayout
{
   const wchar_t *mibName;
   const wchar_t *entry;
   const wchar_t *chassisIdPrefix;
   size_t columnPosition; // sub-identifier that holds the column
   uint32_t columns[7];   // in the order of LLDPRemoteColumn; 0: none
};

static const LLDPRemoteTableLayout LLDP_MIB_LAYOUT = {
   L"LLDP-MIB", L".1.0.8802.1.1.2.1.4.1.1", L".1.0.8802.1.1.2.1.4.1.1.5.", 10, {2, 4, 5, 6, 7, 8, 9}};
static const LLDPRemoteTableLayout LLDP_V2_MIB_LAYOUT = {
   L"LLDP-V2-MIB", L".1.3.111.2.802.1.1.13.1.4.1.1", L".1.3.111.2.802.1.1.13.1.4.1.1.6.", 12, {0, 5, 6, 7, 8, 9, 10}};

static const LLDPRemoteTableLayout &RemoteTableLayout(bool lldpV2)
{
   return lldpV2 ? LLDP_V2_MIB_LAYOUT : LLDP_MIB_LAYOUT;
}

std::unique_ptr<LLDPRemoteTable> ReadLLDPRemoteTable(Node *node, bool lldpV2)
{
   const LLDPRemoteTableLayout &layout = RemoteTableLayout(lldpV2);
   std::unique_ptr<SNMP_Transport> transport = node->createSnmpTransport();
   if (transport == nullptr)
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"Cannot create SNMP transport for node %ls [%u]", node->getName(), node->getId());
      return nullptr;
   }
   auto table = std::make_unique<LLDPRemoteTable>();
   SnmpWalk(transport.get(), layout.entry, [&table](SNMP_Variable *variable) {
      table->emplace(variable->getName().toString().cstr(), *variable);
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
   if (table->empty())
   {
      ovlog_debug_tag(LLDP_TAG, 5, L"%ls connection database empty for node %ls [%u]", layout.mibName, node->getName(), node->getId());
      return nullptr;
   }
   ovlog_debug_tag(LLDP_TAG, 5, L"%d entries in %ls connection database for node %ls [%u]", static_cast<int>(table->size()), layout.mibName,
                   node->getName(), node->getId());
   return table;
}

bool IsLLDPChassisIdVariable(const std::wstring &oidText, bool lldpV2)
{
   return oidText.rfind(RemoteTableLayout(lldpV2).chassisIdPrefix, 0) == 0;
}

const SNMP_Variable *LLDPRemoteTableColumn(const LLDPRemoteTable &table, const SNMP_Variable &chassisId, bool lldpV2,
                                           LLDPRemoteColumn column)
{
   const LLDPRemoteTableLayout &layout = RemoteTableLayout(lldpV2);
   uint32_t columnNumber = layout.columns[static_cast<int>(column)];
   if (columnNumber == 0)
      return nullptr;
   SNMP_ObjectId oid = chassisId.getName();
   oid.changeElement(layout.columnPosition, columnNumber);
   auto found = table.find(oid.toString().cstr());
   return (found != table.end()) ? &found->second : nullptr;
}

const LLDPRemoteTable *LLDPRemoteTableCache::get(Node *node, bool lldpV2)
{
   auto key = std::make_pair(node->getId(), lldpV2);
   auto found = m_tables.find(key);
   if (found == m_tables.end())
      found = m_tables.emplace(key, ReadLLDPRemoteTable(node, lldpV2)).first;
   return found->second.get();
}
