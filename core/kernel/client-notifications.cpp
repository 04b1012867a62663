// The notices to the clients, each handed to the broadcaster the client
// sessions connected, or to nobody before they did.
#include "ovcore-kernel-client-notifications.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>

#include <atomic>
#include <utility>

static std::atomic<ClientBroadcaster *> s_broadcaster{nullptr};

void ConnectClientBroadcaster(ClientBroadcaster *broadcaster)
{
   s_broadcaster.store(broadcaster);
}

// Calls the method on the connected broadcaster, if any.
template <typename Method, typename... Args> static void Tell(Method method, Args &&...args)
{
   ClientBroadcaster *broadcaster = s_broadcaster.load();
   if (broadcaster != nullptr)
      (broadcaster->*method)(std::forward<Args>(args)...);
}

static OVCPMessage CreateNotification(uint32_t code, uint32_t data)
{
   OVCPMessage msg(CMD_NOTIFY, 0);
   msg.setField(VID_NOTIFICATION_CODE, code);
   msg.setField(VID_NOTIFICATION_DATA, data);
   return msg;
}

void NotifyClientSessions(uint32_t code, uint32_t data, const wchar_t *channel)
{
   NotifyClientSessions(CreateNotification(code, data), channel);
}

void NotifyClientSessions(const OVCPMessage &msg, const wchar_t *channel)
{
   Tell(&ClientBroadcaster::broadcast, msg, channel);
}

void NotifyClientSessionsWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags)
{
   Tell(&ClientBroadcaster::broadcastWithRights, msg, systemRights, excludedFlags);
}

void NotifyClientsWithObjectAccess(const OVCPMessage &msg, const NetObj &object, uint32_t accessRights)
{
   Tell(&ClientBroadcaster::broadcastWithObjectAccess, msg, object, accessRights);
}

bool NotifyClientSession(session_id_t sessionId, uint32_t code, uint32_t data)
{
   ClientBroadcaster *broadcaster = s_broadcaster.load();
   return (broadcaster != nullptr) && broadcaster->notifySession(sessionId, CreateNotification(code, data));
}

void NotifyClientsOnObjectChange(const ChangedObjectSource &object)
{
   Tell(&ClientBroadcaster::objectChanged, object);
}

void NotifyClientsOnAccessChange(const SharedObjectArray<NetObj> &objects)
{
   Tell(&ClientBroadcaster::objectAccessChanged, objects);
}

void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status)
{
   Tell(&ClientBroadcaster::dciStatusChanged, owner, dciId, status);
}

void NotifyClientsOnDCIUpdate(const NetObj &owner, const DCObject &item)
{
   Tell(&ClientBroadcaster::dciUpdated, owner, item);
}

void NotifyClientsOnDCIDelete(const NetObj &owner, uint32_t dciId)
{
   Tell(&ClientBroadcaster::dciDeleted, owner, dciId);
}

void NotifyClientsOnThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode)
{
   Tell(&ClientBroadcaster::thresholdChanged, objectId, dciId, thresholdId, instance, changeCode);
}

void NotifyClientsOnPolicyUpdate(const OVCPMessage &msg, const NetObj &owner)
{
   Tell(&ClientBroadcaster::policyUpdated, msg, owner);
}

void NotifyClientsOnPolicyDelete(const uuid &guid, const NetObj &owner)
{
   Tell(&ClientBroadcaster::policyDeleted, guid, owner);
}

void NotifyClientsOnNewEvent(Event *event)
{
   Tell(&ClientBroadcaster::eventRaised, event);
}

void NotifyClientsOnSyslogMessage(const SyslogMessage &record)
{
   Tell(&ClientBroadcaster::syslogReceived, record);
}

void NotifyClientsOnAlarmUpdate(uint32_t code, const Alarm &alarm)
{
   Tell(&ClientBroadcaster::alarmUpdated, code, alarm);
}

void NotifyClientsOnActionUpdate(uint32_t code, const Action &action)
{
   Tell(&ClientBroadcaster::actionUpdated, code, action);
}
