// What the server console shows of a zone: its proxies with their load, and its address
// indexes of nodes, interfaces and subnets.
#include "ovcore-classes-zone.h"

#include <ovsrvconsole.h>

void Zone::dumpState(ServerConsole *console) const
{
   std::vector<std::shared_ptr<ZoneProxy>> proxies = proxySnapshot();
   if (proxies.empty())
   {
      console->write(L"   No proxy nodes defined\n");
      return;
   }
   console->write(L"   Proxies:\n");
   for (const std::shared_ptr<ZoneProxy> &proxy : proxies)
      console->printf(L"      [\x1b[33;1m%7u\x1b[0m] assignments=%u available=\x1b[%ls\x1b[0m senderLoad=%f(%f) dcLoad=%f cpuLoad=%f\n",
                      proxy->nodeId, proxy->assignments.load(), proxy->isAvailable.load() ? L"32;1myes" : L"31;1mno",
                      proxy->dataSenderLoad.load(), proxy->dataSenderLoadTrend.load(), proxy->dataCollectorLoad.load(),
                      proxy->cpuLoad.load());
}

void Zone::dumpNodeIndex(ServerConsole *console) const
{
   DumpIndex(console, m_nodeIndex.get());
}

void Zone::dumpInterfaceIndex(ServerConsole *console) const
{
   DumpIndex(console, m_interfaceIndex.get());
}

void Zone::dumpSubnetIndex(ServerConsole *console) const
{
   DumpIndex(console, m_subnetIndex.get());
}
