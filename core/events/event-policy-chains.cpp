// Creating, changing and deleting chains, taking a deleted user off their
// access lists, and the rules that call a chain. The database is written
// first; memory changes only after the commit.
#include "event-policy-db.h"
#include "ovcore-events-policy.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <vector>

#define DEBUG_TAG L"event.policy"

static bool IsEmptyText(const wchar_t *text)
{
   return (text == nullptr) || (text[0] == 0);
}

// The caller holds the lock. Gaps are not filled: chains 0, 1 and 4 give 5. Once chain 4 is
// deleted the next ID is 2, so an ID can come back; the GUID tells such chains apart. An empty map
// gives 1, which keeps 0 from being handed out.
uint32_t EventProcessingPolicy::nextChainId() const
{
   uint32_t highest = 0;
   for (auto entry : m_chains)
      highest = std::max(highest, *entry.key);
   return highest + 1;
}

// The new chain's ID and GUID are written to the output arguments only on success. A null or empty
// name is refused.
uint32_t EventProcessingPolicy::createChain(const wchar_t *name, const wchar_t *description, const StructArray<AccessListElement> &acl,
                                            uint32_t *chainId, uuid *chainGuid)
{
   if (IsEmptyText(name))
      return RCC_INVALID_ARGUMENT;
   // Held from choosing the ID until the chain is stored, so that two
   // creations do not pick the same one.
   LockGuard saveGuard(m_saveMutex);
   readLock();
   uint32_t id = nextChainId();
   unlock();
   // No other thread can see the chain until putChain, so it is filled and written to the database
   // without the policy lock.
   auto chain = std::make_shared<EventPolicyChain>(id, name, description);
   chain->replaceACL(acl);
   if (!DBRunInTransaction([&chain](db_handle_t *hdb) { return InsertChainRow(hdb, *chain); }))
      return RCC_DB_FAILURE;
   writeLock();
   putChain(chain);
   unlock();
   *chainId = id;
   *chainGuid = chain->getGuid();
   ovlog_debug_tag(DEBUG_TAG, 4, L"EPP chain \"%ls\" [%u] created", name, id);
   // Sent after the unlock, as in the other methods here, so that notifying sessions does not hold
   // up users of the policy.
   NotifyClientSessions(NOTIFY_EPP_CHAIN_CHANGED, id);
   return RCC_SUCCESS;
}

// A null access list means that the stored one stays. An empty list is different: it removes every
// stored element of the chain. Runs inside the caller's transaction, so the row and its list
// change together.
static bool UpdateChainRow(db_handle_t *hdb, uint32_t chainId, const wchar_t *name, const wchar_t *description,
                           const StructArray<AccessListElement> *acl)
{
   db_statement_t *statement = DBPrepare(hdb, L"UPDATE event_policy_chain SET name=?,description=? WHERE chain_id=?");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_VARCHAR, name, DB_BIND_STATIC, 63);
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, description, DB_BIND_STATIC, 255);
   DBBind(statement, 3, DB_SQLTYPE_INTEGER, chainId);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   if (!success || (acl == nullptr))
      return success;
   // The list is replaced as a whole, so the old rows must go before the new ones are inserted.
   return ExecuteQueryOnObject(hdb, chainId, L"DELETE FROM policy_chain_acl WHERE chain_id=?") && InsertChainAccessList(hdb, chainId, *acl);
}

// Changes the header and, if acl is not null, the access list. Chain 0 cannot be modified, and a
// name is required. The rules and the chain's version are left alone.
uint32_t EventProcessingPolicy::modifyChain(uint32_t chainId, const wchar_t *name, const wchar_t *description,
                                            const StructArray<AccessListElement> *acl)
{
   if ((chainId == 0) || IsEmptyText(name) || !chainExists(chainId))
      return RCC_INVALID_ARGUMENT;
   // Held over both the database write and the change in memory, so that two edits cannot reach
   // the two in different orders.
   LockGuard saveGuard(m_saveMutex);
   if (!DBRunInTransaction([&](db_handle_t *hdb) { return UpdateChainRow(hdb, chainId, name, description, acl); }))
      return RCC_DB_FAILURE;
   writeLock();
   EventPolicyChain *chain = findChain(chainId);
   if (chain != nullptr)
   {
      // Also passes the new name on to the chain's rules, which is why the write lock is needed
      // for a mere rename.
      chain->setHeader(name, description);
      if (acl != nullptr)
         chain->replaceACL(*acl);
      ovlog_debug_tag(DEBUG_TAG, 4, L"EPP chain \"%ls\" [%u] modified", name, chainId);
   }
   unlock();
   NotifyClientSessions(NOTIFY_EPP_CHAIN_CHANGED, chainId);
   return RCC_SUCCESS;
}

// Removes the chain's own rules, its access list and its row, then the calls to it from rules of
// other chains. The first failing step skips the rest and makes the transaction fail as a whole.
static bool DeleteChainRows(db_handle_t *hdb, uint32_t chainId)
{
   return DeleteChainRuleRows(hdb, chainId) && ExecuteQueryOnObject(hdb, chainId, L"DELETE FROM policy_chain_acl WHERE chain_id=?") &&
          ExecuteQueryOnObject(hdb, chainId, L"DELETE FROM event_policy_chain WHERE chain_id=?") &&
          ExecuteQueryOnObject(hdb, chainId, L"DELETE FROM policy_chain_call_list WHERE target_chain_id=?");
}

