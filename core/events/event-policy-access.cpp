// Who may read, edit and call which chain, and the chain lists and headers
// that clients read.
#include "ovcore-events-policy.h"
#include "ovcore-security-users.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovrcc.h>

#include <memory>
#include <vector>

#define DEBUG_TAG L"event.policy"

// The caller holds the policy lock. Chain 0 is open only to holders of the system right here; its
// access list is not consulted.
uint32_t EventProcessingPolicy::rightsOnChainLocked(const EventPolicyChain &chain, uint32_t userId, uint64_t systemRights) const
{
   if ((systemRights & SYSTEM_ACCESS_EPP) != 0)
      return EPP_CHAIN_FULL_ACCESS;
   return (chain.getId() == 0) ? 0 : chain.getUserRights(userId);
}

// Takes the read lock itself, so it must not be called with the write lock held. An unknown chain
// gives no rights, which callers cannot tell from a chain the user may not see.
uint32_t EventProcessingPolicy::getUserRightsOnChain(uint32_t chainId, uint32_t userId)
{
   uint64_t systemRights = GetEffectiveSystemRights(userId);
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   uint32_t rights = (chain != nullptr) ? rightsOnChainLocked(*chain, userId, systemRights) : 0;
   unlock();
   return rights;
}

// Existence is tested first so that an unknown chain is reported as a bad argument and not as
// denied access. The two steps are separate: a chain deleted between them yields rights of 0 and
// so RCC_ACCESS_DENIED.
uint32_t EventProcessingPolicy::checkChainEditAccess(uint32_t chainId, uint32_t userId)
{
   if (!chainExists(chainId))
      return RCC_INVALID_ARGUMENT;
   return ((getUserRightsOnChain(chainId, userId) & EPP_CHAIN_EDIT) != 0) ? RCC_SUCCESS : RCC_ACCESS_DENIED;
}

// Checks the chains that a set of rules would call, and stops at the first one that fails. Read
// access to the target is enough to call it; edit access is not needed. Rules without calls pass.
uint32_t EventProcessingPolicy::checkChainCallAccess(const SharedObjectArray<EPRule> &rules, uint32_t userId)
{
   for (const std::shared_ptr<EPRule> &rule : rules)
   {
      for (const std::unique_ptr<EPRuleChainCall> &call : rule->getChainCalls())
      {
         if (!chainExists(call->targetChainId))
         {
            ovlog_debug_tag(DEBUG_TAG, 4, L"Rule %ls calls unknown chain [%u]", rule->getGuid().toString().cstr(), call->targetChainId);
            return RCC_INVALID_ARGUMENT;
         }
         if ((getUserRightsOnChain(call->targetChainId, userId) & EPP_CHAIN_READ) == 0)
         {
            ovlog_debug_tag(DEBUG_TAG, 4, L"Rule %ls calls chain [%u] which user [%u] cannot read", rule->getGuid().toString().cstr(),
                            call->targetChainId, userId);
            return RCC_ACCESS_DENIED;
         }
      }
   }
   return RCC_SUCCESS;
}

// True if the user may read at least one chain. The system right settles it without the lock;
// otherwise the access lists are searched until one grants reading. Chain 0 is skipped, since it
// is not opened by an access list here.
bool EventProcessingPolicy::hasAnyChainAccess(uint32_t userId)
{
   if ((GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_EPP) != 0)
      return true;
   bool found = false;
   readLock();
   for (auto entry : m_chains)
   {
      if ((*entry.key != 0) && ((entry.value->getUserRights(userId) & EPP_CHAIN_READ) != 0))
      {
         found = true;
         // Leaves the loop and not the method, so that the unlock below still runs.
         break;
      }
   }
   unlock();
   return found;
}

// Writes one chain header into the fields from baseId to baseId + 7. Callers that list several
// chains space the records 10 apart. The caller holds the read lock, as the chain is read in
// place.
static void FillChainRecord(OVCPMessage *msg, uint32_t baseId, const EventPolicyChain &chain, uint32_t rights, uint32_t callerCount)
{
   msg->setField(baseId, chain.getId());
   msg->setField(baseId + 1, chain.getGuid());
   // An empty name is left out of the message, so the reader has to treat field baseId + 2 as
   // optional.
   if (chain.getName()[0] != 0)
      msg->setField(baseId + 2, chain.getName());
   msg->setField(baseId + 3, chain.getDescription());
   msg->setField(baseId + 4, chain.getVersion());
   msg->setField(baseId + 5, rights);
   msg->setField(baseId + 6, static_cast<uint32_t>(chain.getRules().size()));
   msg->setField(baseId + 7, callerCount);
}

