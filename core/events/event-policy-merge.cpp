// Saving a client's rule list: as it stands when nobody else saved the
// chain since the client loaded it, else merged with the chain's current
// rules, the rules both sides changed coming back as conflicts.
#include "ovcore-events-policy.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <map>
#include <vector>

// Stores a client's rules for one chain, merging by rule GUID and rule version when the chain's
// version has moved on. The client's list is split into new and known rules, the chain's current
// rules are walked in their order to decide each one, known rules left over are checked, and the
// new ones are inserted last. A single conflict stops the save before commitRules, and the
// conflicts go back to the client with the chain's current version.
#define DEBUG_TAG L"event.policy"

namespace
{
using RuleMap = std::map<uuid, std::shared_ptr<EPRule>>;

// A null predecessor means that no known rule stood ahead of this one in the client's list.
struct NewClientRule
{
   std::shared_ptr<EPRule> rule;
   uuid predecessor;
};

String GuidText(const uuid &guid)
{
   return guid.toString();
}

// A new rule is one the client made (version 0) and the chain does not hold.
bool IsNewRule(const EPRule &rule, const RuleMap &serverRules)
{
   // Version 0 alone is not enough: if the chain already holds the GUID, the rule goes through the
   // version comparison instead of being inserted a second time.
   return (rule.getVersion() == 0) && (serverRules.find(rule.getGuid()) == serverRules.end());
}

// Splits the client's list into the new rules, each with the GUID of the
// nearest earlier rule that is not new, and the rest by GUID.
std::vector<NewClientRule> SplitClientRules(const SharedObjectArray<EPRule> &clientRules, const RuleMap &serverRules, RuleMap *known)
{
   std::vector<NewClientRule> newRules;
   for (int i = 0; i < clientRules.size(); i++)
   {
      std::shared_ptr<EPRule> rule = clientRules.getShared(i);
      if (!IsNewRule(*rule, serverRules))
      {
         (*known)[rule->getGuid()] = rule;
         continue;
      }
      uuid predecessor;
      // Walks back over other new rules: in the list A, N1, N2, B with N1 and N2 new, both get A
      // as predecessor.
      for (int j = i - 1; j >= 0; j--)
      {
         if (!IsNewRule(*clientRules.get(j), serverRules))
         {
            predecessor = clientRules.get(j)->getGuid();
            break;
         }
      }
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: new client rule %ls (predecessor=%ls)", GuidText(rule->getGuid()).cstr(),
                      GuidText(predecessor).cstr());
      newRules.push_back({rule, predecessor});
   }
   return newRules;
}

// A null rule marks the side that deleted it: a null client rule for a deletion by the client, a
// null server rule for one on the server.
void AddConflict(ObjectArray<EPPConflict> *conflicts, int32_t type, const uuid &guid, const std::shared_ptr<EPRule> &clientRule,
                 const std::shared_ptr<EPRule> &serverRule)
{
   conflicts->add(new EPPConflict(type, guid, clientRule, serverRule));
}

// A server rule the client listed as deleted: gone, unless it changed after
// the client loaded it.
void MergeDeletedRule(const std::shared_ptr<EPRule> &serverRule, uint32_t deletedVersion, ObjectArray<EPPConflict> *conflicts)
{
   String guid = GuidText(serverRule->getGuid());
   // Equal versions let the deletion stand. A rule deleted at version 3 that is still at 3 is left
   // out of the merged list; if it is now at 4, it becomes a conflict.
   if (deletedVersion < serverRule->getVersion())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: delete conflict for %ls (serverVer=%u, clientVer=%u)", guid.cstr(),
                      serverRule->getVersion(), deletedVersion);
      AddConflict(conflicts, EPP_CONFLICT_DELETE, serverRule->getGuid(), nullptr, serverRule);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: rule %ls deleted by client", guid.cstr());
   }
}

