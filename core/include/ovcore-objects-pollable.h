// The polling part of a polled object: one state per kind of poll, with the
// number of polls queued or running, when the last one completed and how
// long polls took. The owner's `Pollable*` points here; the poll manager
// asks the due checks which polls to queue, clients read the states in the
// object's message and JSON form.
//
// A poll is due once more than its interval has passed since the last one
// completed, or at once when the owner's runtime flag forcing it is set.
// Intervals are the server-wide settings unless the object has a custom
// attribute "SysConfig:" followed by the setting's name; the attribute is
// looked up once and cached until an attribute of that family changes.
// Each due check takes its poll pending, so that no poll is queued twice.
//
// Poll durations are averaged in fixed point with 11 fraction bits, each
// new sample weighing 3/2048.
//
// Thread-safety: each state guards its timer with its own mutex; the
// pending counter and the completion time are atomic. Due checks take the
// owner's mutex, then a state's. The poller mutex keeps polls of one object
// from overlapping where they must not.
#pragma once

#include "ovcore-objects-collection-error.h"

#include <ovmutex.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <thread>

class ClientSession;
class NetObj;
class OVCPMessage;
class PollerInfo;
struct db_handle_t;
typedef struct json_t json_t;

// Poll-type mask bits of the polls an object takes part in.
#define POLL_TYPE_STATUS              0x001
#define POLL_TYPE_CONFIGURATION       0x002
#define POLL_TYPE_INSTANCE_DISCOVERY  0x004
#define POLL_TYPE_TOPOLOGY            0x008
#define POLL_TYPE_ROUTING_TABLE       0x010
#define POLL_TYPE_DISCOVERY           0x020
#define POLL_TYPE_ICMP                0x040
#define POLL_TYPE_AUTOBIND            0x080
#define POLL_TYPE_MAP_UPDATE          0x100

// Owner's runtime flags: the next status (configuration) poll is due at the
// next scan whatever its interval; set through Pollable::forceStatusPoll
// (forceConfigurationPoll) so that the scan looks at once.
#define ODF_FORCE_STATUS_POLL 0x0001u
#define ODF_FORCE_CONFIGURATION_POLL 0x0002u
// Owner's runtime flag: a configuration poll is pending, as for a new
// object until its first one ends; no status poll meanwhile.
#define ODF_CONFIGURATION_POLL_PENDING 0x0008u
// Owner's object flags: no status (configuration) polls.
#define OF_DISABLE_STATUS_POLL 0x00000001u
#define OF_DISABLE_CONFIGURATION_POLL 0x00000002u

class PollState
{
 public:
   // name: fixed text, not copied; persistent: the completion time is kept
   // in the database.
   PollState(const wchar_t *name, bool persistent) : m_name(name), m_persistent(persistent) {}
   PollState(const PollState &) = delete;
   PollState &operator=(const PollState &) = delete;

