// Changes between a switch's last two forwarding databases: MAC addresses that appeared,
// disappeared or moved to another port, logged for debugging.
#include "ovcore-topology-paths.h"

#include <ovlog.h>

#define DEBUG_TAG L"topology.fdb"

static void LogMissing(uint32_t nodeId, const ForwardingDatabase &from, const ForwardingDatabase &in, const wchar_t *change)
{
   for (int i = 0; i < from.entries().size(); i++)
   {
      const ForwardingDatabaseEntry &entry = *from.entries().get(i);
      if (in.findMacAddress(entry.macAddr, nullptr) == 0)
         ovlog_debug_tag(DEBUG_TAG, 6, L"UpdateConnectionHistory([%u]): MAC %ls %ls on port %u", nodeId, entry.macAddr.toString().cstr(),
                         change, entry.ifIndex);
   }
}

void UpdateConnectionHistory(uint32_t nodeId, const std::shared_ptr<ForwardingDatabase> &newDatabase,
                             const std::shared_ptr<ForwardingDatabase> &previousDatabase)
{
   if ((newDatabase == nullptr) || (previousDatabase == nullptr))
      return;
   LogMissing(nodeId, *newDatabase, *previousDatabase, L"appeared");
   LogMissing(nodeId, *previousDatabase, *newDatabase, L"disappeared");
   for (int i = 0; i < newDatabase->entries().size(); i++)
   {
      const ForwardingDatabaseEntry &entry = *newDatabase->entries().get(i);
      uint32_t previousPort = previousDatabase->findMacAddress(entry.macAddr, nullptr);
      if ((previousPort != 0) && (previousPort != entry.ifIndex))
         ovlog_debug_tag(DEBUG_TAG, 6, L"UpdateConnectionHistory([%u]): MAC %ls moved from port %u to port %u", nodeId,
                         entry.macAddr.toString().cstr(), previousPort, entry.ifIndex);
   }
}
