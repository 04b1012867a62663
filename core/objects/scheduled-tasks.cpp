// The object store's scheduled tasks: expanding the macros of every object's comments again, and
// resetting the poll timers of every polled object.
#include "object-activation.h"

#include "ovcore-objects-netobj.h"
#include "ovcore-objects-pollable.h"
#include "ovcore-objects.h"

#include <ovlog.h>

void ExpandCommentMacrosTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ExpandAllCommentMacros();
   ovlog_debug_tag(L"obj.comments", 5, L"Objects comments macros update complete");
}

void ResetPollTimersTask(const std::shared_ptr<ScheduledTaskParameters> &)
{
   ovlog_debug_tag(L"poll.system", 2, L"Resetting object poll timers");
   ForEachObject(
       [](NetObj *object)
       {
          if (Pollable *pollable = object->getPollable())
             pollable->resetPollTimers();
       });
}