   const wchar_t *getName() const { return m_name; }
   bool isPersistent() const { return m_persistent; }
   bool isPending() const { return m_pending.load() > 0; }
   // Pending, and not running on the calling thread: what a deletion waits
   // for, since the running poll may be the one that deletes its object
   // (a hook script) and would otherwise wait for itself.
   bool isPendingElsewhere() const { return isPending() && (m_runningThread.load() != std::this_thread::get_id()); }
   // Set by the poll frame for the length of a running poll.
   void markRunningHere() { m_runningThread.store(std::this_thread::get_id()); }
   void clearRunning() { m_runningThread.store(std::thread::id()); }
   // Seconds since 1970 of the last completed poll; 0 for never.
   time_t getLastCompleted() const { return static_cast<time_t>(m_lastCompleted.load(std::memory_order_acquire)); }
   // A stored completion time, for the owner's load.
   void setLastCompleted(int64_t lastCompleted) { m_lastCompleted.store(lastCompleted, std::memory_order_release); }
   // The interval rule at now: more than interval seconds passed since the
   // last completion.
   bool isDueAt(time_t now, uint32_t interval) const { return now - getLastCompleted() > static_cast<time_t>(interval); }
   // As isDueAt, but a poll that never ran waits firstRunDelay seconds from
   // the first time it was asked (FirstRunDelay), so that objects made
   // together do not run it, nor any run after it, in the same second.
   bool isSpreadDueAt(time_t now, uint32_t interval, uint32_t firstRunDelay);
   // When the first run falls due; 0 before the first due check or once a run completed.
   time_t getFirstDue() const { return (getLastCompleted() == 0) ? static_cast<time_t>(m_firstDue.load()) : 0; }
   // "Average", "Last", "Min" or "Max" of the poll durations (letter case
   // ignored); false for another name.
   bool getTimerStatistic(const wchar_t *statistic, int64_t *value) const;
   // Minimum and maximum restart from the last duration.
   void resetTimer();
   // Raises the pending counter from 0 to 1; false, with the counter as it
   // was, while a poll is already queued or running.
   bool takePending();
   // A forced poll counts as pending whatever runs already.
   void markPending() { m_pending++; }
   void clearPending() { m_pending.store(0); }
   // The poll ended now after elapsedMs: its completion time and duration
   // are recorded and one pending poll less is counted.
   void complete(int64_t elapsedMs);
   // {"name", "pending", "lastCompleted", "timer": {"last", "average", "min", "max"}},
   // the timer only once a poll completed.
   json_t *toJson() const;
   // From base on: name, pending, last completion, last duration.
   void fillMessage(OVCPMessage *msg, uint32_t base) const;

 private:
   const wchar_t *m_name;
   bool m_persistent;
   std::atomic<int32_t> m_pending{0};
   std::atomic<std::thread::id> m_runningThread{};
   std::atomic<int64_t> m_lastCompleted{0};
   std::atomic<int64_t> m_firstDue{0};
   int64_t m_last = 0;
   int64_t m_min = 0;
   int64_t m_max = 0;
   int64_t m_average = 0; // times 2048
   bool m_firstSample = true;
   mutable Mutex m_lock;
};

// An object's stable place in an interval of that many seconds, taken from
// its identifier: consecutive identifiers land far apart.
uint32_t FirstRunDelay(uint32_t objectId, uint32_t interval);

// The assets' automatic linkage of one object, which the asset layer above
// registers at start-up; until then a poll links nothing.
typedef void (*AssetLinkageHook)(NetObj *object, bool macMatchAllowed);
void SetAssetLinkageHook(AssetLinkageHook hook);

class Pollable
{
 public:
   static constexpr int STATE_COUNT = 9;

   // pollTypes: the POLL_TYPE_* bits of the polls the object takes part in.
   // The owner's poll part becomes this one.
   Pollable(NetObj *owner, uint32_t pollTypes);
   virtual ~Pollable() = default;
   Pollable(const Pollable &) = delete;
   Pollable &operator=(const Pollable &) = delete;

   // The polls; a class that takes a poll overrides it (all do nothing here).
   virtual void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void configurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void topologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void routingTablePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void discoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void icmpPoll(PollerInfo *poller) {}
   virtual void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void mapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   // The first step of a forced poll: one more poll of the type counts as
   // pending until its completion. The ICMP poll is never forced.
   void markStatusPollPending() { m_statusPoll.markPending(); }
   void markConfigurationPollPending() { m_configurationPoll.markPending(); }
   void markInstanceDiscoveryPollPending() { m_instanceDiscoveryPoll.markPending(); }
   void markTopologyPollPending() { m_topologyPoll.markPending(); }
   void markRoutingTablePollPending() { m_routingTablePoll.markPending(); }
   void markDiscoveryPollPending() { m_discoveryPoll.markPending(); }
   void markAutobindPollPending() { m_autobindPoll.markPending(); }
   void markMapUpdatePollPending() { m_mapUpdatePoll.markPending(); }
   // Due checks: true, with the poll taken pending, when a scheduled poll of
   // the type is to be queued now. Status, configuration, autobind and map
   // update follow the interval rule here; the others are never due unless
   // the class says when.
   virtual bool lockForStatusPoll();
   virtual bool lockForConfigurationPoll();
   virtual bool lockForInstanceDiscoveryPoll() { return false; }
   virtual bool lockForTopologyPoll() { return false; }
   virtual bool lockForRoutingTablePoll() { return false; }
   virtual bool lockForDiscoveryPoll() { return false; }
   virtual bool lockForIcmpPoll() { return false; }
   virtual bool lockForAutobindPoll();
   virtual bool lockForMapUpdatePoll();

