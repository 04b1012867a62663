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
// Changes that write the database (rule saves, chain changes, imports of
// rules) run one at a time under a save mutex taken before the lock, write
// their rows first and change memory only once the rows are committed.
#pragma once

#include "ovcore-objects-access-list.h"
#include "ovcore-events-client-reply.h"
#include "ovcore-events-rule.h"
#include "ovcore-kernel-striped-count.h"
#include "ovcore-security-system-rights.h"

#include <ovcp-notify-codes.h>
#include <ovhash.h>
#include <ovmutex.h>
#include <ovstring.h>
#include <ovtypes.h>

#include <jansson.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Event;
class EventProcessingPolicy;
class EventReference;
class OVCPMessage;
class ServerConsole;
class StringSet;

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
   // Every event enters as a reader on every processing thread: the count
   // is striped, and what the readers only read has a cache line of its own.
   StripedCount m_readers;
   // Writers waiting or inside.
   alignas(64) std::atomic<int32_t> m_writersWanting{0};
   std::atomic<bool> m_writerInside{false};

   bool tryEnterAsReader();
   void leaveAsReader();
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
   uint32_t raiseVersion() { return ++m_version; }
   const SharedObjectArray<EPRule> &getRules() const { return m_rules; }
   // One a rule, in the rules' order.
   const std::vector<EPRuleScreen> &getScreens() const { return m_screens; }
   // Appends a rule as stored, with its own ID and chain identity.
   void addStoredRule(const std::shared_ptr<EPRule> &rule);
   // Gives the rule its position as ID and the chain's identity, then appends it.
   void appendRule(const std::shared_ptr<EPRule> &rule);
   // Replaces the rules with the list, each given its position and the
   // chain's identity, and raises the version.
   uint32_t replaceRules(const SharedObjectArray<EPRule> &rules);
   // Puts the rule at the position, renumbering the rules after it.
   void insertRule(int position, const std::shared_ptr<EPRule> &rule);
   void setRule(int position, const std::shared_ptr<EPRule> &rule);
   void setHeader(const wchar_t *name, const wchar_t *description);

   void addAccessElement(uint32_t userId, uint64_t rights);
   bool removeAccessElement(uint32_t userId);
   void replaceACL(const StructArray<AccessListElement> &acl);
   // The user's own entry wins; else the rights of every group holding
   // the user are joined.
   uint32_t getUserRights(uint32_t userId) const;
   bool isRuleCallingChain(uint32_t chainId) const;
   const StructArray<AccessListElement> &getAccessList() const { return m_accessList; }

   json_t *toJson(bool withRules, uint32_t callerCount) const;

 private:
   uint32_t m_id;
   uuid m_guid;
   SharedString m_name;
   SharedString m_description;
   uint32_t m_version;
   SharedObjectArray<EPRule> m_rules;
   std::vector<EPRuleScreen> m_screens;
   StructArray<AccessListElement> m_accessList;

   void rescreen();
};

// What one event carries through the chains: the current chain's name, the
// stack of active chains (outermost first), the source object (null when it
// is gone) and what every rule of the event would otherwise work out again:
// the source's ancestors (sorted) and the local time of processing.
class EventProcessingContext
{
 public:
   EventProcessingContext(EventProcessingPolicy *policy, const wchar_t *chainName, const std::shared_ptr<NetObj> &source);

   EventProcessingPolicy *policy;
   const wchar_t *chainName;
   std::vector<uint32_t> chainStack;

   const std::shared_ptr<NetObj> &source() const { return m_source; }
   const std::vector<uint32_t> &ancestors();
   const struct tm &localTime();

 private:
   bool m_ancestorsFound = false;
   bool m_timeFound = false;
   std::shared_ptr<NetObj> m_source;
   std::vector<uint32_t> m_ancestors;
   struct tm m_localTime;
};

// A rule the client deleted from a chain, at the version it last loaded.
struct DeletedRuleInfo
{
   uuid ruleGuid;
   uint32_t version;
};

// A chain whose rules a chain deletion changed, at its new version.
struct EPPChainVersion
{
   uint32_t chainId;
   uint32_t version;
};

#define EPP_CONFLICT_MODIFY 1
#define EPP_CONFLICT_DELETE 2

