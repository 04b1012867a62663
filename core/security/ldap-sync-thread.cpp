// The "LDAPSync" thread: a directory synchronisation run every "LDAP.SyncInterval" minutes,
// the first one interval after the start, until shutdown begins.
#include "ovcore-kernel-configvars.h"
#include "ovcore-security-ldap.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthread.h>

#define DEBUG_TAG L"ldap"

static void LDAPSyncThread(int32_t interval)
{
   ThreadSetName("LDAPSync");
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"LDAP synchronization thread started, interval %d minutes", interval);
   while (!SleepAndCheckForShutdown(static_cast<uint32_t>(interval) * 60))
   {
      LDAPConnection connection;
      connection.syncUsers();
   }
   ovlog_debug_tag(DEBUG_TAG, 1, L"LDAP synchronization thread stopped");
}

void StartLDAPSyncThread()
{
   int32_t interval = ConfigReadInt(L"LDAP.SyncInterval", 0);
   if (interval <= 0)
   {
      ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"LDAP synchronization thread will not start because LDAP synchronization is disabled");
      return;
   }
   ThreadCreate(LDAPSyncThread, interval);
}
