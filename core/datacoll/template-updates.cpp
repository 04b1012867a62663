// The "ApplyTemplates" thread and its queue.
#include "ovcore-datacoll-target.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-datacoll-template-updates.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"

#include <ovlog.h>
#include <ovsrvflags.h>

// Applies and removes templates in the background: tasks put on the queue are taken one at a time
// by a single thread, so updates run in queue order. Each task names its target by id, which is
// looked up only when the task is processed. Stopping puts a marker on the queue and waits for the
// thread.
static const wchar_t *const TEMPLATE_UPDATE_TAG = L"dc.templates";

ObjectQueue<TemplateUpdateTask> g_templateUpdateQueue(256, Ownership::True);

static THREAD s_templateUpdateThread = INVALID_THREAD_HANDLE;

static void ProcessTemplateUpdate(const TemplateUpdateTask &task)
{
   ovlog_debug_tag(TEMPLATE_UPDATE_TAG, 5, L"Processing template update task for template \"%ls\" [%u] (type=%d target=%u removeDci=%ls)",
                   task.source->getName(), task.source->getId(), task.updateType, task.targetId, task.removeDCI ? L"true" : L"false");
   std::shared_ptr<NetObj> object = FindObjectById(task.targetId);
   // The target may have been deleted while the task waited, so a failed lookup only drops the
   // task.
   if (object == nullptr || !object->isDataCollectionTarget())
   {
      ovlog_debug_tag(TEMPLATE_UPDATE_TAG, 5, L"Invalid template update target %ls [%u]",
                      (object != nullptr) ? object->getName() : L"(null)", task.targetId);
      return;
   }
   auto target = std::static_pointer_cast<DataCollectionTarget>(object);
   switch (task.updateType)
   {
      case TEMPLATE_UPDATE_APPLY:
         task.source->applyToTarget(target);
         // Follows both kinds of update, once the template has made its changes to the target.
         target->applyDCIChanges(false);
         break;
      case TEMPLATE_UPDATE_REMOVE:
         target->onTemplateRemove(task.source, task.removeDCI);
         target->applyDCIChanges(false);
         break;
      default:
         ovlog_debug_tag(TEMPLATE_UPDATE_TAG, 6, L"Invalid template update type %d", task.updateType);
         break;
   }
}

static void ApplyTemplatesThread()
{
   ThreadSetName("ApplyTemplates");
   ovlog_debug_tag(TEMPLATE_UPDATE_TAG, 1, L"Background template apply thread started");
   while (!IsServerFlagSet(AF_SHUTDOWN))
   {
      TemplateUpdateTask *task = g_templateUpdateQueue.getOrBlock();
      // The marker is not a real task, so it must be caught before the task is used or deleted.
      if (task == ObjectQueue<TemplateUpdateTask>::stopMarker())
         break;
      ProcessTemplateUpdate(*task);
      // A task taken from the queue belongs to this loop.
      delete task;
   }
   ovlog_debug_tag(TEMPLATE_UPDATE_TAG, 1, L"Background template apply thread stopped");
}

void StartTemplateUpdateThread()
{
   s_templateUpdateThread = ThreadCreateEx(ApplyTemplatesThread);
}

void StopTemplateUpdateThread()
{
   // Wakes the thread if it is blocked on an empty queue; without it the join below could wait
   // forever.
   g_templateUpdateQueue.putStopMarker();
   ThreadJoin(s_templateUpdateThread);
   s_templateUpdateThread = INVALID_THREAD_HANDLE;
}
