// The "unlock" command: removes a database lock left by a server that is no
// longer running, and the high-availability lease a cluster left with it.
#include "dbmgr.h"
#include <ovdbmgr.h>
#include <ovterminal.h>

namespace
{
bool ClearLockVariables()
{
   return SQLQuery(L"UPDATE config SET var_value='UNLOCKED' where var_name='DBLockStatus'") &&
          SQLQuery(L"UPDATE config SET var_value='' where var_name='DBLockInfo'") &&
          SQLQuery(L"UPDATE config SET var_value='0' where var_name='DBLockFlag'");
}

void OfferClusterLeaseRelease()
{
   db_result_t *result = SQLSelect(L"SELECT term,holder_name,expires_at FROM ha_lease WHERE lease_id=1");
   if (result == nullptr)
      return;
   bool held = (DBGetNumRows(result) > 0) && (DBGetFieldInt64(result, 0, 2) > 0);
   wchar_t holder[64] = L"";
   if (held)
      DBGetField(result, 0, 1, holder, 64);
   DBFreeResult(result);
   if (held && GetYesNo(L"HA cluster lease is held by node %ls and may be stale\nDo you wish to clear the lease?", holder) &&
       SQLQuery(L"UPDATE ha_lease SET holder_guid=NULL,holder_incarnation=0,holder_name=NULL,acquired_at=0,expires_at=0 WHERE lease_id=1"))
      WriteToTerminal(L"HA cluster lease cleared\n");
}
} // namespace

bool UnlockDatabase()
{
   wchar_t status[256], info[256];
   DBMgrConfigReadStr(L"DBLockStatus", status, 256, L"ERROR");
   int32_t flag = DBMgrConfigReadInt32(L"DBLockFlag", 0);
   if ((flag == 0) && !wcscmp(status, L"UNLOCKED"))
   {
      WriteToTerminal(L"Database is not locked\n");
      return true;
   }
   DBMgrConfigReadStr(L"DBLockInfo", info, 256, L"<error>");
   if (!GetYesNo(L"Database is locked by server %ls [%ls]\nDo you wish to force database unlock?", status, info) || !ClearLockVariables())
      return false;
   WriteToTerminal(L"Database lock removed\n");
   if (!wcscmp(status, L"CLUSTER"))
      OfferClusterLeaseRelease();
   return true;
}
