// Walks over every object of the store, for the scheduled tasks, user
// management and the shutdown. They work on a snapshot of the index: their
// actions run scripts and module hooks, which must not hold up the index's
// writers (the syncer removing deleted objects) or reach them.
#include "object-activation.h"

#include "ovcore-objects-indexes.h"
#include "ovcore-objects.h"

#include <ovlog.h>

void ForEachObject(const std::function<void(NetObj *)> &action)
{
   std::unique_ptr<SharedObjectArray<NetObj>> objects = g_idxObjectById.getObjects();
   for (const std::shared_ptr<NetObj> &object : *objects)
      action(object.get());
}

void ExpandAllCommentMacros()
{
   ovlog_debug_tag(L"obj.comments", 2, L"Updating all objects comments macros");
   ForEachObject([](NetObj *object) { object->expandCommentMacros(); });
}

void CleanupObjects()
{
   ForEachObject([](NetObj *object) { object->cleanup(); });
}

void DeleteUserFromAllObjects(uint32_t userId)
{
   ForEachObject(
       [userId](NetObj *object)
       {
          object->dropUserAccess(userId);
          object->deleteResponsibleUser(userId, nullptr);
       });
}

void ClearAllObjectsInheritedAccessCache()
{
   ForEachObject([](NetObj *object) { object->clearAccessCache(); });
}
