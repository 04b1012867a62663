// A client's change of objects written at once: the objects a creation,
// change or deletion touched, all in one transaction on one pooled
// connection, waited for until the server stops.
#include "object-transactions.h"

#include "ovcore-objects-immediate-save.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>

#include <vector>

// A pool that gives no connection for a while is a busy database, not a
// failing one: on a large SQLite schema every pooled connection reads the
// whole schema again after each node's new tables, and a creation that gave
// up after a few seconds was refused and undone. A stop ends the wait.
static const uint32_t IMMEDIATE_SAVE_WAIT_AT_STOP_MS = 5000;

using TouchedObjects = std::vector<std::shared_ptr<NetObj>>;

static void AppendTouched(TouchedObjects *list, SharedObjectArray<NetObj> *objects)
{
   for (const std::shared_ptr<NetObj> &object : *objects)
      list->push_back(object);
   delete objects;
}

static bool WriteTouchedObjects(const TouchedObjects &objects)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionUnlessStopping(IMMEDIATE_SAVE_WAIT_AT_STOP_MS);
   if (hdb == nullptr)
   {
      ovlog_debug_tag(L"obj.sync", 4, L"No database connection for an immediate save of object %ls [%u]", objects.front()->getName(),
                      objects.front()->getId());
      return false;
   }
   std::vector<NetObj *> written;
   for (const std::shared_ptr<NetObj> &object : objects)
      written.push_back(object.get());
   bool committed = WriteObjectsInTransaction(hdb, written);
   DBConnectionPoolReleaseConnection(hdb);
   return committed;
}

bool SaveObjectWithRelativesNow(const std::shared_ptr<NetObj> &object, std::initializer_list<std::shared_ptr<NetObj>> others)
{
   TouchedObjects objects{object};
   AppendTouched(&objects, object->getParents(-1));
   AppendTouched(&objects, object->getChildren(-1));
   for (const std::shared_ptr<NetObj> &other : others)
   {
      if (other != nullptr)
         objects.push_back(other);
   }
   return WriteTouchedObjects(objects);
}

static TouchedObjects WithParentsAndDescendants(const std::shared_ptr<NetObj> &object)
{
   TouchedObjects objects{object};
   AppendTouched(&objects, object->getParents(-1));
   AppendTouched(&objects, object->getAllChildren(false));
   return objects;
}

bool SaveObjectTreeNow(const std::shared_ptr<NetObj> &object)
{
   return WriteTouchedObjects(WithParentsAndDescendants(object));
}

ImmediateDeletion DeleteObjectNow(const std::shared_ptr<NetObj> &object)
{
   // Taken before the deletion empties the object's lists.
   TouchedObjects touched = WithParentsAndDescendants(object);
   ImmediateDeletion result;
   result.deleted = object->deleteObject();
   result.stored = WriteTouchedObjects(touched);
   return result;
}
