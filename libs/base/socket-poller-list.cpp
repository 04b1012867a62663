// Sharing of background pollers among many sockets: a list that grows by a
// poller when every poller in it carries its share.
#include "ovsockpoll.h"

// The count is raised before the test, so two sockets taking a slot at the
// same time cannot both see room for one.
static bool TakePollerSlot(BackgroundSocketPollerHandle *handle, int32_t maxSockets)
{
   if (handle->usageCount++ < maxSockets)
      return true;
   handle->usageCount--;
   return false;
}

BackgroundSocketPollerHandle *TakeSocketPoller(SocketPollerList *list, int32_t maxSockets)
{
   for (auto &handle : *list)
   {
      if (TakePollerSlot(handle.get(), maxSockets))
         return handle.get();
   }
   list->push_back(std::make_unique<BackgroundSocketPollerHandle>());
   list->back()->usageCount = 1;
   return list->back().get();
}
