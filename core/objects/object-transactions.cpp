// An object's save and a deleted object's row deletion, each one transaction,
// with the saves of one object kept from overlapping by a lock of its own
// among a few shared by all objects.
#include "object-transactions.h"

#include "ovcore-kernel-ha-journal.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>
#include <ovmutex.h>

static const wchar_t *const TRANSACTION_LOG_TAG = L"obj.sync";

// Enough locks that the syncer's parallel saves and the clients' rarely
// wait for one another's objects; an object needs one only for its own
// transaction, so no two are ever held together.
static const uint32_t SAVE_LOCK_COUNT = 64;
static FastMutex s_saveLocks[SAVE_LOCK_COUNT];

static FastMutex &SaveLockOf(const NetObj &object)
{
   return s_saveLocks[object.getId() % SAVE_LOCK_COUNT];
}

// Without its transaction a save or delete is not tried: a statement
// failing midway would leave half an object in the database.
static bool BeginOneObjectTransaction(db_handle_t *hdb, const NetObj &object)
{
   if (DBBegin(hdb))
      return true;
   ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Cannot start transaction for object %ls [%u], left for the next pass", object.getName(),
                   object.getId());
   return false;
}

bool SaveObjectInTransaction(db_handle_t *hdb, NetObj *object)
{
   FastLockGuard lock(SaveLockOf(*object));
   if (object->getModified() == 0)
      return true;
   if (!BeginOneObjectTransaction(hdb, *object))
      return false;
   uint32_t savedFlags = object->beginSave();
   if (object->saveToDatabase(hdb) &&
       HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_SAVED, object->getId(), object->getObjectClass()) && DBCommit(hdb))
   {
      object->endSave(savedFlags);
      return true;
   }
   DBRollback(hdb);
   ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Cannot save object %ls [%u], transaction rollback", object->getName(), object->getId());
   return false;
}

bool DeleteObjectRowsInTransaction(db_handle_t *hdb, NetObj *object)
{
   FastLockGuard lock(SaveLockOf(*object));
   if (g_idxObjectById.get(object->getId()).get() != object)
      return true;
   if (!BeginOneObjectTransaction(hdb, *object))
      return false;
   if (object->deleteFromDatabase(hdb) &&
       HAJournalAppend(hdb, HA_JOURNAL_ENTITY_OBJECT, HA_JOURNAL_OBJECT_DELETED, object->getId(), object->getObjectClass()) && DBCommit(hdb))
   {
      ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Object %u \"%ls\" deleted from database", object->getId(), object->getName());
      g_idxObjectById.remove(object->getId());
      return true;
   }
   DBRollback(hdb);
   ovlog_debug_tag(TRANSACTION_LOG_TAG, 4, L"Call to deleteFromDatabase() failed for object %ls [%u], transaction rollback", object->getName(),
                   object->getId());
   return false;
}
