// A forwarding-table snapshot from a few (address, ifIndex, entry type) rows, for the tests that
// give a switch a table without polling it.
#pragma once

#include <ovcore-topology-paths.h>

#include <initializer_list>
#include <memory>

struct FdbRow
{
   MacAddress macAddr;
   uint32_t ifIndex;
   uint16_t type;
};

inline std::shared_ptr<ForwardingDatabase> FdbSnapshot(uint32_t switchId, std::initializer_list<FdbRow> rows)
{
   StructArray<ForwardingDatabaseEntry> entries;
   for (const FdbRow &row : rows)
   {
      ForwardingDatabaseEntry *entry = entries.addPlaceholder();
      entry->macAddr = row.macAddr;
      entry->ifIndex = row.ifIndex;
      entry->vlanId = 1;
      entry->type = row.type;
   }
   return std::make_shared<ForwardingDatabase>(switchId, entries, nullptr);
}
