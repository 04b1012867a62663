#include "ovcore-netobj.h"
#include "ovcore-sessions.h"

#include <ovlog.h>

void NetObj::collectAccessSubtree(SharedObjectArray<NetObj> *objects, HashSet<uint32_t> *visited)
{
   if (visited->contains(id))
      return;
   visited->put(id);
   objects->add(self());
   for (const std::shared_ptr<NObject> &child : childListSnapshot())
      static_cast<NetObj &>(*child).collectAccessSubtree(objects, visited);
}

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
   HashSet<uint32_t> visited;
   collectAccessSubtree(&objects, &visited);
   ovlog_debug_tag(L"obj.notify", 6, L"Sending access change notification for %ls [%u] and %d related object(s)", name, id,
                   objects.size() - 1);
   EnumerateClientSessions([&objects](ClientSession *session) { NotifySession(session, objects); });
}