// Continues the triples of (chain, user, rights) at *fieldId.
static uint32_t FillChainAccessList(OVCPMessage *msg, const EventPolicyChain &chain, uint32_t *fieldId)
{
   const StructArray<AccessListElement> &acl = chain.getAccessList();
   for (const AccessListElement &element : acl)
   {
      msg->setField((*fieldId)++, chain.getId());
      msg->setField((*fieldId)++, element.userId);
      msg->setField((*fieldId)++, element.rights);
   }
   return static_cast<uint32_t>(acl.size());
}

// Lists the chains the user can read, with the rights on each. Access lists go only to callers
// with full access; others learn just their own rights. The fullAccess flag is taken as given, so
// the caller must have checked the system right.
uint32_t EventProcessingPolicy::fillChainRegistry(OVCPMessage *msg, uint32_t userId, bool fullAccess)
{
   uint32_t listed = 0;
   readLock();
   for (auto entry : m_chains)
   {
      const EventPolicyChain &chain = *entry.value;
      uint32_t rights = fullAccess ? EPP_CHAIN_FULL_ACCESS : chain.getUserRights(userId);
      if ((rights & EPP_CHAIN_READ) == 0)
         continue;
      // Indexed by the chains listed so far, not by those visited, so skipped chains leave no gap:
      // the third listed chain starts at base + 20.
      FillChainRecord(msg, VID_EPP_CHAIN_LIST_BASE + 10 * listed, chain, rights, countChainCallers(chain.getId()));
      listed++;
   }
   msg->setField(VID_EPP_CHAIN_COUNT, listed);
   if (fullAccess)
   {
      // One running field number serves all chains, so their triples follow each other without a
      // break. Two chains with 2 and 1 elements fill 9 fields, and the count sent is 3.
      uint32_t fieldId = VID_EPP_ACL_LIST_BASE;
      uint32_t entries = 0;
      for (auto entry : m_chains)
         entries += FillChainAccessList(msg, *entry.value, &fieldId);
      msg->setField(VID_EPP_ACL_COUNT, entries);
   }
   unlock();
   // A user who can read no chain gets a refusal instead of an empty list.
   return (listed == 0) ? RCC_ACCESS_DENIED : RCC_SUCCESS;
}

// Fills the header that goes before a chain's rules. An unknown chain gives RCC_INVALID_ARGUMENT;
// without full access, chain 0 and chains the user cannot read give RCC_ACCESS_DENIED. On either
// failure the message is left untouched.
uint32_t EventProcessingPolicy::fillChainLoadResponse(OVCPMessage *msg, uint32_t chainId, uint32_t userId, bool fullAccess)
{
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   uint32_t rcc = RCC_SUCCESS;
   uint32_t rights = EPP_CHAIN_FULL_ACCESS;
   if (chain == nullptr)
   {
      rcc = RCC_INVALID_ARGUMENT;
   }
   else if (!fullAccess)
   {
      rights = chain->getUserRights(userId);
      if ((chainId == 0) || (chain->getAccessList().size() == 0) || ((rights & EPP_CHAIN_READ) == 0))
         rcc = RCC_ACCESS_DENIED;
   }
   // Success implies that chain is not null, which the lines below rely on.
   if (rcc == RCC_SUCCESS)
   {
      msg->setField(VID_CHAIN_COUNT, chain->getVersion());
      msg->setField(VID_NUM_RULES, static_cast<uint32_t>(chain->getRules().size()));
      msg->setField(VID_EPP_CHAIN_COUNT, 1u);
      FillChainRecord(msg, VID_EPP_CHAIN_LIST_BASE, *chain, rights, countChainCallers(chainId));
      if (fullAccess)
      {
         uint32_t fieldId = VID_EPP_ACL_LIST_BASE;
         msg->setField(VID_EPP_ACL_COUNT, FillChainAccessList(msg, *chain, &fieldId));
      }
   }
   unlock();
   return rcc;
}

// The messages are filled under the read lock and sent after it: a client
// that reads slowly would otherwise hold the lock, and a waiting edit would
// then hold back every event.
void EventProcessingPolicy::sendChainRules(const ClientReply &reply, uint32_t requestId, uint32_t chainId)
{
   std::vector<std::unique_ptr<OVCPMessage>> records;
   readLock();
   EventPolicyChain *chain = findChain(chainId);
   // If the chain has gone by now, no record is sent and the client gets no error from here.
   if (chain != nullptr)
   {
      for (const std::shared_ptr<EPRule> &rule : chain->getRules())
      {
         records.push_back(std::make_unique<OVCPMessage>(CMD_EPP_RECORD, requestId, 5));
         rule->fillMessage(records.back().get());
      }
   }
   unlock();
   for (const std::unique_ptr<OVCPMessage> &record : records)
      reply(*record);
}
