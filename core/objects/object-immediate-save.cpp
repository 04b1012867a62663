// A client's change of objects written at once: the objects a creation,
// change or deletion touched, each in its own transaction on one pooled
// connection that is waited for only so long.
#include "object-transactions.h"

#include "ovcore-objects-immediate-save.h"
#include "ovcore-objects-netobj.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>
#include <vector>

// A client waits for its answer meanwhile: a pool that gives no connection
// this long is a database the client is better told is failing.
static const uint32_t IMMEDIATE_SAVE_CONNECTION_WAIT_MS = 5000;

using TouchedObjects = std::vector<std::shared_ptr<NetObj>>;

static void AppendTouched(TouchedObjects *list, SharedObjectArray<NetObj> *objects)
{
   for (const std::shared_ptr<NetObj> &object : *objects)
      list->push_back(object);
   delete objects;
}

static bool WriteTouchedObjects(const TouchedObjects &objects)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnectionWithin(IMMEDIATE_SAVE_CONNECTION_WAIT_MS);
   if (hdb == nullptr)
   {
      ovlog_debug_tag(L"obj.sync", 4, L"No database connection for an immediate save of object %ls [%u]", objects.front()->getName(),
                      objects.front()->getId());
      return false;
   }
   bool written = true;
   for (const std::shared_ptr<NetObj> &object : objects)
   {
      written = object->isDeleted() ? DeleteObjectRowsInTransaction(hdb, object.get()) : SaveObjectInTransaction(hdb, object.get());
      if (!written)
         break;
   }
   DBConnectionPoolReleaseConnection(hdb);
   return written;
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

bool SaveObjectTreeNow(const std::shared_ptr<NetObj> &object)
{
   TouchedObjects objects{object};
   AppendTouched(&objects, object->getParents(-1));
   AppendTouched(&objects, object->getAllChildren(false));
   return WriteTouchedObjects(objects);
}

// The rows of the deleted objects go before the saves of the survivors, so
// that a failure leaves no survivor's link to an object whose rows stay.
static TouchedObjects DeletedObjectsFirst(TouchedObjects objects)
{
   std::stable_partition(objects.begin(), objects.end(), [](const std::shared_ptr<NetObj> &object) { return object->isDeleted(); });
   return objects;
}

ImmediateDeletion DeleteObjectNow(const std::shared_ptr<NetObj> &object)
{
   // Taken before the deletion empties the object's lists.
   TouchedObjects touched{object};
   AppendTouched(&touched, object->getParents(-1));
   AppendTouched(&touched, object->getAllChildren(false));
   ImmediateDeletion result;
   result.deleted = object->deleteObject();
   result.stored = WriteTouchedObjects(DeletedObjectsFirst(touched));
   return result;
}
