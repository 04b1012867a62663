// The user database's changes written to its tables: every user and group
// changed or deleted since the last write, in one transaction, either by the
// syncer's pass or at once for a client's change before it is answered. The
// rows are written from copies, so logins and lookups go on while the
// database works.
#include "ovcore-kernel-watchdog.h"
#include "ovcore-security-userdb-objects.h"
#include "ovcore-security-users.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <memory>
#include <mutex>
#include <vector>

namespace
{
// Writes of the user database take turns: a copy taken earlier must never
// commit over one taken later.
std::mutex s_writeTurn;

// A client's change waits for a busy pool as an object change does; a stop
// ends the wait after this.
constexpr uint32_t IMMEDIATE_WRITE_WAIT_AT_STOP_MS = 5000;

struct RowWrite
{
   std::unique_ptr<UserDatabaseObject> copy;
   bool deletion;
};

// The mark passes to the copy: a change made while the copy is written
// marks the object again for the next write.
std::vector<RowWrite> TakeWritesLocked()
{
   std::vector<RowWrite> writes;
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if (!object->isDeleted() && !object->isModified())
         continue;
      writes.push_back(RowWrite{std::unique_ptr<UserDatabaseObject>(object->clone()), object->isDeleted()});
      object->clearModified();
   }
   return writes;
}

// The objects' own transactions nest in this one, so the first failure
// rolls back every row of the write.
bool WriteRows(db_handle_t *hdb, const std::vector<RowWrite> &writes, int watchdogIndex)
{
   if (!DBBegin(hdb))
      return false;
   for (const RowWrite &write : writes)
   {
      if (watchdogIndex >= 0)
         WatchdogNotify(static_cast<uint32_t>(watchdogIndex));
      if (!(write.deletion ? write.copy->deleteFromDatabase(hdb) : write.copy->saveToDatabase(hdb)))
      {
         DBRollback(hdb);
         return false;
      }
   }
   return DBCommit(hdb);
}

// A deleted object leaves memory only once its rows are gone; a failed save
// marks the object again, so the next write retries it.
void SettleLocked(const std::vector<RowWrite> &writes, bool committed)
{
   for (const RowWrite &write : writes)
   {
      UserDatabaseObject *object = FindUserDBObjectLocked(write.copy->getId());
      if (object == nullptr)
         continue;
      if (committed && write.deletion)
         RemoveUserDBObjectLocked(object->getId());
      else if (!committed && !write.deletion)
         object->setModified();
   }
}
} // namespace

bool WriteUserDatabaseChanges(db_handle_t *hdb, int watchdogIndex)
{
   std::lock_guard<std::mutex> turn(s_writeTurn);
   UserDatabaseLock().writeLock();
   std::vector<RowWrite> writes = TakeWritesLocked();
   UserDatabaseLock().unlock();
   if (writes.empty())
      return true;
   bool committed = WriteRows(hdb, writes, watchdogIndex);
   UserDatabaseLock().writeLock();
   SettleLocked(writes, committed);
   UserDatabaseLock().unlock();
   return committed;
}

bool StoreUserDatabaseChangesNow()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionUnlessStopping(IMMEDIATE_WRITE_WAIT_AT_STOP_MS);
   if (hdb == nullptr)
   {
      ovlog_debug_tag(L"userdb", 4, L"No database connection for an immediate write of the user database");
      return false;
   }
   bool committed = WriteUserDatabaseChanges(hdb, -1);
   DBConnectionPoolReleaseConnection(hdb);
   return committed;
}

uint32_t StoredUserDatabaseResult(uint32_t rcc)
{
   if (rcc != RCC_SUCCESS)
      return rcc;
   return StoreUserDatabaseChangesNow() ? RCC_SUCCESS : RCC_DB_FAILURE;
}
