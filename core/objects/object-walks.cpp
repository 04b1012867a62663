// Walks over every object of the store, for the scheduled tasks, user
// management and the shutdown. They run inside the index's reader count, so
// each callback takes only the object's own locks.
#include "object-activation.h"

#include "ovcore-object-indexes.h"
#include "ovcore-objects.h"

#include <ovlog.h>

void ForEachObject(const std::function<void(NetObj *)> &action)
{
   g_idxObjectById.forEach(
       [&action](NetObj *object)
       {
          action(object);
          return EnumerationCallbackResult::CONTINUE;
       });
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
