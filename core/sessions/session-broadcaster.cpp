// The client sessions' broadcaster behind the kernel's client notices: who
// hears each notice (authenticated or any session, channel, system rights,
// the user's rights on the object) is decided here, and each session's hook
// then decides what its client follows.
#include "ovcore-sessions.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

namespace
{
// Calls notify for every session whose user may modify the owner.
void NotifyEditors(const NetObj &owner, const std::function<void(ClientSession *)> &notify)
{
   EnumerateClientSessions(
       [&owner, &notify](ClientSession *session)
       {
          if (owner.checkAccessRights(session->getUserId(), ACCESS_MODIFY))
             notify(session);
       });
}

void NotifyAuthenticated(const std::function<void(ClientSession *)> &notify)
{
   EnumerateClientSessions(
       [&notify](ClientSession *session)
       {
          if ((session->getFlags() & CS_FLAG_AUTHENTICATED) != 0)
             notify(session);
       });
}

// A session receives only the objects its user may read; of the others it
// learns that they left its view, so no data reaches a user who lost the
// right to read it.
void NotifyAccessChange(ClientSession *session, const SharedObjectArray<NetObj> &objects)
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

class SessionBroadcaster : public ClientBroadcaster
{
 public:
   void broadcast(const OVCPMessage &msg, const wchar_t *channel) override
   {
      if (channel == nullptr)
         NotifyClientSessions(msg, [](ClientSession *) { return true; });
      else
         NotifyClientSessions(msg, [channel](ClientSession *session) { return session->isSubscribedTo(channel); });
   }

   void broadcastWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags) override
   {
      NotifyClientSessions(msg,
                           [systemRights, excludedFlags](ClientSession *session)
                           {
                              return ((session->getFlags() & excludedFlags) == 0) &&
                                     ((session->getUserId() == 0) || ((session->getSystemAccessRights() & systemRights) != 0));
                           });
   }

   void broadcastWithObjectAccess(const OVCPMessage &msg, const NetObj &object, uint32_t accessRights) override
   {
      NotifyClientSessions(msg, [&object, accessRights](ClientSession *session)
                           { return object.checkAccessRights(session->getUserId(), accessRights); });
   }

   bool notifySession(session_id_t sessionId, const OVCPMessage &msg) override { return NotifyClientSession(sessionId, msg); }

   void objectChanged(const ChangedObjectSource &source) override
   {
      std::shared_ptr<NetObj> object;
      EnumerateClientSessions(
          [&source, &object](ClientSession *session)
          {
             if (object == nullptr)
                object = source();
             session->onObjectChange(object, false);
          });
   }

   void objectAccessChanged(const SharedObjectArray<NetObj> &objects) override
   {
      EnumerateClientSessions([&objects](ClientSession *session) { NotifyAccessChange(session, objects); });
   }

   void dciStatusChanged(const NetObj &owner, uint32_t dciId, int status) override
   {
      NotifyEditors(owner, [&owner, dciId, status](ClientSession *session) { session->onDCIStatusChange(owner.getId(), dciId, status); });
   }

   void dciUpdated(const NetObj &owner, const DCObject &item) override
   {
      NotifyEditors(owner, [&owner, &item](ClientSession *session) { session->onDCIUpdate(owner.getId(), item); });
   }

   void dciDeleted(const NetObj &owner, uint32_t dciId) override
   {
      NotifyEditors(owner, [&owner, dciId](ClientSession *session) { session->onDCIDelete(owner.getId(), dciId); });
   }

   // Every threshold crossing comes here; the owner's lookup waits until a
   // client may hear it.
   void thresholdChanged(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode) override
   {
      if (!AnyClientSessionRegistered())
         return;
      std::shared_ptr<NetObj> owner = FindObjectById(objectId);
      if (owner == nullptr)
         return;
      bool activated = (changeCode == 0) || (changeCode == 4);
      NotifyEditors(*owner, [objectId, dciId, thresholdId, instance, activated](ClientSession *session)
                    { session->onThresholdChange(objectId, dciId, thresholdId, instance, activated); });
   }

   void policyUpdated(const OVCPMessage &msg, const NetObj &owner) override { broadcastWithObjectAccess(msg, owner, ACCESS_MODIFY); }

   void policyDeleted(const uuid &guid, const NetObj &owner) override
   {
      OVCPMessage msg(CMD_DELETE_POLICY, 0);
      msg.setField(VID_GUID, guid);
      msg.setField(VID_TEMPLATE_ID, owner.getId());
      policyUpdated(msg, owner);
   }

   void eventRaised(Event *event) override
   {
      NotifyAuthenticated([event](ClientSession *session) { session->onNewEvent(event); });
   }

   void syslogReceived(const SyslogMessage &record) override
   {
      NotifyAuthenticated([&record](ClientSession *session) { session->onSyslogMessage(record); });
   }

   void alarmUpdated(uint32_t code, const Alarm &alarm) override
   {
      EnumerateClientSessions([code, &alarm](ClientSession *session) { session->onAlarmUpdate(code, alarm); });
   }

   void actionUpdated(uint32_t code, const Action &action) override
   {
      EnumerateClientSessions([code, &action](ClientSession *session) { session->onActionDBUpdate(code, action); });
   }
};
}

void ConnectClientSessionBroadcaster()
{
   static SessionBroadcaster broadcaster;
   ConnectClientBroadcaster(&broadcaster);
}