// Deletes a chain and takes the calls to it out of all remaining rules. Chain 0 cannot be deleted.
// Chains that lost a call are added to changedChains with their new version, so a caller can bring
// its own copy of the versions up to date. The array should be empty on entry, because the log
// line and the notifications below cover everything in it.
uint32_t EventProcessingPolicy::deleteChain(uint32_t chainId, StructArray<EPPChainVersion> *changedChains)
{
   if ((chainId == 0) || !chainExists(chainId))
      return RCC_INVALID_ARGUMENT;
   LockGuard saveGuard(m_saveMutex);
   if (!DBRunInTransaction([chainId](db_handle_t *hdb) { return DeleteChainRows(hdb, chainId); }))
      return RCC_DB_FAILURE;
   writeLock();
   m_chains.remove(chainId);
   for (auto entry : m_chains)
   {
      bool changed = false;
      for (const std::shared_ptr<EPRule> &rule : entry.value->getRules())
         changed = rule->removeChainCall(chainId) || changed;
      // The version goes up once per chain, however many of its rules changed: a chain at version
      // 3 with two affected rules goes to 4.
      if (changed)
         changedChains->add(EPPChainVersion{*entry.key, entry.value->raiseVersion()});
   }
   unlock();
   ovlog_debug_tag(DEBUG_TAG, 4, L"EPP chain [%u] deleted, calls removed from rules in %d chain(s)", chainId, changedChains->size());
   NotifyClientSessions(NOTIFY_EPP_CHAIN_DELETED, chainId);
   // One notice for each chain whose rules changed, after the notice of the deletion itself.
   for (const EPPChainVersion &changed : *changedChains)
      NotifyClientSessions(NOTIFY_EPP_RULES_CHANGED, changed.chainId);
   return RCC_SUCCESS;
}

// Takes a user off the access lists of all chains, in one statement for the database and chain by
// chain in memory. A user on no list is not an error: nothing changes and the result is still
// success.
uint32_t EventProcessingPolicy::dropUserAccess(uint32_t userId)
{
   LockGuard saveGuard(m_saveMutex);
   if (!DBRunInTransaction([userId](db_handle_t *hdb)
                           { return ExecuteQueryOnObject(hdb, userId, L"DELETE FROM policy_chain_acl WHERE user_id=?"); }))
      return RCC_DB_FAILURE;
   // The chain IDs are collected under the lock and the sessions notified after it is released.
   std::vector<uint32_t> changed;
   writeLock();
   for (auto entry : m_chains)
   {
      if (entry.value->removeAccessElement(userId))
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"User [%u] removed from ACL of EPP chain \"%ls\" [%u]", userId, entry.value->getName(), *entry.key);
         changed.push_back(*entry.key);
      }
   }
   unlock();
   for (uint32_t chainId : changed)
      NotifyClientSessions(NOTIFY_EPP_CHAIN_CHANGED, chainId);
   return RCC_SUCCESS;
}

// Calls back once for each rule that calls the chain, with the ID of the chain the rule is in. The
// callback runs under the read lock, so it must be short and must not change the policy. False
// means that the chain is unknown; a known chain without callers gives true and no callbacks.
bool EventProcessingPolicy::enumerateChainCallers(uint32_t chainId, const std::function<void(const EPRule &, uint32_t)> &callback)
{
   readLock();
   bool known = m_chains.contains(chainId);
   if (known)
   {
      forEachRule(
          [chainId, &callback](const std::shared_ptr<EPRule> &rule, EventPolicyChain *chain)
          {
             if (rule->isChainCalled(chainId))
                callback(*rule, chain->getId());
             return EnumerationCallbackResult::CONTINUE;
          });
   }
   unlock();
   return known;
}

uint32_t EventProcessingPolicy::fillChainCallers(OVCPMessage *msg, uint32_t chainId)
{
   uint32_t count = 0;
   bool known = enumerateChainCallers(chainId,
                                      [msg, &count](const EPRule &rule, uint32_t callerChainId)
                                      {
                                         // Each caller takes a span of 10 fields, of which four
                                         // are used. The second caller starts at base + 10.
                                         uint32_t baseId = VID_CHAIN_CALLER_LIST_BASE + 10 * count;
                                         msg->setField(baseId, rule.getGuid());
                                         msg->setField(baseId + 1, callerChainId);
                                         // Rule IDs count from 0 and the number sent counts from
                                         // 1, so the rule with ID 4 is sent as 5.
                                         msg->setField(baseId + 2, rule.getId() + 1);
                                         msg->setField(baseId + 3, rule.getComments().cstr());
                                         count++;
                                      });
   if (!known)
      return RCC_INVALID_ARGUMENT;
   msg->setField(VID_NUM_CHAIN_CALLERS, count);
   return RCC_SUCCESS;
}

// The JSON counterpart of fillChainCallers. An unknown chain gives null, and a known chain that no
// rule calls gives an empty array. The caller must release the array.
json_t *EventProcessingPolicy::getChainCallersAsJson(uint32_t chainId)
{
   json_t *callers = json_array();
   bool known = enumerateChainCallers(chainId,
                                      [callers](const EPRule &rule, uint32_t callerChainId)
                                      {
                                         json_t *caller = json_object();
                                         json_object_set_new(caller, "ruleGuid", json_string_w(rule.getGuid().toString().cstr()));
                                         json_object_set_new(caller, "chainId", json_integer(callerChainId));
                                         json_object_set_new(caller, "ruleNumber", json_integer(rule.getId() + 1));
                                         json_object_set_new(caller, "comments", json_string_w(rule.getComments().cstr()));
                                         json_array_append_new(callers, caller);
                                      });
   if (known)
      return callers;
   // The array was made before the chain was known to exist, so it has to be released here.
   json_decref(callers);
   return nullptr;
}
