// Client sessions and the web API framework: the session manager, the
// client listener, notifications to sessions and the HTTP server. Until these
// are built no client logs in: the registry holds only the sessions that
// tests register, and messages reach nobody.
//
// Thread-safety: notifications and the registry may be used from any thread;
// the rest runs on the start-up and shutdown threads. Lock order: an
// object's mutex, then the registry's read lock.
#pragma once

#include <ovcp-notify-codes.h>
#include <ovthread.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Action;
class Alarm;
class BackgroundTask;
class DataCollectionTarget;
class DCObject;
class Event;
class NetObj;
class OVCPMessage;
class uuid;

typedef int32_t session_id_t;

// One client's connection. The registry does not own sessions: whoever
// registers one unregisters it before destroying it.
class SyslogMessage;

class ClientSession
{
 public:
   virtual ~ClientSession() = default;

   // Queues the object for the client; skipAccessCheck also sends objects
   // the session's user may no longer read. A session that is not logged in
   // and subscribed to "Core.Objects" ignores it, which is every session
   // until logins exist.
   virtual void onObjectChange(const std::shared_ptr<NetObj> &object, bool skipAccessCheck);
   // Tells the client that the object left its view because its user may
   // no longer read it; no data of the object goes with it.
   virtual void onObjectAccessLost(uint32_t objectId);
   // The status of one of the object's data collection items changed.
   virtual void onDCIStatusChange(uint32_t objectId, uint32_t dciId, int status);
   // One of the object's items was added or changed: the client gets its
   // definition.
   virtual void onDCIUpdate(uint32_t objectId, const DCObject &item);
   // One of the object's items was deleted.
   virtual void onDCIDelete(uint32_t objectId, uint32_t dciId);
   // A threshold of one of the object's items was activated or rearmed;
   // instance is null for single-value items.
   virtual void onThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, bool activated);
   // One progress line of the poll the client asked for with that request.
   virtual void sendPollerMsg(uint32_t requestId, const wchar_t *text);
   // Sends the message as it stands; sessions have no connection to send on
   // until the client listener exists, so the base drops it.
   virtual void sendMessage(const OVCPMessage &msg);
   // The client gets the event when it has subscribed to new events, holds
   // the right to see them and may read the source object.
   virtual void onNewEvent(Event *event);
   // An action was created, changed or deleted (ACTION_CREATED and the
   // others): the session tells a client whose user may see actions; none
   // is logged in yet, so the base tells nobody.
   virtual void onActionDBUpdate(uint32_t code, const Action &action);
   // A received syslog record, sent (SyslogMessage::fillMessage) to
   // sessions subscribed to "Core.Syslog"; no session subscribes until
   // logins exist, so the base drops it.
   virtual void onSyslogMessage(const SyslogMessage &record);
   // An alarm changed (NOTIFY_NEW_ALARM and the others): the session tells
   // a client whose user may see it; none is logged in yet, so the base
   // tells nobody.
   virtual void onAlarmUpdate(uint32_t code, const Alarm &alarm);
   // CSF_ flags; none until logins exist.
   virtual uint32_t getFlags() const;
   // Every kind of session names its user: none may fall back to the
   // system user, who holds every right.
   virtual uint32_t getUserId() const = 0;
   // Given by the session manager, which does not exist yet: 0 until then.
   virtual session_id_t getId() const;
   // Whether the client announced protocol-level compression at login;
   // false until logins exist.
   virtual bool isCompressionEnabled() const;
   // A holder of a session pointer raises the count while it keeps the
   // pointer, so a closing session can wait until it drops to zero.
   void incRefCount() { m_refCount.fetch_add(1); }
   void decRefCount() { m_refCount.fetch_sub(1); }
   int getRefCount() const { return m_refCount.load(); }

 private:
   std::atomic<int> m_refCount{0};
};

// The session has logged in.
#define CSF_AUTHENTICATED 0x80

void RegisterClientSession(ClientSession *session);
void UnregisterClientSession(ClientSession *session);
// Calls the callback for every session under the registry's read lock.
void EnumerateClientSessions(const std::function<void(ClientSession *)> &callback);
// Without a lock, for a notice to skip its own work when nobody listens: a
// session registered after a false answer hears the next notice.
bool AnyClientSessionRegistered();


void InitClientSessionManager();
// The client listener ("ClientListener"); the handle is joined at shutdown.
THREAD StartClientListener();

// False stops the start-up.
bool InitRestAPI();
void StartRestAPIServer();
void ActivateRestAPI();
void ShutdownRestAPI();

// A notification with the code and data word to the sessions subscribed to
// the channel (null: every session).
void NotifyClientSessions(uint32_t code, uint32_t data, const wchar_t *channel = nullptr);
// A notification to the one session with that identifier; sessions have no
// identifiers yet, so it reaches nobody.
void NotifyClientSession(uint32_t sessionId, uint32_t code, uint32_t data);
// A copy of the message to every authenticated session subscribed to the
// channel (null: every authenticated session).
void NotifyClientSessions(const OVCPMessage &msg, const wchar_t *channel);
// A copy of the message to every authenticated session the filter accepts.
void NotifyClientSessions(const OVCPMessage &msg, const std::function<bool(ClientSession *)> &filter);
// A copy of the message to every authenticated session whose user is the
// system user or holds any of the system rights, skipping sessions that
// carry any of the excluded session flags.
void NotifyClientSessionsWithRights(const OVCPMessage &msg, uint64_t systemRights, uint32_t excludedFlags);
// Tells every session whose user may read the owner that one of its items
// changed status.
void NotifyClientsOnDCIStatusChange(const NetObj &owner, uint32_t dciId, int status);
// The same for an item added or changed, and for an item deleted.
void NotifyClientsOnDCIUpdate(const NetObj &owner, const DCObject &item);
void NotifyClientsOnDCIDelete(const NetObj &owner, uint32_t dciId);
// A policy's change (CMD_UPDATE_POLICY) or deletion to every authenticated
// session whose user may modify the owning template.
void NotifyClientsOnPolicyUpdate(const OVCPMessage &msg, const NetObj &owner);
void NotifyClientsOnPolicyDelete(const uuid &guid, const NetObj &owner);
// changeCode: a threshold check result; 0 (activated) and 4 (value changed)
// are activations. Nothing is sent when the object does not exist.
void NotifyClientsOnThresholdChange(uint32_t objectId, uint32_t dciId, uint32_t thresholdId, const wchar_t *instance, int changeCode);
// The message to every session that has the server console open, skipping
// sessions that currently refuse to send.
void SendMessageToConsoleSessions(const OVCPMessage &msg);

// A client's recalculation of one single-value item's stored values, run on
// the main thread pool under a task named after the item and the target.
// Null when the user may not modify the target or it has no such item.
std::shared_ptr<BackgroundTask> StartDCIRecalculation(const std::shared_ptr<DataCollectionTarget> &target, uint32_t dciId, uint32_t userId);
