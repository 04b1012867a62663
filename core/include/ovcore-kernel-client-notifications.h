// Where every subsystem tells the connected clients of a change without
// knowing the client sessions: the sessions connect their broadcaster at
// start-up, and each notice below goes to it. Until a broadcaster is
// connected, and in a process without client sessions, notices reach nobody.
//
// Thread-safety: notices may come from any thread, also while the
// broadcaster is connected; what the broadcaster locks is its own affair.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class Action;
class Alarm;
class DCObject;
class Event;
class NetObj;
class OVCPMessage;
class SyslogMessage;
class uuid;
template <typename T> class SharedObjectArray;

typedef int32_t session_id_t;

// The object a change notice is about, made only when a client hears of it:
// most changes reach no client.
using ChangedObjectSource = std::function<std::shared_ptr<NetObj>()>;

// What the client sessions offer the notices; each method says which
// clients hear of it.
class ClientBroadcaster
{
 public:
   virtual ~ClientBroadcaster() = default;

   // A copy of the message to every authenticated client subscribed to the
   // channel (null: every authenticated client).
   virtual void broadcast(const OVCPMessage &msg, const wchar_t *channel) = 0;
   // A copy of the message to every authenticated client whose user is the
   // system user or holds any of the system rights, skipping clients whose
   // session carries any of the excluded session flags.
   virtual void broadcastWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags) = 0;
   // A copy of the message to every authenticated client whose user holds
   // the access rights on the object.
   virtual void broadcastWithObjectAccess(const OVCPMessage &msg, const NetObj &object, uint32_t accessRights) = 0;
   // The message posted to one session; false for an unknown id.
   virtual bool notifySession(session_id_t sessionId, const OVCPMessage &msg) = 0;

   // To every client; each decides whether it follows the object.
   virtual void objectChanged(const ChangedObjectSource &object) = 0;
   // Each object to every client whose user may still read it; the others
   // learn that it left their view.
   virtual void objectAccessChanged(const SharedObjectArray<NetObj> &objects) = 0;
   // Changes of data collection items, to every client whose user may
   // modify the owner.
   virtual void dciStatusChanged(const NetObj &owner, uint32_t dciId, int status) = 0;
   virtual void dciUpdated(const NetObj &owner, const DCObject &item) = 0;
   virtual void dciDeleted(const NetObj &owner, uint32_t dciId) = 0;
   virtual void thresholdChanged(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode) = 0;
   // A policy's change (the CMD_UPDATE_POLICY message) or deletion, to every
   // authenticated client whose user may modify the owning template.
   virtual void policyUpdated(const OVCPMessage &msg, const NetObj &owner) = 0;
   virtual void policyDeleted(const uuid &guid, const NetObj &owner) = 0;
   // To every authenticated client.
   virtual void eventRaised(Event *event) = 0;
   virtual void syslogReceived(const SyslogMessage &record) = 0;
   // To every client.
   virtual void alarmUpdated(uint32_t code, const Alarm &alarm) = 0;
   virtual void actionUpdated(uint32_t code, const Action &action) = 0;
};

// The broadcaster stays the caller's and lives as long as the process;
// null disconnects.
void ConnectClientBroadcaster(ClientBroadcaster *broadcaster);

// The notices, each to the connected broadcaster's method of that meaning.
// With the code and data word, to the clients subscribed to the channel
// (null: every client).
void NotifyClientSessions(uint32_t code, uint32_t data, const wchar_t *channel = nullptr);
void NotifyClientSessions(const OVCPMessage &msg, const wchar_t *channel);
void NotifyClientSessionsWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags);
void NotifyClientsWithObjectAccess(const OVCPMessage &msg, const NetObj &object, uint32_t accessRights);
bool NotifyClientSession(session_id_t sessionId, uint32_t code, uint32_t data);
void NotifyClientsOnObjectChange(const ChangedObjectSource &object);
void NotifyClientsOnAccessChange(const SharedObjectArray<NetObj> &objects);
void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status);
void NotifyClientsOnDCIUpdate(const NetObj &owner, const DCObject &item);
void NotifyClientsOnDCIDelete(const NetObj &owner, uint32_t dciId);
// changeCode: a threshold check result; 0 (activated) and 4 (value changed)
// are activations. Nothing is sent when the object does not exist.
void NotifyClientsOnThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode);
void NotifyClientsOnPolicyUpdate(const OVCPMessage &msg, const NetObj &owner);
void NotifyClientsOnPolicyDelete(const uuid &guid, const NetObj &owner);
void NotifyClientsOnNewEvent(Event *event);
void NotifyClientsOnSyslogMessage(const SyslogMessage &record);
void NotifyClientsOnAlarmUpdate(uint32_t code, const Alarm &alarm);
void NotifyClientsOnActionUpdate(uint32_t code, const Action &action);
