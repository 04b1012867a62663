// The polling part of a polled object: one state per kind of poll, with the
// number of polls queued or running, when the last one completed and how
// long polls took. The object's `Pollable*` points here; clients read the
// states in the object's message and JSON form.
//
// Until the poll manager exists no poll is scheduled: only forced polls run.
// Every poll does nothing and no poll is due unless its class gives it a
// body and a due check: so far the instance discovery poll (a data
// collection target's), the status poll of a zone (its proxies' health
// check), the status and configuration polls of a sensor, the polls of a
// cluster, of a wireless domain and of a cloud domain, the configuration
// poll of an access point and the status poll of a cloud resource.
//
// Poll durations are averaged in fixed point with 11 fraction bits, each
// new sample weighing 3/2048.
//
// Thread-safety: each state guards its completion time and timer with its
// own mutex; the pending counter is atomic. The poller mutex keeps polls of
// one object from overlapping where they must not.
#pragma once

#include "ovcore-datacoll-error.h"
#include "ovcore-gauge.h"

#include <ovmutex.h>

#include <atomic>
#include <ctime>

class ClientSession;
class NetObj;
class OVCPMessage;
class PollerInfo;
typedef struct json_t json_t;

// Poll-type mask bits of the polls an object takes part in.
#define POLL_TYPE_STATUS              0x01
#define POLL_TYPE_CONFIGURATION       0x02
#define POLL_TYPE_INSTANCE_DISCOVERY  0x04
#define POLL_TYPE_TOPOLOGY            0x08
#define POLL_TYPE_ROUTING_TABLE       0x10
#define POLL_TYPE_DISCOVERY           0x20
#define POLL_TYPE_ICMP                0x40
#define POLL_TYPE_AUTOBIND            0x80

class PollState
{
 public:
   // persistent: the completion time is kept in the database.
   PollState(const wchar_t *name, bool persistent);
   PollState(const PollState &) = delete;
   PollState &operator=(const PollState &) = delete;

   const wchar_t *getName() const { return m_timer.getName(); }
   bool isPersistent() const { return m_persistent; }
   bool isPending() const { return m_pending.load() > 0; }
   time_t getLastCompleted() const;
   // As the stored poll times bring it back.
   void setLastCompleted(time_t completed);
   // "Average", "Last", "Min" or "Max" of the poll durations (letter case
   // ignored); false for another name.
   bool getTimerStatistic(const wchar_t *statistic, int64_t *value) const;
   void resetTimer();
   // Raises the pending counter from 0 to 1; false, with the counter as it
   // was, while a poll is already queued or running.
   bool takePending();
   // A forced poll counts as pending whatever runs already.
   void markPending() { m_pending++; }
   // The poll ended now after elapsedMs: its completion time and duration
   // are recorded and one pending poll less is counted.
   void complete(int64_t elapsedMs);
   // {"name", "pending", "lastCompleted", "timer": {"last", "average", "min", "max"}}
   json_t *toJson() const;
   // The state's fields from base on: name, pending, last completion, then
   // last, average, minimum and maximum duration in milliseconds.
   void fillMessage(OVCPMessage *msg, uint32_t base) const;

 private:
   bool m_persistent;
   std::atomic<int> m_pending{0};
   time_t m_lastCompleted = 0;
   ManualGauge64 m_timer;
   mutable Mutex m_lock;
};

class Pollable
{
 public:
   static constexpr int STATE_COUNT = 9;

   // pollTypes: the POLL_TYPE_* bits of the polls the object takes part in.
   explicit Pollable(uint32_t pollTypes);
   virtual ~Pollable() = default;
   Pollable(const Pollable &) = delete;
   Pollable &operator=(const Pollable &) = delete;

   // The poll and its due check; a class that takes the poll overrides both.
   virtual void instanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual bool lockForInstanceDiscoveryPoll() { return false; }
   // The scheduled poll, which its due check admitted, and the poll a client
   // forces now; both run on the calling thread and delete the poller.
   void doInstanceDiscoveryPoll(PollerInfo *poller);
   void doForcedInstanceDiscoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   // The status poll, which classes give a body as their status polls are
   // built; the forced one runs it now on the calling thread and deletes the
   // poller.
   virtual void statusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   // Whether a scheduled status poll is due; a class that takes it marks
   // the poll pending here.
   virtual bool lockForStatusPoll() { return false; }
   void doForcedStatusPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId);
   virtual void topologyPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void routingTablePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void discoveryPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void icmpPoll(PollerInfo *poller) {}
   virtual void autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual void mapUpdatePoll(PollerInfo *poller, ClientSession *session, uint32_t requestId) {}
   virtual bool lockForTopologyPoll() { return false; }
   virtual bool lockForRoutingTablePoll() { return false; }
   virtual bool lockForDiscoveryPoll() { return false; }
   virtual bool lockForIcmpPoll() { return false; }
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
   void pollerLock() { m_pollerMutex.lock(); }
   void pollerUnlock() { m_pollerMutex.unlock(); }

   uint32_t getPollTypes() const { return m_pollTypes; }
   const PollState &getPollState(int index) const { return *m_states[index]; }
   PollState &getPollState(int index) { return *m_states[index]; }
   // Adds "pollStates", an array of every state, to the document.
   void pollStateToJson(json_t *json) const;
   // The number of states in VID_NUM_POLL_STATES, then each state's fields
   // from VID_POLL_STATE_LIST_BASE, ten identifiers apart.
   void pollStateToMessage(OVCPMessage *msg) const;
   void resetPollTimers();
   // "PollTime.<type>.<statistic>" for the poll types of the object, the
   // value as a decimal number; NOT_SUPPORTED for any other name.
   DataCollectionError getInternalMetric(const wchar_t *name, wchar_t *buffer, size_t size) const;

 protected:
   PollState &instanceDiscoveryPollState() { return m_instanceDiscoveryPoll; }
   PollState &statusPollState() { return m_statusPoll; }
   PollState &configurationPollState() { return m_configurationPoll; }
   PollState &autobindPollState() { return m_autobindPoll; }
   PollState &discoveryPollState() { return m_discoveryPoll; }
   PollState &topologyPollState() { return m_topologyPoll; }
   PollState &routingTablePollState() { return m_routingTablePoll; }
   PollState &icmpPollState() { return m_icmpPoll; }

 private:
   uint32_t m_pollTypes;
   Mutex m_pollerMutex;
   PollState m_statusPoll{L"status", false};
   PollState m_configurationPoll{L"configuration", true};
   PollState m_instanceDiscoveryPoll{L"instanceDiscovery", true};
   PollState m_discoveryPoll{L"discovery", false};
   PollState m_topologyPoll{L"topology", true};
   PollState m_routingTablePoll{L"routingTable", false};
   PollState m_icmpPoll{L"icmp", false};
   PollState m_autobindPoll{L"autobind", true};
   PollState m_mapUpdatePoll{L"mapUpdate", false};
   PollState *m_states[STATE_COUNT] = {&m_statusPoll,    &m_configurationPoll, &m_instanceDiscoveryPoll,
                                       &m_discoveryPoll, &m_topologyPoll,      &m_routingTablePoll,
                                       &m_icmpPoll,      &m_autobindPoll,      &m_mapUpdatePoll};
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
