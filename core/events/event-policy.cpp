// The policy's load at start-up, the road of one event through the chains
// and the look-ups of chains that the other parts share.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovdb.h>
#include <ovlog.h>

#include <algorithm>

// Fills m_chains in three passes at start-up, then runs each event through chain 0 and whatever
// chains are entered from there. One read lock, taken in processEvent, covers the whole walk, so
// processRuleList and enterChain take none themselves. Before a rule is run, a small screen kept
// beside it is compared with the event to skip rules that cannot match. A stop travels back up as
// a return value of true. Among the look-ups, those returning an id, a name or a yes or no lock
// for themselves, while those returning a chain or rule, walking the rules or counting callers
// rely on the caller's lock.
#define DEBUG_TAG L"event.policy"

// Columns are read by position: loadRules takes 0 and 1, and the same row goes to the EPRule
// constructor, so inserting or moving a column means changing the readers as well.
static const wchar_t RULE_QUERY[] =
    L"SELECT chain_id,rule_id,rule_guid,flags,comments,alarm_message,alarm_severity,alarm_key,filter_script,alarm_timeout,"
    L"alarm_timeout_event,rca_script_name,alarm_impact,action_script,downtime_tag,ai_instructions,incident_delay,incident_title,"
    L"incident_description,incident_ai_depth,incident_ai_prompt,modified_by_guid,modified_by_name,modification_time,alarm_category_script "
    L"FROM event_policy ORDER BY chain_id,rule_id";

bool EventProcessingPolicy::loadChains(db_handle_t *hdb)
{
   return DBReadRows(DBSelect(hdb, L"SELECT chain_id,chain_guid,name,description FROM event_policy_chain"),
                     [this](db_result_t *result, int row) { putChain(std::make_shared<EventPolicyChain>(result, row)); });
}

bool EventProcessingPolicy::loadAccessLists(db_handle_t *hdb)
{
   return DBReadRows(DBSelect(hdb, L"SELECT chain_id,user_id,access_rights FROM policy_chain_acl"),
                     [this](db_result_t *result, int row)
                     {
                        // Finds its chain only because loadChains ran before. An entry for an
                        // unknown chain is passed over and does not fail the load.
                        EventPolicyChain *chain = m_chains.get(DBGetFieldUInt32(result, row, 0));
                        if (chain != nullptr)
                           chain->addAccessElement(DBGetFieldUInt32(result, row, 1), DBGetFieldUInt64(result, row, 2));
                     });
}

// Rows come in rule_id order, the position order the save writes, so each
// rule lands at its own position.
bool EventProcessingPolicy::loadRules(db_handle_t *hdb)
{
   db_result_t *result = DBSelect(hdb, RULE_QUERY);
   if (result == nullptr)
      return false;
   bool success = true;
   int count = DBGetNumRows(result);
   for (int i = 0; (i < count) && success; i++)
   {
      uint32_t chainId = DBGetFieldUInt32(result, i, 0);
      EventPolicyChain *chain = m_chains.get(chainId);
      if (chain == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 3, L"EPP rule %u references unknown chain %u", DBGetFieldUInt32(result, i, 1), chainId);
         // success stays true here, so one orphaned row costs only itself and the remaining rules
         // still load.
         continue;
      }
      auto rule = std::make_shared<EPRule>(result, i, chain->getName());
      // Reads the rest of the rule on the same connection. A failure ends the loop before the rule
      // is added and makes the whole load fail.
      success = rule->loadFromDB(hdb);
      if (success)
         chain->addStoredRule(rule);
   }
   DBFreeResult(result);
   return success;
}

bool EventProcessingPolicy::loadFromDB()
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   // The order matters, as access entries and rules attach to chains already in the map. A failed
   // step skips the later ones but may leave chains behind; InitEventSubsystem then deletes the
   // policy.
   bool success = loadChains(hdb) && loadAccessLists(hdb) && loadRules(hdb);
   DBConnectionPoolReleaseConnection(hdb);
   return success;
}

void EventProcessingPolicy::processEvent(Event *event)
{
   processEvent(event, FindObjectById(event->getSourceId()));
}

void EventProcessingPolicy::processEvent(Event *event, const std::shared_ptr<NetObj> &source)
{
   ovlog_debug_tag(DEBUG_TAG, 7, L"EPP: processing event %llu", static_cast<unsigned long long>(event->getId()));
   readLock();
   // Chain 0 is where every event enters. Without it no rule runs, yet the event can still be
   // recorded.
   EventPolicyChain *mainChain = m_chains.get(0);
   if (mainChain != nullptr)
   {
      EventProcessingContext context(this, mainChain->getName(), source);
      context.chainStack.push_back(0);
      processRuleList(*mainChain, event, &context);
   }
   unlock();
   // Comes after the walk, so the copy carries the changes rules made to the event, and after the
   // unlock, so copying does not lengthen the policy lock.
   if (m_recording)
      record(*event);
}

// What the screens read of the event, read again only after a rule had the
// event; the source's ancestors only when a screen asks for them.
class ScreenedEvent
{
 public:
   // Lives for one pass over one rule list. It keeps plain pointers to the context and the source
   // object, so the context must outlive it.
   ScreenedEvent(const Event &event, EventProcessingContext *context) : m_context(context), m_source(context->source().get())
   {
      read(event);
   }

   // A rule's filter script may have changed the event.
   void read(const Event &event)
   {
      m_facts = EPRuleScreen::factsOf(event.getRootId(), event.getSeverity());
      m_code = event.getCode();
   }

   // True when the rule cannot match; false leaves it to the rule.
   bool isScreenedOut(const EPRuleScreen &screen)
   {
      // The cheap comparison of facts and code goes first; the source is examined only if that did
      // not reject and the screen names a source.
      return screen.rejects(m_facts, m_code) || (screen.screensSource && !isFrom(screen.sourceId));
   }

