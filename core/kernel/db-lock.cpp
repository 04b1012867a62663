// The database lock handshake. The lock variables are read straight from the
// database: other servers and the database manager write them, so the
// configuration cache may hold an old value.
#include "db-lock.h"
#include "ovcore-kernel-config.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-dblock.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-kernel-localhost.h"
#include "pooled-connection.h"

#include <ovlog.h>
#include <ovrandom.h>
#include <ovsrvflags.h>
#include <ovthread.h>

#include <cwchar>
#include <unistd.h>

static const wchar_t *DEBUG_TAG = L"db.lock";

static DatabaseLockPause s_pause;

void SetDatabaseLockPause(DatabaseLockPause pause)
{
   s_pause = std::move(pause);
}

static void Pause(uint32_t milliseconds)
{
   if (s_pause)
      s_pause(milliseconds);
   else
      ThreadSleepMs(milliseconds);
}

enum class VariableRead
{
   Found,
   Missing,
   Failed
};

// Names are constants of this file, never outside input.
static VariableRead ReadLockVariable(const wchar_t *name, std::wstring *value)
{
   PooledConnection db;
   wchar_t query[128];
   swprintf(query, 128, L"SELECT var_value FROM config WHERE var_name='%ls'", name);
   db_result_t *result = DBSelect(db.get(), query);
   if (result == nullptr)
      return VariableRead::Failed;
   VariableRead outcome = VariableRead::Missing;
   if (DBGetNumRows(result) > 0)
   {
      *value = DBGetFieldAsString(result, 0, 0).cstr();
      outcome = VariableRead::Found;
   }
   DBFreeResult(result);
   return outcome;
}

static std::wstring ReadLockStatus()
{
   std::wstring status;
   switch (ReadLockVariable(L"DBLockStatus", &status))
   {
   case VariableRead::Found:
      return status;
   case VariableRead::Missing:
      return L"UNLOCKED";
   default:
      return L"ERROR";
   }
}

static int32_t ParseLockNumber(const std::wstring &text)
{
   return static_cast<int32_t>(wcstol(text.c_str(), nullptr, 0));
}

static bool IsAnotherInstanceAcquiring()
{
   std::wstring flag;
   VariableRead outcome = ReadLockVariable(L"DBLockFlag", &flag);
   return outcome == VariableRead::Failed || (outcome == VariableRead::Found && ParseLockNumber(flag) != 0);
}

static int32_t ReadBackLockFlag()
{
   std::wstring flag;
   switch (ReadLockVariable(L"DBLockFlag", &flag))
   {
   case VariableRead::Found:
      return ParseLockNumber(flag);
   case VariableRead::Missing:
      return 0;
   default:
      return -1;
   }
}

// Never 0: a flag of 0 tells other servers that nobody is in the handshake.
static int32_t DrawLockFlag()
{
   uint32_t value = 0;
   while (value == 0)
   {
      GenerateRandomBytes(&value, sizeof(value));
      value &= 0x7FFFFFFF;
   }
   return static_cast<int32_t>(value);
}

static void WriteLockHolder()
{
   std::wstring holder = HAIsClusterMode() ? L"CLUSTER" : LocalLockHolderName();
   wchar_t info[512];
   GetServerSystemDescription(info, 512);
   ConfigWriteStr(L"DBLockStatus", holder.c_str(), true, false, false);
   ConfigWriteStr(L"DBLockInfo", info, true, false, false);
   ConfigWriteInt(L"DBLockPID", static_cast<int32_t>(getpid()), true, false, false);
   ConfigWriteInt(L"DBLockFlag", 0, true, false, false);
}

// True when the status itself was written.
static bool WriteUnlockedValues()
{
   PooledConnection db;
   bool unlocked = ConfigWriteStr(db.get(), L"DBLockStatus", L"UNLOCKED", false, true, false);
   ConfigWriteStr(db.get(), L"DBLockInfo", L"", false, true, false);
   ConfigWriteInt(db.get(), L"DBLockPID", 0, false, true, false);
   ConfigWriteInt(db.get(), L"DBLockFlag", 0, false, true, false);
   return unlocked;
}

void UnlockDatabase()
{
   if (HAIsClusterMode())
      return;
   WriteUnlockedValues();
}

enum class LockPass
{
   Held,
   Refused, // the refusal message follows, chosen by the holder text
   Live,    // another server runs; already logged
   Restart  // a stale lock was removed
};

static LockPass RefuseLiveHolder(const std::wstring &status, const std::wstring &info)
{
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                   L"Database is already locked by another Orvane server instance (IP address: %ls, machine info: %ls)", status.c_str(),
                   info.c_str());
   return LockPass::Live;
}

