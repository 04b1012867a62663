// What a matching rule does with the event. So far: the event records the
// match, the rule's chain calls run as nested steps (a chain already active
// for the event is not entered again) and the stop flag ends the event's
// road through the policy.
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"

#include <ovlog.h>

#include <algorithm>

#define DEBUG_TAG L"event.policy"

static unsigned long long EventId(const Event &event)
{
   return static_cast<unsigned long long>(event.getId());
}

bool EPRule::processEvent(Event *event, EventProcessingContext *context) const
{
   if (!matches(event, context))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 6, L"Event %llu match EPP rule %u in chain \"%ls\"", EventId(*event), m_id + 1, m_chainName.cstr());
   EventRuleExecution *execution = event->recordRuleExecution(*this);
   if (callChains(event, context, execution))
      return true;
   return (m_flags & RF_STOP_PROCESSING) != 0;
}

// The chain map is read directly: the caller holds the policy's read lock.
bool EPRule::callChains(Event *event, EventProcessingContext *context, EventRuleExecution *execution) const
{
   for (const std::unique_ptr<EPRuleChainCall> &call : m_chainCalls)
   {
      EventPolicyChain *target = context->policy->findChain(call->targetChainId);
      if (target == nullptr)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"EPP: call to unknown chain [%u] from rule %u in chain \"%ls\" ignored", call->targetChainId,
                         m_id + 1, context->chainName);
         continue;
      }
      const std::vector<uint32_t> &stack = context->chainStack;
      if (std::find(stack.begin(), stack.end(), target->getId()) != stack.end())
      {
         ovlog_debug_tag(DEBUG_TAG, 4,
                         L"EPP: loop detected while processing event %llu - chain \"%ls\" called from rule %u in chain \"%ls\" is already "
                         L"active, call skipped",
                         EventId(*event), target->getName(), m_id + 1, context->chainName);
         if (execution != nullptr)
            execution->addEffect("chain-call-loop", target->getName());
         continue;
      }
      if (execution != nullptr)
         execution->addEffect("chain-call", target->getName());
      if (context->policy->enterChain(*target, event, context))
         return true;
   }
   return false;
}
