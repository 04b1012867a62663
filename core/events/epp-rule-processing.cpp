// What a matching rule does with the event, in this order: the alarm, the
// actions and their timers, the action script, persistent storage, custom
// attributes, downtime, the AI assistant, the log flag, then the calls of
// other chains (a chain already active for the event is not entered again).
// The stop flag ends the event's road through the policy.
#include "ovcore-ai.h"
#include "ovcore-events-ai-analysis.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-events-event.h"
#include "ovcore-events-policy.h"
#include "ovcore-events-rule.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects.h"

#include <ovlog.h>

#include <algorithm>
#include <ctime>

#define DEBUG_TAG L"event.policy"

static unsigned long long EventId(const Event &event)
{
   return static_cast<unsigned long long>(event.getId());
}

bool EPRule::processEvent(Event *event, EventProcessingContext *context) const
{
   if (!matches(event, context))
      return false;
   const std::shared_ptr<NetObj> &source = context->source();
   ovlog_debug_tag(DEBUG_TAG, 6, L"Event %llu match EPP rule %u in chain \"%ls\"", EventId(*event), m_id + 1, m_chainName.cstr());
   EventRuleExecution *execution = event->recordRuleExecution(*this);

   uint32_t alarmId = 0;
   if ((m_flags & RF_GENERATE_ALARM) != 0)
   {
      alarmId = generateAlarm(event, source, execution);
      if ((alarmId != 0) && (execution != nullptr))
         execution->addEffect("alarm", alarmId, false, false, L"");
   }
   if (!m_actions.empty())
      executeActions(event, alarmId, execution);
   if (!m_timerCancellations.isEmpty())
      cancelTimers(event, alarmId, execution);
   if (m_actionProgram != nullptr)
   {
      StringBuffer errors;
      bool succeeded = executeActionScript(event, source, &errors);
      if (execution != nullptr)
         execution->addEffect("action-script", 0, false, !succeeded, succeeded ? L"" : errors.cstr());
   }
   updatePersistentStorage(event, execution);
   updateCustomAttributes(event, source, execution);
   requestDowntime(*event, source, execution);
   if (!m_aiAgentInstructions.isEmpty())
   {
      ProcessEventWithAIAssistant(event, source, m_aiAgentInstructions);
      if (execution != nullptr)
         execution->addEffect("ai-analysis", L"");
   }
   applyLogFlag(event, execution);

   if (callChains(event, context, execution))
      return true;
   return (m_flags & RF_STOP_PROCESSING) != 0;
}

void EPRule::applyLogFlag(Event *event, EventRuleExecution *execution) const
{
   if ((m_flags & RF_FORCE_LOG) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Force set of EF_LOG flag for event %llu", EventId(*event));
      event->setFlag(EF_LOG);
      if (execution != nullptr)
         execution->addEffect("log-flag", L"set");
   }
   else if ((m_flags & RF_FORCE_NO_LOG) != 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Force clear of EF_LOG flag for event %llu", EventId(*event));
      event->clearFlag(EF_LOG);
      if (execution != nullptr)
         execution->addEffect("log-flag", L"clear");
   }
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
         reportChainLoop(call.get(), context->chainName, target->getName());
         continue;
      }
      if (execution != nullptr)
         execution->addEffect("chain-call", target->getName());
      if (context->policy->enterChain(*target, event, context))
         return true;
   }
   return false;
}

// At most once a day per call: of threads that meet the loop at once, only
// the one whose swap wins reports it.
void EPRule::reportChainLoop(EPRuleChainCall *call, const wchar_t *callingChainName, const wchar_t *targetChainName) const
{
   int64_t now = static_cast<int64_t>(time(nullptr));
   int64_t last = call->lastLoopReport.load();
   if ((now - last <= 86399) || !call->lastLoopReport.compare_exchange_strong(last, now))
      return;
   uint32_t source = (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
   EventBuilder(SYS_EPP_CHAIN_LOOP, source)
       .param(L"callingChainName", callingChainName)
       .param(L"targetChainName", targetChainName)
       .param(L"ruleNumber", m_id + 1)
       .param(L"ruleGuid", m_guid.toString())
       .post();
}
