// The database lock the checker takes, in the configuration variables a
// server holds while it runs. A lock whose holder provably still runs (a
// process of this host, or a cluster lease not yet expired) is never broken
// by -f: only an operator's "yes" at the terminal breaks it. The lock is
// released on every path once taken, also when -E ends the process at a
// question.
#include "checker.h"
#include <ovinetaddr.h>
#include <ovterminal.h>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <cwchar>
#include <unistd.h>

namespace
{
bool s_lockHeld = false;

bool IsProcessRunning(int32_t pid)
{
   return (pid > 0) && (pid != getpid()) && ((kill(pid, 0) == 0) || (errno == EPERM));
}

bool NamesThisHost(const wchar_t *name)
{
   if (!wcscmp(name, L"127.0.0.1") || !wcscmp(name, L"::1") || !wcsncmp(name, L"localhost", 9))
      return true;
   wchar_t host[256];
   for (bool fqdn : {false, true})
   {
      if (GetLocalHostName(host, 256, fqdn) != nullptr && host[0] != 0 && !wcsncasecmp(name, host, wcslen(host)))
         return true;
   }
   return false;
}

bool IsClusterLeaseLive()
{
   if (DBIsTableExist(g_dbHandle, L"ha_lease") != 1)
      return false;
   db_result_t *result = DBSelect(g_dbHandle, L"SELECT expires_at FROM ha_lease WHERE lease_id=1");
   if (result == nullptr)
      return false;
   bool live = (DBGetNumRows(result) > 0) && (DBGetFieldInt64(result, 0, 0) > CheckTimeSeconds());
   DBFreeResult(result);
   return live;
}

// A holder this host can prove alive: a server process here, or a cluster lease still running.
bool IsLockHolderLive(const wchar_t *status, const wchar_t *info)
{
   if (!wcscmp(status, L"CLUSTER"))
      return IsClusterLeaseLive();
   if (!NamesThisHost(status) && !NamesThisHost(info))
      return false;
   return IsProcessRunning(DBMgrConfigReadInt32(L"DBLockPID", 0));
}

// Fail-on-fix mode asks before any repair, so the open transaction holds nothing to keep.
void ReleaseLockAtFailExit()
{
   DBRollback(g_dbHandle);
   ReleaseCheckLock();
}

bool AskToBreakLock(const wchar_t *status, const wchar_t *info)
{
   if (IsDBMgrForcedConfirmationMode() && IsLockHolderLive(status, info))
   {
      WriteToTerminalEx(L"Database is locked by server %ls [%ls], which is still running: the lock is not removed\n", status, info);
      return false;
   }
   if (!GetYesNo(L"Database is locked by server %ls [%ls]\nDo you wish to force database unlock?", status, info))
      return false;
   WriteToTerminal(L"Database lock removed\n");
   return true;
}
} // namespace

bool TakeCheckLock()
{
   wchar_t status[256];
   DBMgrConfigReadStr(L"DBLockStatus", status, 256, L"ERROR");
   if (!wcscmp(status, L"ERROR"))
   {
      WriteToTerminal(L"Unable to get database lock status\n");
      return false;
   }
   if ((DBMgrConfigReadInt32(L"DBLockFlag", 0) != 0) || wcscmp(status, L"UNLOCKED"))
   {
      wchar_t info[256];
      DBMgrConfigReadStr(L"DBLockInfo", info, 256, L"<error>");
      if (!AskToBreakLock(status, info))
         return false;
   }

   wchar_t host[256] = L"";
   GetLocalHostName(host, 256, false);
   CreateConfigParam(L"DBLockStatus", L"OVDBMGR Check", false, true, true);
   CreateConfigParam(L"DBLockFlag", L"0", false, true, true);
   CreateConfigParam(L"DBLockInfo", host, false, false, true);
   CreateConfigParam(L"DBLockPID", String::toString(static_cast<int32_t>(getpid())), false, false, true);
   s_lockHeld = true;
   SetDBMgrFailOnFixCleanup(ReleaseLockAtFailExit);
   return true;
}

void ReleaseCheckLock()
{
   if (!s_lockHeld)
      return;
   CreateConfigParam(L"DBLockStatus", L"UNLOCKED", false, true, true);
   CreateConfigParam(L"DBLockInfo", L"", false, false, true);
   CreateConfigParam(L"DBLockPID", L"0", false, false, true);
   s_lockHeld = false;
   SetDBMgrFailOnFixCleanup(nullptr);
}