   // Scheduled polls, admitted by their due check, run on a poller worker;
   // forced polls run now on the calling thread, due or not. Both delete the
   // poller when the poll returns. A class may let a scheduled status poll
   // wait for something off the worker first, and a scheduled ICMP poll
   // end off the worker (deleting the poller then).
   virtual void doStatusPoll(PollerInfo *poller);
   void doStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doConfigurationPoll(PollerInfo *poller);
   void doInstanceDiscoveryPoll(PollerInfo *poller);
   void doTopologyPoll(PollerInfo *poller);
   void doRoutingTablePoll(PollerInfo *poller);
   void doDiscoveryPoll(PollerInfo *poller);
   virtual void doIcmpPoll(PollerInfo *poller);
   void doAutobindPoll(PollerInfo *poller);
   void doMapUpdatePoll(PollerInfo *poller);
   void doForcedStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedConfigurationPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedInstanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedTopologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedRoutingTablePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedAutobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   void doForcedMapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);

   // The next status (configuration) poll becomes due at the next scan.
   void forceStatusPoll();
   void forceConfigurationPoll();
   // Something other than time made a poll due (a class's own marker): the
   // next scan looks at this object.
   void wakeForNextScan()
   {
      m_wakeCount++;
      m_quietUntil.store(0);
   }
   // The scan skips the due checks while no interval can have passed and
   // nothing forces a poll. The poll manager takes the wake count before a
   // full check and renews the time after it; a wake in between keeps the
   // object awake.
   bool isQuietAt(int64_t now) const { return now < m_quietUntil.load(std::memory_order_relaxed); }
   uint32_t getWakeCount() const { return m_wakeCount.load(); }
   void renewQuietTime(uint32_t wakeCountBeforeCheck);
   // A "SysConfig:" attribute changed: the intervals are looked up again.
   void dropIntervalOverrides();

   void pollerLock() { m_pollerMutex.lock(); }
   void pollerUnlock() { m_pollerMutex.unlock(); }
   // False, without waiting, while another thread runs a poll of the object.
   bool tryPollerLock() { return m_pollerMutex.tryLock(); }

   NetObj *getOwner() const { return m_owner; }
   uint32_t getPollTypes() const { return m_pollTypes; }
   // States in their storage order: status, configuration, instance
   // discovery, discovery, topology, routing table, ICMP, autobind, map update.
   const PollState &getPollState(int index) const { return *m_states[index]; }
   PollState &getPollState(int index) { return *m_states[index]; }
   // Adds "pollStates", an array of the supported states, to the document.
   void pollStateToJson(json_t *json) const;
   // The number of supported states in VID_NUM_POLL_STATES, then each
   // state's fields from VID_POLL_STATE_LIST_BASE, ten identifiers apart.
   void pollStateToMessage(OVCPMessage *msg) const;
   void resetPollTimers();
   // Nothing pending any more, once no poll can run (the poll manager's end).
   void resetAllPendingPolls();
   // "PollTime.<type>.<statistic>" for the poll types of the object, the
   // value as a decimal number; NOT_SUPPORTED for any other name.
   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) const;
   // The owner's linked asset, when it exists, fills its properties from
   // the owner (for the configuration polls).
   void autoFillAssetProperties();
   // The end of a configuration poll for assets: the owner is linked to the
   // asset that matches it (by the linkage the asset layer registered),
   // then its linked asset is filled.
   void updateAssets();
   // The stored configuration and instance discovery completion times; a
   // missing row is no failure.
   bool loadFromDatabase(db_handle_t *hdb, uint32_t id);
   bool saveToDatabase(db_handle_t *hdb);

 protected:
   PollState &statusPollState() { return m_statusPoll; }
   PollState &configurationPollState() { return m_configurationPoll; }
   PollState &instanceDiscoveryPollState() { return m_instanceDiscoveryPoll; }
   PollState &discoveryPollState() { return m_discoveryPoll; }
   PollState &topologyPollState() { return m_topologyPoll; }
   PollState &routingTablePollState() { return m_routingTablePoll; }
   PollState &icmpPollState() { return m_icmpPoll; }
   PollState &autobindPollState() { return m_autobindPoll; }
   PollState &mapUpdatePollState() { return m_mapUpdatePoll; }
   // The interval in seconds of the poll type whose state is at index: the
   // object's "SysConfig:" attribute, else the server-wide setting. Reads
   // custom attributes: never call it with the owner's mutex held.
   uint32_t getPollInterval(int index);
   // The interval rule of a due check, under the owner's mutex: never for a
   // deleted object; the forcing runtime flag takes the poll whatever the
   // rest says; otherwise an unmanaged object, one whose disabling object
   // flag or any of blockingRuntimeFlags is set is not due, and the rest are
   // once more than interval seconds passed since the last completion.
   bool takeIfDue(PollState &state, uint32_t interval, uint32_t forcingRuntimeFlag, uint32_t disablingFlag, uint32_t blockingRuntimeFlags);

 private:
   typedef void (Pollable::*PollOperation)(PollerInfo *, ClientSession *, uint32_t);
   void runPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId, PollOperation poll);
   void runForcedPoll(PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId, PollOperation poll);

   NetObj *m_owner;
   uint32_t m_pollTypes;
   std::atomic<int64_t> m_quietUntil{0};
   std::atomic<uint32_t> m_wakeCount{0};
   Mutex m_pollerMutex;
   PollState m_statusPoll{L"status", false};
   PollState m_configurationPoll{L"configuration", true};
   PollState m_instanceDiscoveryPoll{L"instance", true};
   PollState m_discoveryPoll{L"discovery", false};
   PollState m_topologyPoll{L"topology", true};
   PollState m_routingTablePoll{L"routing", false};
   PollState m_icmpPoll{L"icmp", false};
   PollState m_autobindPoll{L"autobind", true};
   PollState m_mapUpdatePoll{L"map", false};
   PollState *m_states[STATE_COUNT] = {&m_statusPoll,    &m_configurationPoll, &m_instanceDiscoveryPoll,
                                       &m_discoveryPoll, &m_topologyPoll,      &m_routingTablePoll,
                                       &m_icmpPoll,      &m_autobindPoll,      &m_mapUpdatePoll};
   // Per state: the attribute's interval, or NO_OVERRIDE / NOT_LOOKED_UP.
   std::atomic<int64_t> m_intervalOverrides[STATE_COUNT];
};

// The frame of one object's poll (the object and its poll part). Begin
// answers false, with the state completed, when the object is being deleted
// or the server shuts down; otherwise the poller mutex is held, the start
// time taken and the session (may be null) receives the poll's messages
// until End completes the state with the poll's duration and releases the
// mutex.
bool BeginObjectPoll(NetObj &object, Pollable &pollable, PollState &state, PollerInfo *poller, ClientSession *session, uint32_t requestId,
                     int64_t *startTime);
void EndObjectPoll(NetObj &object, Pollable &pollable, PollState &state, int64_t startTime);

// Registers a poller and queues the object's forced poll of the type (one
// POLL_TYPE_* bit, ICMP excepted) on the poller pool, returning at once; the
// queued job keeps the object alive. False, with nothing queued, for an
// object that is not polled or does not take that poll.
bool QueueForcedPoll(const std::shared_ptr<NetObj> &object, uint32_t pollType);

// True when a server-wide poll interval changed since the last call: the
// scan then runs every object's due checks.
bool ServerPollIntervalsChanged();
