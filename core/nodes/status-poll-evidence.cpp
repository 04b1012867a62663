// The proxies a node's status poll went through, each recorded once with whether it failed.
#include "ovcore-nodes-path-check.h"

void StatusPollProxyEvidence::add(uint32_t proxyId, bool failed)
{
   if (proxyId == 0)
      return;
   for (int i = 0; i < m_count; i++)
   {
      if (m_entries[i].proxyId != proxyId)
         continue;
      m_entries[i].failed = m_entries[i].failed || failed;
      return;
   }
   if (m_count < MAX_ENTRIES)
      m_entries[m_count++] = {proxyId, failed};
}
