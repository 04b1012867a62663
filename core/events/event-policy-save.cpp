// Writing a chain's rules, or the whole policy, to the database, and the
// swap of a new rule list into memory once its rows are written.
#include "event-policy-db.h"
#include "ovcore-events-policy.h"
#include "ovcore-kernel-client-notifications.h"

#include <ovcp-fields.h>
#include <ovcp-notify-codes.h>
#include <ovcp.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovrcc.h>

// Replaces stored rules wholesale: a chain's old rows are deleted and its list is inserted again
// in one transaction, with no comparison of single rules. A new list goes to the database first
// and reaches memory, under the policy's write lock, only after that succeeded; the client
// sessions are told last. Replacing a chain's rules with a version check and saving the whole
// policy both hold m_saveMutex from start to end, so they cannot interleave. The policy lock is
// separate and guards the chains in memory. Two further methods put rule versions and merge
// conflicts into messages.
#define DEBUG_TAG L"event.policy"

// The tables holding a chain's rules, in the order their rows are deleted.
static const wchar_t *const RULE_TABLES[] = {L"event_policy",
                                             L"policy_source_list",
                                             L"policy_event_list",
                                             L"policy_time_frame_list",
                                             L"policy_action_list",
                                             L"policy_timer_cancellation_list",
                                             L"policy_pstorage_actions",
                                             L"policy_cattr_actions",
                                             L"alarm_category_map",
                                             L"policy_chain_call_list"};

// Stops at the first table that fails, with the earlier ones already emptied for this chain, so it
// belongs inside a transaction. The table name is formatted into the text because a placeholder
// can stand only for a value.
bool DeleteChainRuleRows(db_handle_t *hdb, uint32_t chainId)
{
   for (const wchar_t *table : RULE_TABLES)
      if (!ExecuteQueryOnObject(hdb, chainId, String::format(L"DELETE FROM %ls WHERE chain_id=?", table).cstr()))
         return false;
   return true;
}

static bool WriteRules(db_handle_t *hdb, uint32_t chainId, const SharedObjectArray<EPRule> &rules, const uuid &userGuid,
                       const wchar_t *userName, time_t now)
{
   // The index is stored as the rule's position: three rules are written as 0, 1 and 2, and the
   // load sorts by that number to restore the order.
   for (int i = 0; i < rules.size(); i++)
      if (!rules.get(i)->saveToDB(hdb, chainId, static_cast<uint32_t>(i), userGuid, userName, now))
         return false;
   return true;
}

static bool WriteChainRules(uint32_t chainId, const SharedObjectArray<EPRule> &rules, const uuid &userGuid, const wchar_t *userName,
                            time_t now)
{
   // The inserts run only if every delete succeeded, and either failure is passed to the
   // transaction as false.
   return DBRunInTransaction([&](db_handle_t *hdb)
                             { return DeleteChainRuleRows(hdb, chainId) && WriteRules(hdb, chainId, rules, userGuid, userName, now); });
}

bool EventProcessingPolicy::saveChainToDB(uint32_t chainId, const uuid &userGuid, const wchar_t *userName)
{
   SharedObjectArray<EPRule> rules;
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   // Taking the list under the read lock lets the slow database work below run without holding up
   // threads that need the policy.
   if (chain != nullptr)
      rules = chain->getRules();
   unlock();
   return WriteChainRules(chainId, rules, userGuid, userName, time(nullptr));
}

uint32_t EventProcessingPolicy::commitRules(uint32_t chainId, const SharedObjectArray<EPRule> &rules, bool markModified,
                                            const uuid &userGuid, const wchar_t *userName, uint32_t *version)
{
   // The rows and the rules in memory carry the same modification time.
   time_t now = time(nullptr);
   // On failure the rules in memory and *version are left as they were, so memory does not run
   // ahead of the database.
   if (!WriteChainRules(chainId, rules, userGuid, userName, now))
      return RCC_DB_FAILURE;
   writeLock();
   EventPolicyChain *chain = findChain(chainId);
   // With markModified false the loop body does not run at all; replaceAllRules calls it that way.
   for (int i = 0; markModified && (i < rules.size()); i++)
   {
      EPRule *rule = rules.get(i);
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: rule[%d] guid=%ls version=%u modified=%ls", i, rule->getGuid().toString().cstr(),
                      rule->getVersion(), rule->isModified() ? L"true" : L"false");
      // Only modified rules get the new author and time; the others keep those of their last
      // change.
      if (rule->isModified())
         rule->markSaved(userGuid, userName, now);
   }
   *version = chain->replaceRules(rules);
   unlock();
   // Sent after the unlock, so notifying the sessions does not prolong the write lock.
   NotifyClientSessions(NOTIFY_EPP_RULES_CHANGED, chainId);
   return RCC_SUCCESS;
}

uint32_t EventProcessingPolicy::replaceAllRules(uint32_t chainId, const SharedObjectArray<EPRule> &rules, bool checkVersion,
                                                uint32_t expectedVersion, const uuid &userGuid, const wchar_t *userName, uint32_t *version)
{
   // Held from the version check through the commit. If two callers both expect version 5 and the
   // first save moves the chain to 6, the second waits here, then finds 6, gets the conflict code
   // and receives 6 in *version.
   LockGuard saveGuard(m_saveMutex);
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   // The version is read while the lock protects the chain; after the unlock the pointer is only
   // compared with null, not followed.
   uint32_t currentVersion = (chain != nullptr) ? chain->getVersion() : 0;
   unlock();
   if (chain == nullptr)
      return RCC_INVALID_ARGUMENT;
   if (checkVersion && (expectedVersion != currentVersion))
   {
      *version = currentVersion;
      return RCC_EPP_CONFLICT;
   }
   return commitRules(chainId, rules, false, userGuid, userName, version);
}

