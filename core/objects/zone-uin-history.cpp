#include "ovcore-configvars.h"
#include "ovcore-objects-zone-uin.h"
#include "ovcore-server.h"

#include <ovstring.h>
#include <ovthreadpool.h>

std::unordered_set<int32_t> g_zoneUinHistory;
Mutex g_zoneUinHistoryLock;

void RememberZoneUIN(int32_t uin)
{
   {
      LockGuard guard(g_zoneUinHistoryLock);
      g_zoneUinHistory.insert(uin);
   }
   ThreadPoolExecute(g_mainThreadPool, SaveZoneUINHistory);
}

void SaveZoneUINHistory()
{
   StringBuffer text;
   {
      LockGuard guard(g_zoneUinHistoryLock);
      for (int32_t uin : g_zoneUinHistory)
         text.appendFormattedString(L"%d,", uin);
   }
   if (text.length() > 0)
      text.shrink(1);
   ConfigWriteCLOB(L"Objects.Zones.UINHistory", text, true);
}
