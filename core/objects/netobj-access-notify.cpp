// Telling the clients of a change of access to an object and its subtree: each gets the objects its
// user may still read, and of the others only that they left its view.
#include "ovcore-kernel-client-notifications.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>

#include <memory>

void NetObj::notifyClientsOnAccessChange()
{
   if (g_objectsLoading || m_isUnpublished)
      return;

   SharedObjectArray<NetObj> objects;
   objects.add(self());
   std::unique_ptr<SharedObjectArray<NetObj>> subtree(getAllChildren(false));
   for (const std::shared_ptr<NetObj> &child : *subtree)
   {
      if (child->getId() != id)
         objects.add(child);
   }
   ovlog_debug_tag(L"obj.notify", 6, L"Sending access change notification for %ls [%u] and %d related object(s)", name, id,
                   objects.size() - 1);
   NotifyClientsOnAccessChange(objects);
}