static uint16_t ReadClientListenerPort()
{
   std::wstring port;
   if (ReadLockVariable(L"Client.ListenerPort", &port) != VariableRead::Found)
      return 4701;
   return static_cast<uint16_t>(ParseLockNumber(port));
}

// A holder on this host is judged by its process; one elsewhere only when
// the configuration names that host as a peer sharing the database, and
// then by what the peer answers. Any other is taken as live.
static bool IsHolderRunning(const InetAddress &address)
{
   if (address.isValid() && !IsLocalAddress(address))
      return !g_peerNodeAddrList.hasAddress(address) || IsPeerServerRunning(address, ReadClientListenerPort());
   std::wstring pid;
   if (ReadLockVariable(L"DBLockPID", &pid) != VariableRead::Found)
      pid = L"0";
   return IsServerProcessRunning(static_cast<pid_t>(ParseLockNumber(pid)));
}

static LockPass JudgeHolder(const std::wstring &status, std::wstring *holderText)
{
   if (status.starts_with(L"OVDBMGR") || status == L"CLUSTER")
   {
      *holderText = status;
      return LockPass::Refused;
   }
   if (status == L"ERROR")
      return LockPass::Refused;

   if (ReadLockVariable(L"DBLockInfo", holderText) != VariableRead::Found)
      *holderText = L"<error>";
   // A holder without a usable address recorded its host name instead.
   InetAddress address = InetAddress::parse(status.c_str());
   if (address.isValid() ? !address.isValidUnicast() : !IsLocalHostName(status))
      return LockPass::Refused;
   if (IsHolderRunning(address))
      return RefuseLiveHolder(status, *holderText);

   // Removed even in cluster mode, where UnlockDatabase leaves the lock alone,
   // and refused when it cannot be removed: otherwise the same stale lock
   // would be found again and again.
   if (!WriteUnlockedValues())
   {
      holderText->clear();
      return LockPass::Refused;
   }
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Stalled database lock removed");
   return LockPass::Restart;
}

// First phase: a random flag that survives the pause unchanged means no
// other server wrote its own in the meantime.
static bool PassFirstPhase()
{
   int32_t written = DrawLockFlag();
   ConfigWriteInt(L"DBLockFlag", written, true, false, false);
   Pause(500);
   int32_t read = ReadBackLockFlag();
   if (read != written)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Double lock first phase failed: written flag=%d, read flag=%d", written, read);
      return false;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Double lock first phase succeeded");
   return true;
}

static LockPass RunLockPass(std::wstring *holderText)
{
   holderText->clear();
   int attempts = -10;
   while (true)
   {
      std::wstring status = ReadLockStatus();
      ovlog_debug_tag(DEBUG_TAG, 6, L"DBLockStatus=\"%ls\"", status.c_str());
      if (status == L"UNLOCKED")
      {
         if (attempts == 0)
         {
            *holderText = L"LOCK ERROR";
            ovlog_debug_tag(DEBUG_TAG, 1, L"Failed to acquire database lock after multiple attempts");
            return LockPass::Refused;
         }
         if (IsAnotherInstanceAcquiring())
         {
            ovlog_debug_tag(DEBUG_TAG, 6, L"Another instance is in the process of acquiring lock");
            Pause(1000);
            attempts++;
            continue;
         }
         if (!PassFirstPhase())
         {
            Pause(1000);
            attempts++;
            continue;
         }
         WriteLockHolder();
         return LockPass::Held;
      }
      if (status == L"CLUSTER" && HAIsClusterMode())
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Database lock is held by the cluster");
         return LockPass::Held;
      }
      return JudgeHolder(status, holderText);
   }
}

static void LogRefusal(const std::wstring &holderText)
{
   const wchar_t *message = L"Cannot lock database";
   if (holderText.starts_with(L"OVDBMGR"))
      message = L"Database is already locked by database manager";
   else if (holderText == L"CLUSTER")
      message = L"Database is locked by a Orvane HA cluster and this server is not configured as a cluster member";
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"%ls", message);
}

bool AcquireDatabaseLock()
{
   std::wstring holderText;
   LockPass outcome;
   while ((outcome = RunLockPass(&holderText)) == LockPass::Restart)
      ;
   if (outcome == LockPass::Refused)
      LogRefusal(holderText);
   if (outcome != LockPass::Held)
      return false;
   SetServerFlag(AF_DB_LOCKED);
   ovlog_debug_tag(DEBUG_TAG, 1, L"Database lock set");
   return true;
}
