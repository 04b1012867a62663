// Objects written in one transaction, with the saves of one object kept from
// overlapping by a lock of its own among a few shared by all objects.
#include "object-transactions.h"

#include "ovcore-kernel-ha-journal.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>

#include <algorithm>
#include <unordered_set>

static const wchar_t *const TRANSACTION_LOG_TAG = L"obj.sync";

// Enough locks that the syncer's parallel saves and the clients' rarely
// wait for one another's objects.
static const uint32_t SAVE_LOCK_COUNT = 64;
static FastMutex s_saveLocks[SAVE_LOCK_COUNT];

namespace
{
// The save locks of the objects of one transaction, held until it ends.
// Taken in the order of their index, so that two transactions of
// overlapping objects never wait for each other in a circle.
class SaveLocks
{
public:
   explicit SaveLocks(const std::vector<NetObj *> &objects)
   {
      for (const NetObj *object : objects)
         m_indexes.push_back(object->getId() % SAVE_LOCK_COUNT);
      std::sort(m_indexes.begin(), m_indexes.end());
      m_indexes.erase(std::unique(m_indexes.begin(), m_indexes.end()), m_indexes.end());
      for (uint32_t index : m_indexes)
         s_saveLocks[index].lock();
   }

   ~SaveLocks()
   {
      for (auto index = m_indexes.rbegin(); index != m_indexes.rend(); index++)
         s_saveLocks[*index].unlock();
   }

   SaveLocks(const SaveLocks &) = delete;
   SaveLocks &operator=(const SaveLocks &) = delete;

private:
   std::vector<uint32_t> m_indexes;
};

// One object's part of the transaction and what its commit settles.
struct ObjectWrite
{
   NetObj *object;
   bool deletion;
   uint32_t savedFlags;
};
} // namespace

// A deletion an earlier one completed, or a save with nothing left, has no
// part in the transaction.
static bool IsLeftToWrite(const NetObj &object)
{
   if (object.isDeleted())
      return g_idxObjectById.get(object.getId()).get() == &object;
   return object.getModified() != 0;
}

static std::vector<ObjectWrite> WritesLeft(const std::vector<NetObj *> &objects)
{
   std::vector<ObjectWrite> writes;
   std::unordered_set<const NetObj *> listed;
   for (NetObj *object : objects)
   {
      if (listed.insert(object).second && IsLeftToWrite(*object))
         writes.push_back(ObjectWrite{object, object->isDeleted(), 0});
   }
   return writes;
}

static bool WriteRows(db_handle_t *hdb, ObjectWrite *write)
{
   NetObj *object = write->object;
   if (write->deletion)
      return object->deleteFromDatabase(hdb) &&
             HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_DELETED, object->getId(), object->getObjectClass());
   write->savedFlags = object->beginSave();
   return object->saveToDatabase(hdb) &&
          HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, object->getId(), object->getObjectClass());
}

static void SettleCommitted(const ObjectWrite &write)
{
   NetObj *object = write.object;
   if (!write.deletion)
   {
      object->endSave(write.savedFlags);
      return;
   }
   ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Object %u \"%ls\" deleted from database", object->getId(), object->getName());
   g_idxObjectById.remove(object->getId());
}

// The first object that failed names the transaction in the log.
static bool WriteAllRows(db_handle_t *hdb, std::vector<ObjectWrite> *writes)
{
   for (ObjectWrite &write : *writes)
   {
      if (!WriteRows(hdb, &write))
      {
         ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Cannot %ls object %ls [%u], transaction rollback", write.deletion ? L"delete" : L"save",
                         write.object->getName(), write.object->getId());
         return false;
      }
   }
   return true;
}

bool WriteObjectsInTransaction(db_handle_t *hdb, const std::vector<NetObj *> &objects)
{
   SaveLocks locks(objects);
   std::vector<ObjectWrite> writes = WritesLeft(objects);
   if (writes.empty())
      return true;
   // Without its transaction no write is tried: a statement failing midway
   // would leave half an object in the database.
   if (!DBBegin(hdb))
   {
      ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Cannot start transaction for object %ls [%u], left for the next pass",
                      writes.front().object->getName(), writes.front().object->getId());
      return false;
   }
   if (!WriteAllRows(hdb, &writes) || !DBCommit(hdb))
   {
      DBRollback(hdb);
      return false;
   }
   for (const ObjectWrite &write : writes)
      SettleCommitted(write);
   return true;
}