bool InsertChainAccessList(db_handle_t *hdb, uint32_t chainId, const StructArray<AccessListElement> &acl)
{
   // An empty list is a success and needs no statement.
   if (acl.size() == 0)
      return true;
   db_statement_t *statement =
       DBPrepare(hdb, L"INSERT INTO policy_chain_acl (chain_id,user_id,access_rights) VALUES (?,?,?)", acl.size() > 1);
   if (statement == nullptr)
      return false;
   // The chain id is the same for all rows and is bound once; the loop binds only the two values
   // that change.
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, chainId);
   bool success = true;
   for (int i = 0; success && (i < acl.size()); i++)
   {
      DBBind(statement, 2, DB_SQLTYPE_INTEGER, acl.get(i)->userId);
      DBBind(statement, 3, DB_SQLTYPE_BIGINT, acl.get(i)->rights);
      success = DBExecute(statement);
   }
   DBFreeStatement(statement);
   return success;
}

// Writes the chain's own row and its access list, but not its rules. It opens no transaction
// itself, so a caller that needs both or neither must supply one, as saveToDB does.
bool InsertChainRow(db_handle_t *hdb, const EventPolicyChain &chain)
{
   db_statement_t *statement = DBPrepare(hdb, L"INSERT INTO event_policy_chain (chain_id,chain_guid,name,description) VALUES (?,?,?,?)");
   if (statement == nullptr)
      return false;
   DBBind(statement, 1, DB_SQLTYPE_INTEGER, chain.getId());
   DBBind(statement, 2, DB_SQLTYPE_VARCHAR, chain.getGuid());
   DBBind(statement, 3, DB_SQLTYPE_VARCHAR, chain.getName(), DB_BIND_STATIC, 63);
   DBBind(statement, 4, DB_SQLTYPE_VARCHAR, chain.getDescription(), DB_BIND_STATIC, 255);
   bool success = DBExecute(statement);
   DBFreeStatement(statement);
   return success && InsertChainAccessList(hdb, chain.getId(), chain.getAccessList());
}

static bool DeleteWholePolicy(db_handle_t *hdb)
{
   // Unlike DeleteChainRuleRows this has no condition on the chain, so rows whose chain no longer
   // exists go too.
   for (const wchar_t *table : RULE_TABLES)
      if (!DBQuery(hdb, String::format(L"DELETE FROM %ls", table).cstr()))
         return false;
   return DBQuery(hdb, L"DELETE FROM policy_chain_acl") && DBQuery(hdb, L"DELETE FROM event_policy_chain");
}

bool EventProcessingPolicy::saveToDB(const uuid &userGuid, const wchar_t *userName)
{
   LockGuard saveGuard(m_saveMutex);
   time_t now = time(nullptr);
   return DBRunInTransaction(
       [&](db_handle_t *hdb)
       {
          if (!DeleteWholePolicy(hdb))
             return false;
          bool success = true;
          // Held until the last chain is written, so the set of chains and their rules cannot
          // change halfway through; a commitRules call waits at its write lock meanwhile.
          readLock();
          for (auto entry : m_chains)
          {
             const EventPolicyChain &chain = *entry.value;
             success = InsertChainRow(hdb, chain) && WriteRules(hdb, chain.getId(), chain.getRules(), userGuid, userName, now);
             // Leaves the loop instead of returning, so that the unlock below is reached.
             if (!success)
                break;
          }
          unlock();
          return success;
       });
}

void EventProcessingPolicy::fillRuleVersions(OVCPMessage *msg, uint32_t chainId)
{
   uint32_t count = 0;
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   if (chain != nullptr)
   {
      uint32_t fieldId = VID_EPP_RULE_VERSIONS_BASE;
      // Each rule takes two consecutive fields, GUID then version: rule 0 uses base and base + 1,
      // rule 2 uses base + 4 and base + 5.
      for (const std::shared_ptr<EPRule> &rule : chain->getRules())
      {
         msg->setField(fieldId++, rule->getGuid());
         msg->setField(fieldId++, rule->getVersion());
         count++;
      }
   }
   unlock();
   // Set for an unknown chain too, as 0, so the reader always finds a count.
   msg->setField(VID_NUM_RULE_VERSIONS, count);
}

void EPPConflict::fillMessage(OVCPMessage *msg, uint32_t baseId) const
{
   msg->setField(baseId, static_cast<int16_t>(type));
   msg->setField(baseId + 1, ruleGuid);
   msg->setField(baseId + 2, static_cast<int16_t>((clientRule != nullptr) ? 1 : 0));
   msg->setField(baseId + 3, static_cast<int16_t>((serverRule != nullptr) ? 1 : 0));
   // Fields 4 to 6 describe the server's rule and are left out without one; the reader must look
   // at field 3 first.
   if (serverRule == nullptr)
      return;
   msg->setField(baseId + 4, serverRule->getModifiedByGuid());
   msg->setField(baseId + 5, serverRule->getModifiedByName());
   msg->setField(baseId + 6, static_cast<uint32_t>(serverRule->getModificationTime()));
}
