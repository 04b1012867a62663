// The event processing policy: named chains of rules that every processed
// event runs through, entering the main chain (ID 0) and, from the rules
// that call them, other chains as nested steps. Loaded once at start-up;
// an event that arrives while there is no main chain passes without a rule.
//
// Thread-safety: any number of event threads process events at once, each
// under the policy's read lock for its whole event. Edits take the write
// lock, which waits for the events in progress and, once waiting, holds
// back new ones. The lock is not re-entrant: code that runs under it
// (rules, their scripts, forEachRule callbacks) uses only the chain map and
// the helpers marked "no lock", never the operations that take it.
#pragma once

#include "ovcore-access-list.h"
#include "ovcore-events-rule.h"

#include <ovhash.h>
#include <ovmutex.h>
#include <ovstring.h>
#include <ovtypes.h>

#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Event;
class EventProcessingPolicy;

// The policy's reader/writer lock. Writers go first: a reader waits while a
// writer holds the lock or any writer waits. Not re-entrant; a debug build
// asserts that the calling thread does not hold it already.
class EventPolicyLock
{
 public:
   EventPolicyLock();
   ~EventPolicyLock();
   EventPolicyLock(const EventPolicyLock &) = delete;
   EventPolicyLock &operator=(const EventPolicyLock &) = delete;

   void readLock();
   void writeLock();
   void unlock();

 private:
   pthread_mutex_t m_mutex;
   pthread_cond_t m_readersCanGo;
   pthread_cond_t m_writerCanGo;
   // Readers holding it, -1 while a writer does, 0 when free.
   int m_holders = 0;
   int m_waitingReaders = 0;
   int m_waitingWriters = 0;
   pthread_t m_writer{};
};

class EventPolicyChain
{
 public:
   // Columns chain ID, GUID, name, description.
   EventPolicyChain(db_result_t *result, int row);
   // A new random GUID.
   EventPolicyChain(uint32_t id, const wchar_t *name, const wchar_t *description);
   EventPolicyChain(uint32_t id, const uuid &guid, const wchar_t *name, const wchar_t *description);

   uint32_t getId() const { return m_id; }
   const uuid &getGuid() const { return m_guid; }
   // Empty when the chain has no name.
   const wchar_t *getName() const { return m_name.cstr(); }
   const wchar_t *getDescription() const { return m_description.cstr(); }
   uint32_t getVersion() const { return m_version; }
   SharedObjectArray<EPRule> &getRules() { return m_rules; }
   const SharedObjectArray<EPRule> &getRules() const { return m_rules; }
   // Gives the rule its position as ID and the chain's identity, then appends it.
   void appendRule(const std::shared_ptr<EPRule> &rule);

   void addAccessElement(uint32_t userId, uint64_t rights);
   bool removeAccessElement(uint32_t userId);
   void replaceACL(const StructArray<AccessListElement> &acl);
   // The user's own entry wins; else the rights of every group holding
   // the user are joined.
   uint32_t getUserRights(uint32_t userId) const;
   bool isRuleCallingChain(uint32_t chainId) const;

 private:
   uint32_t m_id;
   uuid m_guid;
   SharedString m_name;
   SharedString m_description;
   uint32_t m_version;
   SharedObjectArray<EPRule> m_rules;
   StructArray<AccessListElement> m_accessList;
};

// What one event carries through the chains: the current chain's name, the
// stack of active chains (outermost first) and what every rule of the event
// would otherwise work out again: the source object, its ancestors (sorted)
// and the local time of processing.
class EventProcessingContext
{
 public:
   EventProcessingContext(EventProcessingPolicy *policy, const wchar_t *chainName);

   EventProcessingPolicy *policy;
   const wchar_t *chainName;
   std::vector<uint32_t> chainStack;

   // Found on the first rule that reaches the source filter.
   const std::shared_ptr<NetObj> &source(const Event &event);
   const std::vector<uint32_t> &ancestors(const Event &event);
   const struct tm &localTime();

 private:
   bool m_sourceFound = false;
   bool m_ancestorsFound = false;
   bool m_timeFound = false;
   std::shared_ptr<NetObj> m_source;
   std::vector<uint32_t> m_ancestors;
   struct tm m_localTime;
};

class EventProcessingPolicy
{
 public:
   EventProcessingPolicy() = default;
   EventProcessingPolicy(const EventProcessingPolicy &) = delete;
   EventProcessingPolicy &operator=(const EventProcessingPolicy &) = delete;

   // Fills the empty policy; takes no lock (start-up, before any event).
   bool loadFromDB();
   void processEvent(Event *event);
   // Runs a chain's rules under the read lock the caller holds; true when a
   // rule stopped processing.
   bool processRuleList(const SharedObjectArray<EPRule> &rules, Event *event, EventProcessingContext *context);
   bool enterChain(const EventPolicyChain &chain, Event *event, EventProcessingContext *context);

   // These take the read lock.
   bool chainExists(uint32_t chainId);
   // 0xFFFFFFFF when no chain has the GUID.
   uint32_t findChainIdByGuid(const uuid &guid);
   String getChainName(uint32_t chainId);

   // No lock: the caller holds it in either mode.
   EventPolicyChain *findChain(uint32_t chainId) const { return m_chains.get(chainId); }
   EventPolicyChain *findChainByGuid(const uuid &guid) const;
   void forEachRule(const std::function<EnumerationCallbackResult(const std::shared_ptr<EPRule> &, EventPolicyChain *)> &callback) const;
   uint32_t countChainCallers(uint32_t chainId) const;
   // Replaces or adds the chain.
   void putChain(const std::shared_ptr<EventPolicyChain> &chain) { m_chains.set(chain->getId(), chain); }

   void readLock() { m_lock.readLock(); }
   void writeLock() { m_lock.writeLock(); }
   void unlock() { m_lock.unlock(); }

   // Copies of the events processed from now on are kept until taken, so
   // that a test can follow an event's road through the processor.
   void startRecording();
   // The recorded copies in processing order; recording goes on.
   std::vector<std::unique_ptr<Event>> takeRecordedEvents();

 private:
   SharedHashMap<uint32_t, EventPolicyChain> m_chains;
   EventPolicyLock m_lock;
   Mutex m_recordLock;
   std::atomic<bool> m_recording{false};
   std::vector<std::unique_ptr<Event>> m_recorded;

   bool loadChains(db_handle_t *hdb);
   bool loadAccessLists(db_handle_t *hdb);
   bool loadRules(db_handle_t *hdb);
   void record(const Event &event);
};

// Null before InitEventSubsystem and after ShutdownEventSubsystem.
EventProcessingPolicy *GetEventProcessingPolicy();

// Checks the rules of the policy and reports the ones that refer to what no longer exists.
void ValidateEventProcessingPolicy();
