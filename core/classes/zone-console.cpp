// Proxy load and health are not tracked yet, so every proxy shows no
// assignments, no load and is not counted as available.
#include "ovcore-classes-zone.h"

#include <ovsrvconsole.h>

void Zone::dumpState(ServerConsole *console) const
{
   LockGuard guard(m_proxyLock);
   if (m_proxyNodeIds.empty())
   {
      console->write(L"   No proxy nodes defined\n");
      return;
   }
   console->write(L"   Proxies:\n");
   for (uint32_t nodeId : m_proxyNodeIds)
      console->printf(L"      [\x1b[33;1m%7u\x1b[0m] assignments=%u available=\x1b[%ls\x1b[0m senderLoad=%f(%f) dcLoad=%f cpuLoad=%f\n", nodeId, 0u,
                      L"31;1mno", 0.0, 0.0, 0.0, 0.0);
}