 private:
   EventProcessingContext *m_context;
   // Null until a screen first needs it, then kept for the rest of the list.
   const std::vector<uint32_t> *m_ancestors = nullptr;
   uint32_t m_facts;
   uint32_t m_code;
   const NetObj *m_source;

   bool isFrom(uint32_t objectId)
   {
      // An event without a source object cannot satisfy a rule that asks for one, so such a rule
      // is screened out.
      if (m_source == nullptr)
         return false;
      if (m_source->getId() == objectId)
         return true;
      if (m_ancestors == nullptr)
         m_ancestors = &m_context->ancestors();
      // Needs the ancestors' ids in ascending order. With ancestors 2, 5 and 9, a screen for
      // object 5 lets the rule run, while one for object 6 skips it.
      return std::binary_search(m_ancestors->begin(), m_ancestors->end(), objectId);
   }
};

bool EventProcessingPolicy::processRuleList(const EventPolicyChain &chain, Event *event, EventProcessingContext *context)
{
   const SharedObjectArray<EPRule> &rules = chain.getRules();
   // The chain does not change under the policy's read lock.
   const EPRuleScreen *screens = chain.getScreens().data();
   // Screen i speaks for rule i, so both lists must keep the same length and order. The loop runs
   // over the screens and touches a rule only once its screen has let the event through.
   size_t count = chain.getScreens().size();
   ScreenedEvent screened(*event, context);
   for (size_t i = 0; i < count; i++)
   {
      if (screened.isScreenedOut(screens[i]))
         continue;
      const EPRule *rule = rules.get(static_cast<int>(i));
      bool stop = rule->processEvent(event, context);
      screened.read(*event);
      if (stop)
      {
         ovlog_debug_tag(DEBUG_TAG, 7, L"EPP: got \"stop processing\" flag for event %llu at rule %u in chain \"%ls\"",
                         static_cast<unsigned long long>(event->getId()), rule->getId() + 1, context->chainName);
         return true;
      }
   }
   return false;
}

// Called with the policy's read lock already held. Going from chain 0 into chain 7 makes the stack
// 0, 7 and the current name that of chain 7; both are put back before returning, so the caller's
// remaining rules see their own chain again.
bool EventProcessingPolicy::enterChain(const EventPolicyChain &chain, Event *event, EventProcessingContext *context)
{
   ovlog_debug_tag(DEBUG_TAG, 7, L"EPP: event %llu entering chain \"%ls\" (called from chain \"%ls\")",
                   static_cast<unsigned long long>(event->getId()), chain.getName(), context->chainName);
   context->chainStack.push_back(chain.getId());
   const wchar_t *callerName = context->chainName;
   context->chainName = chain.getName();
   bool stop = processRuleList(chain, event, context);
   context->chainName = callerName;
   context->chainStack.pop_back();
   return stop;
}

// The answer holds for the moment of the call; the chain may be gone once the lock is released.
bool EventProcessingPolicy::chainExists(uint32_t chainId)
{
   readLock();
   bool exists = m_chains.contains(chainId);
   unlock();
   return exists;
}

uint32_t EventProcessingPolicy::findChainIdByGuid(const uuid &guid)
{
   readLock();
   EventPolicyChain *chain = findChainByGuid(guid);
   // 0xFFFFFFFF means not found; 0 could not, being the main chain's id.
   uint32_t id = (chain != nullptr) ? chain->getId() : 0xFFFFFFFF;
   unlock();
   return id;
}

String EventProcessingPolicy::getChainName(uint32_t chainId)
{
   readLock();
   EventPolicyChain *chain = m_chains.get(chainId);
   // An unknown id gives an empty name, not an error.
   String name = (chain != nullptr) ? chain->getName() : L"";
   unlock();
   return name;
}

// The map is keyed by id, so a GUID takes a walk over the chains. The pointer returned is good
// only while the caller holds the lock.
EventPolicyChain *EventProcessingPolicy::findChainByGuid(const uuid &guid) const
{
   for (auto entry : m_chains)
      if (entry.value->getGuid().equals(guid))
         return entry.value;
   return nullptr;
}

// STOP ends both loops, not just the current chain. The callback must not add or remove chains or
// rules, as the walk is iterating over them.
void EventProcessingPolicy::forEachRule(
    const std::function<EnumerationCallbackResult(const std::shared_ptr<EPRule> &, EventPolicyChain *)> &callback) const
{
   for (auto entry : m_chains)
      for (const std::shared_ptr<EPRule> &rule : entry.value->getRules())
         if (callback(rule, entry.value) == EnumerationCallbackResult::STOP)
            return;
}

uint32_t EventProcessingPolicy::countChainCallers(uint32_t chainId) const
{
   uint32_t count = 0;
   forEachRule(
       [chainId, &count](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          // Counts rules, not calls: a rule that calls the chain twice adds one. Rules inside the
          // chain itself count as well.
          if (rule->isChainCalled(chainId))
             count++;
          return EnumerationCallbackResult::CONTINUE;
       });
   return count;
}

// Empty when no rule has the GUID. The shared pointer keeps a found rule alive even after the lock
// is released and the chain's list replaced.
std::shared_ptr<EPRule> EventProcessingPolicy::findRuleByGuid(const uuid &ruleGuid) const
{
   std::shared_ptr<EPRule> found;
   forEachRule(
       [&](const std::shared_ptr<EPRule> &rule, EventPolicyChain *)
       {
          if (!rule->getGuid().equals(ruleGuid))
             return EnumerationCallbackResult::CONTINUE;
          found = rule;
          return EnumerationCallbackResult::STOP;
       });
   return found;
}