// One rule the merge-save could not reconcile; either copy may be absent.
class EPPConflict
{
 public:
   EPPConflict(int32_t type, const uuid &ruleGuid, const std::shared_ptr<EPRule> &clientRule, const std::shared_ptr<EPRule> &serverRule)
       : type(type), ruleGuid(ruleGuid), clientRule(clientRule), serverRule(serverRule)
   {
   }

   // Seven fields from baseId on.
   void fillMessage(OVCPMessage *msg, uint32_t baseId) const;

   int32_t type;
   uuid ruleGuid;
   std::shared_ptr<EPRule> clientRule;
   std::shared_ptr<EPRule> serverRule;
};

// Chain rights of an access list entry.
#define EPP_CHAIN_READ 0x1
#define EPP_CHAIN_EDIT 0x2
#define EPP_CHAIN_FULL_ACCESS 0x3

class EventProcessingPolicy
{
 public:
   EventProcessingPolicy() = default;
   EventProcessingPolicy(const EventProcessingPolicy &) = delete;
   EventProcessingPolicy &operator=(const EventProcessingPolicy &) = delete;

   // Fills the empty policy; takes no lock (start-up, before any event).
   bool loadFromDB();
   void processEvent(Event *event);
   // The same with the event's source object (null when it is gone) that
   // the caller has already found, so the rules need not look it up again.
   void processEvent(Event *event, const std::shared_ptr<NetObj> &source);
   // Runs a chain's rules under the read lock the caller holds; true when a
   // rule stopped processing.
   bool processRuleList(const EventPolicyChain &chain, Event *event, EventProcessingContext *context);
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
   // The first rule with the GUID in chain map order; null when none has it.
   std::shared_ptr<EPRule> findRuleByGuid(const uuid &ruleGuid) const;
   // Replaces or adds the chain.
   void putChain(const std::shared_ptr<EventPolicyChain> &chain) { m_chains.set(chain->getId(), chain); }

   // Saving a client's rule list. Every operation that writes a chain's
   // rules writes the database first and only then changes memory, one
   // at a time, so a failed write leaves rules and versions as they were
   // and no older list overtakes a newer one. Result: RCC_SUCCESS,
   // RCC_INVALID_ARGUMENT (unknown chain), RCC_EPP_CONFLICT (nothing
   // changed; *version is the current version) or RCC_DB_FAILURE.
   uint32_t saveWithMerge(uint32_t chainId, uint32_t baseVersion, const SharedObjectArray<EPRule> &clientRules, int deletedCount,
                          const DeletedRuleInfo *deletedRules, const uuid &userGuid, const wchar_t *userName,
                          ObjectArray<EPPConflict> *conflicts, uint32_t *version);
   // Stores the rules as they are, versions and modification fields
   // included; the version check compares expectedVersion with the chain's.
   uint32_t replaceAllRules(uint32_t chainId, const SharedObjectArray<EPRule> &rules, bool checkVersion, uint32_t expectedVersion,
                            const uuid &userGuid, const wchar_t *userName, uint32_t *version);
   bool saveChainToDB(uint32_t chainId, const uuid &userGuid, const wchar_t *userName);
   // Rewrites every chain, access list and rule in one transaction.
   bool saveToDB(const uuid &userGuid, const wchar_t *userName);
   void fillRuleVersions(OVCPMessage *msg, uint32_t chainId);

   // Chains and who may use them. The main chain gives no rights of its
   // own: only the system right reaches it.
   uint32_t getUserRightsOnChain(uint32_t chainId, uint32_t userId);
   uint32_t checkChainEditAccess(uint32_t chainId, uint32_t userId);
   // Every chain the rules call must exist and be readable by the user.
   uint32_t checkChainCallAccess(const SharedObjectArray<EPRule> &rules, uint32_t userId);
   bool hasAnyChainAccess(uint32_t userId);
   uint32_t fillChainRegistry(OVCPMessage *msg, uint32_t userId, bool fullAccess);
   uint32_t fillChainLoadResponse(OVCPMessage *msg, uint32_t chainId, uint32_t userId, bool fullAccess);
   void sendChainRules(const ClientReply &reply, uint32_t requestId, uint32_t chainId);
   uint32_t createChain(const wchar_t *name, const wchar_t *description, const StructArray<AccessListElement> &acl, uint32_t *chainId,
                        uuid *chainGuid);
   // A null access list leaves the chain's list as it is.
   uint32_t modifyChain(uint32_t chainId, const wchar_t *name, const wchar_t *description, const StructArray<AccessListElement> *acl);
   uint32_t deleteChain(uint32_t chainId, StructArray<EPPChainVersion> *changedChains);
   // RCC_DB_FAILURE leaves every access list as it was.
   uint32_t dropUserAccess(uint32_t userId);
   // False for an unknown chain.
   bool enumerateChainCallers(uint32_t chainId, const std::function<void(const EPRule &, uint32_t)> &callback);
   uint32_t fillChainCallers(OVCPMessage *msg, uint32_t chainId);
   // Null for an unknown chain.
   json_t *getChainCallersAsJson(uint32_t chainId);