// With the server's rule at version 6, a client copy at 6 is taken, modified or not. A client copy
// at 5 is a conflict if modified, and otherwise gives way to the server's rule. A conflicting rule
// is not added to the merged list, which is not saved in that case.
void MergeKnownRule(const std::shared_ptr<EPRule> &serverRule, const std::shared_ptr<EPRule> &clientRule, SharedObjectArray<EPRule> *merged,
                    ObjectArray<EPPConflict> *conflicts)
{
   String guid = GuidText(serverRule->getGuid());
   if (serverRule->getVersion() == clientRule->getVersion())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: rule %ls versions match (%u), using client version (modified=%ls)", guid.cstr(),
                      serverRule->getVersion(), clientRule->isModified() ? L"true" : L"false");
      merged->add(clientRule);
   }
   else if (clientRule->isModified())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: modify conflict for %ls (serverVer=%u, clientVer=%u)", guid.cstr(),
                      serverRule->getVersion(), clientRule->getVersion());
      AddConflict(conflicts, EPP_CONFLICT_MODIFY, serverRule->getGuid(), clientRule, serverRule);
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 6,
                      L"saveWithMerge: rule %ls version mismatch (serverVer=%u, clientVer=%u), client not modified, using server version",
                      guid.cstr(), serverRule->getVersion(), clientRule->getVersion());
      merged->add(serverRule);
   }
}

// Rules the client knows that the chain no longer holds.
void MergeRulesDeletedOnServer(const RuleMap &leftOver, ObjectArray<EPPConflict> *conflicts)
{
   for (const auto &[guid, rule] : leftOver)
   {
      // The deletion on the server wins unless the client's edit would be lost by it.
      if (rule->isModified())
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: delete conflict - client modified rule %ls that server deleted",
                         GuidText(guid).cstr());
         AddConflict(conflicts, EPP_CONFLICT_DELETE, guid, rule, nullptr);
      }
      else
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: rule %ls deleted on server, dropping client's unmodified copy",
                         GuidText(guid).cstr());
      }
   }
}

int IndexOfGuid(const SharedObjectArray<EPRule> &rules, const uuid &guid)
{
   for (int i = 0; i < rules.size(); i++)
      if (rules.get(i)->getGuid().equals(guid))
         return i;
   return -1;
}

// Each new rule goes right after its predecessor, or after the new rule
// put there before it, so new rules behind one predecessor keep their order.
void InsertNewRules(const std::vector<NewClientRule> &newRules, SharedObjectArray<EPRule> *merged)
{
   // Keyed by predecessor, with the null GUID as the key for rules that go to the front. The raw
   // pointers stay valid because newRules shares ownership of the rules.
   std::map<uuid, const EPRule *> lastInsertedAfter;
   for (const NewClientRule &entry : newRules)
   {
      // Stays 0, the front, for the first rule without a predecessor. A predecessor missing from
      // the merged list leads there too, as IndexOfGuid gives -1 and one is added.
      int position = 0;
      auto previous = lastInsertedAfter.find(entry.predecessor);
      // With A, B merged and N1, N2 both behind A, N1 goes to 0 + 1 = 1. N2 then finds N1 at 1 and
      // goes to 2, giving A, N1, N2, B.
      if (previous != lastInsertedAfter.end())
         position = merged->indexOf(previous->second) + 1;
      else if (!entry.predecessor.isNull() && !merged->isEmpty())
         position = IndexOfGuid(*merged, entry.predecessor) + 1;
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: inserting new rule %ls at position %d", GuidText(entry.rule->getGuid()).cstr(),
                      position);
      merged->insert(position, entry.rule);
      lastInsertedAfter[entry.predecessor] = entry.rule.get();
   }
}
} // namespace

