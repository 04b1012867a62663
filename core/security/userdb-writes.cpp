// The user database's changes written to its tables from copies, so that
// logins and lookups go on while the database works: the syncer's pass
// writes every user and group changed or deleted since the last write, and
// a change stored at once writes the accounts it touched.
#include "ovcore-kernel-watchdog.h"
#include "ovcore-security-userdb-objects.h"
#include "userdb-internal.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace
{
std::mutex s_writeTurn;

struct RowWrite
{
   std::unique_ptr<UserDatabaseObject> copy;
   bool deletion;
};

// The mark passes to the copy: a change made while the copy is written
// marks the object again for the next write.
std::vector<RowWrite> TakeWritesLocked(const std::function<bool(uint32_t)> &wanted)
{
   std::vector<RowWrite> writes;
   for (UserDatabaseObject *object : AllUserDBObjectsLocked())
   {
      if ((!object->isDeleted() && !object->isModified()) || !wanted(object->getId()))
         continue;
      writes.push_back(RowWrite{std::unique_ptr<UserDatabaseObject>(object->clone()), object->isDeleted()});
      object->clearModified();
   }
   return writes;
}

std::vector<RowWrite> TakeWrites(const std::function<bool(uint32_t)> &wanted)
{
   UserDatabaseLock().writeLock();
   std::vector<RowWrite> writes = TakeWritesLocked(wanted);
   UserDatabaseLock().unlock();
   return writes;
}

bool WriteRow(db_handle_t *hdb, const RowWrite &write, int watchdogIndex)
{
   if (watchdogIndex >= 0)
      WatchdogNotify(static_cast<uint32_t>(watchdogIndex));
   return write.deletion ? write.copy->deleteFromDatabase(hdb) : write.copy->saveToDatabase(hdb);
}

// The objects' own transactions nest in this one, so the first failure
// rolls back every row of the write.
bool WriteRowsTogether(db_handle_t *hdb, const std::vector<RowWrite> &writes, int watchdogIndex)
{
   if (!DBBegin(hdb))
      return false;
   for (const RowWrite &write : writes)
   {
      if (!WriteRow(hdb, write, watchdogIndex))
      {
         DBRollback(hdb);
         return false;
      }
   }
   return DBCommit(hdb);
}

// Each object in a transaction of its own, so that one refused row holds
// back no other object's.
std::vector<bool> WriteRowsAlone(db_handle_t *hdb, const std::vector<RowWrite> &writes, int watchdogIndex)
{
   std::vector<bool> committed;
   for (const RowWrite &write : writes)
   {
      committed.push_back(WriteRow(hdb, write, watchdogIndex));
      if (!committed.back())
         ovlog_write_tag(OVLOG_ERROR, L"userdb", L"%ls %ls [%u] not %ls", write.copy->isGroup() ? L"Group" : L"User", write.copy->getName(),
                         write.copy->getId(), write.deletion ? L"deleted from the database" : L"saved");
   }
   return committed;
}

// A deleted object leaves memory only once its rows are gone; a failed save
// marks the object again, so the next write retries it.
void Settle(const std::vector<RowWrite> &writes, const std::vector<bool> &committed)
{
   UserDatabaseLock().writeLock();
   for (size_t i = 0; i < writes.size(); i++)
   {
      const RowWrite &write = writes[i];
      UserDatabaseObject *object = FindUserDBObjectLocked(write.copy->getId());
      if (object == nullptr)
         continue;
      if (committed[i] && write.deletion)
         RemoveUserDBObjectLocked(object->getId());
      else if (!committed[i] && !write.deletion)
         object->setModified();
   }
   UserDatabaseLock().unlock();
}
} // namespace

std::mutex &UserDatabaseWriteTurn()
{
   return s_writeTurn;
}

bool WriteUserDatabaseChanges(db_handle_t *hdb, int watchdogIndex)
{
   std::lock_guard<std::mutex> turn(s_writeTurn);
   std::vector<RowWrite> writes = TakeWrites([](uint32_t) { return true; });
   if (writes.empty())
      return true;
   std::vector<bool> committed(writes.size(), WriteRowsTogether(hdb, writes, watchdogIndex));
   if (!committed.front())
   {
      ovlog_debug_tag(L"userdb", 4, L"%zu users and groups not saved together, saving them one by one", writes.size());
      committed = WriteRowsAlone(hdb, writes, watchdogIndex);
   }
   Settle(writes, committed);
   return std::find(committed.begin(), committed.end(), false) == committed.end();
}

bool WriteUserDatabaseObjectsInTurn(db_handle_t *hdb, const std::set<uint32_t> &ids)
{
   std::vector<RowWrite> writes = TakeWrites([&ids](uint32_t id) { return ids.count(id) != 0; });
   if (writes.empty())
      return true;
   bool committed = WriteRowsTogether(hdb, writes, -1);
   Settle(writes, std::vector<bool>(writes.size(), committed));
   return committed;
}