   // Export and import; the caller owns what is returned.
   json_t *exportRule(const uuid &ruleGuid);
   json_t *exportRuleOrdering();
   json_t *exportChains(const json_t *rules);
   uint32_t importChain(const uuid &guid, const wchar_t *name, const wchar_t *description, bool overwrite);
   // Takes the rule; ordering (may be null) lists the rule GUIDs in their
   // exported order.
   bool importRule(EPRule *rule, bool overwrite, const StringList *ordering);

   // JSON views; the caller owns the result.
   json_t *toJson();
   json_t *toJson(uint32_t userId);
   json_t *getChainsAsJson(uint32_t userId);
   json_t *chainsToJson(bool withRules, uint32_t userId);
   json_t *chainToJsonForUser(const EventPolicyChain &chain, bool withRules, uint32_t userId, bool fullAccess) const;
   json_t *getChainAsJson(uint32_t chainId, uint32_t userId, uint32_t *rcc);
   json_t *getRuleDetails(const uuid &ruleGuid);
   json_t *getRuleAsJson(const uuid &ruleGuid, uint32_t userId, uint32_t *rcc);

   // What the rules refer to, over every chain.
   bool isActionInUse(uint32_t actionId);
   bool isCategoryInUse(uint32_t categoryId);
   void getEventReferences(uint32_t eventCode, ObjectArray<EventReference> *references);
   void getScriptDependencies(int count, const uuid *ruleGuids, StringSet *scripts);
   void validateConfig();
   void showRules(ServerConsole *console);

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
   // Held by every change of a chain's rules from before it reads the
   // chain until memory is updated, around the database write.
   Mutex m_saveMutex;
   Mutex m_recordLock;
   std::atomic<bool> m_recording{false};
   std::vector<std::unique_ptr<Event>> m_recorded;

   bool loadChains(db_handle_t *hdb);
   bool loadAccessLists(db_handle_t *hdb);
   bool loadRules(db_handle_t *hdb);
   void record(const Event &event);
   uint32_t nextChainId() const;
   // Writes the list as the chain's rows, then swaps it in (markModified:
   // as a merge-save) and tells the clients. m_saveMutex is held.
   uint32_t commitRules(uint32_t chainId, const SharedObjectArray<EPRule> &rules, bool markModified, const uuid &userGuid,
                        const wchar_t *userName, uint32_t *version);
   bool mergeRules(const EventPolicyChain &chain, const SharedObjectArray<EPRule> &clientRules, int deletedCount,
                   const DeletedRuleInfo *deletedRules, SharedObjectArray<EPRule> *merged, ObjectArray<EPPConflict> *conflicts) const;
   uint32_t rightsOnChainLocked(const EventPolicyChain &chain, uint32_t userId, uint64_t systemRights) const;
};

// Null before InitEventSubsystem and after ShutdownEventSubsystem.
EventProcessingPolicy *GetEventProcessingPolicy();

// Checks the rules of the policy and reports the ones that refer to what no longer exists.
void ValidateEventProcessingPolicy();

// Replaces the chain's rules with the request's "rules", checked against
// the request's "version" when it has one. *response is set for
// RCC_SUCCESS ({"chainId", "version", "ruleCount", "warnings"}) and
// RCC_EPP_CONFLICT ({"currentVersion"}); the caller owns it.
uint32_t UpdateEventProcessingPolicyFromJson(const json_t *request, uint32_t chainId, uint32_t userId, json_t **response);