// Reads the chain without locking, so the caller holds the lock. A false result means there are
// conflicts, and the merged list is then incomplete and must be discarded.
bool EventProcessingPolicy::mergeRules(const EventPolicyChain &chain, const SharedObjectArray<EPRule> &clientRules, int deletedCount,
                                       const DeletedRuleInfo *deletedRules, SharedObjectArray<EPRule> *merged,
                                       ObjectArray<EPPConflict> *conflicts) const
{
   RuleMap serverRules;
   for (const std::shared_ptr<EPRule> &rule : chain.getRules())
      serverRules[rule->getGuid()] = rule;
   RuleMap known;
   std::vector<NewClientRule> newRules = SplitClientRules(clientRules, serverRules, &known);
   // When the client lists a GUID twice, emplace keeps the first version given.
   std::map<uuid, uint32_t> deleted;
   for (int i = 0; i < deletedCount; i++)
      deleted.emplace(deletedRules[i].ruleGuid, deletedRules[i].version);

   // The merged list follows the chain's present order, so a different order of known rules in the
   // client's list has no effect here. The client's deletions are looked at before its copies.
   for (const std::shared_ptr<EPRule> &serverRule : chain.getRules())
   {
      auto deletedEntry = deleted.find(serverRule->getGuid());
      auto knownEntry = known.find(serverRule->getGuid());
      if (deletedEntry != deleted.end())
      {
         MergeDeletedRule(serverRule, deletedEntry->second, conflicts);
      }
      else if (knownEntry != known.end())
      {
         MergeKnownRule(serverRule, knownEntry->second, merged, conflicts);
         // Removing each matched rule is what leaves the client's unmatched ones for
         // MergeRulesDeletedOnServer.
         known.erase(knownEntry);
      }
      else
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: rule %ls new on server, keeping server version",
                         GuidText(serverRule->getGuid()).cstr());
         merged->add(serverRule);
      }
   }
   MergeRulesDeletedOnServer(known, conflicts);
   ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: after server rules processing, mergedRules=%d, newClientRules=%d", merged->size(),
                   static_cast<int>(newRules.size()));
   // Has to come after the walk, since the predecessors' positions are looked up in the merged
   // list.
   InsertNewRules(newRules, merged);
   ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: merge complete, totalRules=%d, conflicts=%d", merged->size(), conflicts->size());
   return conflicts->isEmpty();
}

uint32_t EventProcessingPolicy::saveWithMerge(uint32_t chainId, uint32_t baseVersion, const SharedObjectArray<EPRule> &clientRules,
                                              int deletedCount, const DeletedRuleInfo *deletedRules, const uuid &userGuid,
                                              const wchar_t *userName, ObjectArray<EPPConflict> *conflicts, uint32_t *version)
{
   // Held until the commit is done, so neither importRule nor another saveWithMerge can change the
   // chain between the version check and the commit, although the read lock is released in
   // between.
   LockGuard saveGuard(m_saveMutex);
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   if (chain == nullptr)
   {
      unlock();
      ovlog_debug_tag(DEBUG_TAG, 4, L"saveWithMerge: unknown chain %u", chainId);
      return RCC_INVALID_ARGUMENT;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: chainId=%u, baseVersion=%u, serverVersion=%u, clientRules=%u, deletedRules=%u", chainId,
                   baseVersion, chain->getVersion(), clientRules.size(), deletedCount);
   SharedObjectArray<EPRule> merged;
   // On this path the list of deleted rules is not consulted: a rule the client left out is gone
   // simply because the new list lacks it.
   if (baseVersion == chain->getVersion())
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: fast path (no concurrent changes)");
      merged = clientRules;
   }
   else
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: slow path (merge required), serverRules=%d", chain->getRules().size());
      // Nothing is stored on a conflict. The client gets the current version along with the
      // conflicts, and can use it as the base version of its next attempt.
      if (!mergeRules(*chain, clientRules, deletedCount, deletedRules, &merged, conflicts))
      {
         *version = chain->getVersion();
         unlock();
         return RCC_EPP_CONFLICT;
      }
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: no conflicts, applying %d rules", merged.size());
   }
   // The merged list shares ownership of the rules it took from the chain, so they stay alive
   // without the lock.
   unlock();

   ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: saving to database");
   uint32_t rcc = commitRules(chainId, merged, true, userGuid, userName, version);
   if (rcc == RCC_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG, 6, L"saveWithMerge: save successful, newVersion=%u", *version);
   return rcc;
}
