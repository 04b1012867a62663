// Telling the client sessions of a change of access: each gets the objects its user may still read,
// and of the others only that they left its view.
#include "ovcore-objects-netobj.h"
#include "ovcore-sessions.h"

#include <ovlog.h>

#include <memory>

// A session receives only the objects its user may read; of the others it
// learns that they left its view, so no data reaches a user who lost the
// right to read it.
static void NotifySession(ClientSession *session, const SharedObjectArray<NetObj> &objects)
{
   uint32_t userId = session->getUserId();
   for (const std::shared_ptr<NetObj> &object : objects)
   {
      if (object->checkAccessRights(userId, ACCESS_READ))
         session->onObjectChange(object, true);
      else
         session->onObjectAccessLost(object->getId());
   }
}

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
   EnumerateClientSessions([&objects](ClientSession *session) { NotifySession(session, objects); });
}
