// The zone UIN history: every UIN handed out or freed is remembered, new UINs avoid them all, and
// the history is saved to and loaded from "Objects.Zones.UINHistory".
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-zone-uin.h"

#include <ovstring.h>
#include <ovthreadpool.h>

#include <cwchar>

std::unordered_set<int32_t> g_zoneUinHistory;
Mutex g_zoneUinHistoryLock;

void RememberZoneUIN(int32_t uin)
{
   {
      LockGuard guard(g_zoneUinHistoryLock);
      g_zoneUinHistory.insert(uin);
   }
   // Scheduled after the lock is released, because the save takes the same lock.
   ThreadPoolExecute(g_mainThreadPool, SaveZoneUINHistory);
}

// One below the largest int32_t, so the loop's last increment still fits and ends it without
// overflow.
static const int32_t LAST_ZONE_UIN = 0x7FFFFFFE;

int32_t CreateUniqueZoneUIN()
{
   int32_t result = 0;
   {
      LockGuard guard(g_zoneUinHistoryLock);
      for (int32_t candidate = 1; candidate <= LAST_ZONE_UIN; candidate++)
      {
         if ((g_idxZoneByUIN.get(static_cast<uint64_t>(candidate)) == nullptr) && (g_zoneUinHistory.count(candidate) == 0))
         {
            // Recorded under the same lock as the check, so two callers at once cannot get the
            // same number. If none is free, the result stays 0.
            g_zoneUinHistory.insert(candidate);
            result = candidate;
            break;
         }
      }
   }
   ThreadPoolExecute(g_mainThreadPool, SaveZoneUINHistory);
   return result;
}

void SaveZoneUINHistory()
{
   StringBuffer text;
   {
      LockGuard guard(g_zoneUinHistoryLock);
      for (int32_t uin : g_zoneUinHistory)
         text.appendFormattedString(L"%d,", uin);
   }
   // Drops the trailing comma: "3,7," becomes "3,7". An empty history has none to drop.
   if (text.length() > 0)
      text.shrink(1);
   ConfigWriteCLOB(L"Objects.Zones.UINHistory", text, true);
}

void LoadZoneUINHistory()
{
   wchar_t *text = ConfigReadCLOB(L"Objects.Zones.UINHistory", L"");
   LockGuard guard(g_zoneUinHistoryLock);
   for (wchar_t *element = text; element != nullptr;)
   {
      wchar_t *separator = wcschr(element, L',');
      if (separator != nullptr)
         *separator = 0;
      wchar_t *end;
      long uin = wcstol(element, &end, 10);
      // Empty elements, zero and anything not wholly a number are skipped: "3,,x,7" adds 3 and 7.
      // Entries already in the set stay.
      if ((*element != 0) && (*end == 0) && (uin != 0))
         g_zoneUinHistory.insert(static_cast<int32_t>(uin));
      element = (separator != nullptr) ? separator + 1 : nullptr;
   }
   MemFree(text);
}
