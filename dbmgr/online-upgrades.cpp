// Background upgrades: schema changes that rewrite collected data are only
// registered by the upgrade step ("PendingOnlineUpgrades", keys of the form
// (major << 16) | minor in hexadecimal), so the server can start again, and
// run later by "background-upgrade" while the server may be running.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>
#include <cwchar>

#define PENDING_LIST L"PendingOnlineUpgrades"
#define RUNNER_LOCK L"DBBackgroundUpgradeLock"
#define MAX_PENDING_LIST 255

namespace
{
String ReadPendingList()
{
   wchar_t list[MAX_PENDING_LIST + 1];
   DBMgrMetaDataReadStr(PENDING_LIST, list, MAX_PENDING_LIST + 1, L"");
   return String(list).trimmed();
}

String KeyText(int32_t major, int32_t minor)
{
   return String::format(L"%X", (static_cast<uint32_t>(major) << 16) | static_cast<uint32_t>(minor));
}

bool IsRunnerLocked()
{
   wchar_t lock[64];
   return DBMgrMetaDataReadStr(RUNNER_LOCK, lock, 64, L"") && !wcscmp(lock, L"LOCKED");
}

// False stops the runner: the failed procedure's key and all later ones stay.
bool RunProcedure(uint32_t key)
{
   int32_t major = static_cast<int32_t>(key >> 16);
   int32_t minor = static_cast<int32_t>(key & 0xFFFF);
   BackgroundProcedure procedure = FindBackgroundProcedure(major, minor);
   if (procedure == nullptr)
   {
      WriteToTerminalEx(L"Cannot find background upgrade procedure for version %d.%d\n", major, minor);
      return true;
   }
   DBMgrMetaDataWriteStr(RUNNER_LOCK, L"LOCKED");
   WriteToTerminalEx(L"Running background upgrade procedure for version %d.%d\n", major, minor);
   bool success = procedure();
   if (success)
   {
      WriteToTerminalEx(L"Background upgrade procedure for version %d.%d completed\n", major, minor);
      UnregisterOnlineUpgrade(major, minor);
   }
   else
   {
      WriteToTerminalEx(L"Background upgrade procedure for version %d.%d failed\n", major, minor);
   }
   DBMgrMetaDataWriteStr(RUNNER_LOCK, L"UNLOCKED");
   return success;
}
} // namespace

bool IsOnlineUpgradePending()
{
   return !ReadPendingList().isEmpty();
}

bool RegisterOnlineUpgrade(int32_t major, int32_t minor)
{
   String current = ReadPendingList();
   String list = current.isEmpty() ? KeyText(major, minor) : current + L"," + KeyText(major, minor);
   return DBMgrMetaDataWriteStr(PENDING_LIST, list.left(MAX_PENDING_LIST));
}

void UnregisterOnlineUpgrade(int32_t major, int32_t minor)
{
   String key = KeyText(major, minor);
   StringList keys = ReadPendingList().split(L",");
   for (int i = 0; i < keys.size(); i++)
   {
      if (key.equalsIgnoreCase(keys.get(i)))
      {
         keys.remove(i);
         String rest = keys.join(L",");
         // The metadata value cannot be empty in every dialect: one blank means none.
         DBMgrMetaDataWriteStr(PENDING_LIST, rest.isEmpty() ? L" " : rest.cstr());
         return;
      }
   }
}

bool RunPendingOnlineUpgrades()
{
   String list = ReadPendingList();
   if (list.isEmpty())
   {
      WriteToTerminal(L"No pending background upgrades\n");
      return true;
   }
   if (IsRunnerLocked() &&
       !GetYesNo(L"Background upgrade is locked by another process\nAre you sure you want to start background upgrade?"))
      return false;

   StringList keys = list.split(L",");
   for (int i = 0; i < keys.size(); i++)
   {
      uint32_t key = static_cast<uint32_t>(wcstol(keys.get(i), nullptr, 16));
      if ((key != 0) && !RunProcedure(key))
         return false;
   }
   return true;
}
