// The AI operators' scheduler: every 30 seconds it hands the pool
// "AI-OPERATOR" the standing checks that are due and the operators whose
// next run has come, or whose "wake" checks fired at least the interrupt
// cooldown after their last start. It also starts the operators' part of
// the assistant: system prompt, model functions, pool and thread.
#include "ai-operator-instance.h"
#include "ai-periodic-thread.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovshutdown.h>
#include <ovthreadpool.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Each pass first collects due work from the registered operators and then queues it, so checks
// and iterations run on pool threads and not on the scheduler's. An operator taken for a run is
// already marked as started, so it must either be executed or have its executing state cleared.
constexpr uint64_t SCHEDULER_INTERVAL_SECONDS = 30;

std::once_flag s_startOnce;
AIPeriodicThread s_scheduler;

// Holds shared pointers to both, so the operator and the check stay alive until the queued task
// has finished.
struct DueCheck
{
   std::shared_ptr<AIOperatorInstance> instance;
   std::shared_ptr<AIOperatorCheck> check;
};
} // namespace

ThreadPool *GetAIOperatorThreadPool()
{
   // Created on the first call, which is also the only time the two sizes are read from the
   // configuration.
   static ThreadPool *pool = ThreadPoolCreate(L"AI-OPERATOR", ConfigReadInt(L"ThreadPool.AIOperator.BaseSize", 4),
                                              ConfigReadInt(L"ThreadPool.AIOperator.MaxSize", 16));
   return pool;
}

bool AIOperatorInstance::takeDueIteration(int64_t now, int64_t cooldown)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   if (!m_enabled)
      return false;
   // A pending interrupt can bring a run forward, but not within the cooldown. With a last start
   // at 1000 and a cooldown of 60, an interrupt is held back at 1030 and due at 1060.
   // beginExecution is called only when the run is due, under the same lock as the test.
   bool due = (now >= m_nextExecutionTime) || (m_interruptPending && (now - m_lastExecutionTime >= cooldown));
   return due && beginExecution();
}

int RunAIOperatorSchedulerPass()
{
   // Read on every pass, so the switch works without a restart.
   if (!ConfigReadBoolean(L"AIOperator.Enabled", true))
      return 0;
   ThreadPool *pool = GetAIOperatorThreadPool();
   int64_t now = AIOperatorClockNow();
   int64_t cooldown = ConfigReadInt(L"AIOperator.InterruptCooldown", 60);

   std::vector<std::shared_ptr<AIOperatorInstance>> runs;
   std::vector<DueCheck> checks;
   ForEachRegisteredAIOperator(
       [&](const std::shared_ptr<AIOperatorInstance> &instance)
       {
          if (!instance->isEnabled())
          {
             // Interrupts of a disabled operator are dropped, so old ones do not start a run once
             // it is enabled again.
             if (instance->isInterruptPending())
                instance->dropPendingInterrupts();
             return;
          }
          if (instance->takeDueIteration(now, cooldown))
             runs.push_back(instance);
          std::vector<std::shared_ptr<AIOperatorCheck>> due;
          instance->collectDueChecks(now, &due);
          for (auto &check : due)
             checks.push_back({instance, std::move(check)});
       });

   for (const DueCheck &due : checks)
   {
      if (IsShutdownInProgress())
         break;
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 7, L"Running standing check [%u] \"%ls\" of AI operator instance [%u]", due.check->id,
                      due.check->name.c_str(), due.instance->getId());
      ThreadPoolExecuteTask(pool, [due]() { due.instance->runCheck(due.check); });
   }
   int queued = 0;
   for (const auto &instance : runs)
   {
      if (IsShutdownInProgress())
      {
         // This run was already marked as started but will not be queued, so the mark is taken
         // back. The loop goes on to do this for the remaining operators.
         instance->clearExecutingState();
         continue;
      }
      // Read before the iteration takes the interrupts.
      bool triggered = instance->isInterruptPending();
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"Executing AI operator instance [%u] \"%ls\"%ls", instance->getId(),
                      instance->getName().c_str(), triggered ? L" (triggered by standing check)" : L"");
      ThreadPoolExecuteTask(pool, [instance]() { instance->execute(); });
      queued++;
   }
   // Counts iterations only, not standing checks.
   return queued;
}

void StartAIOperatorExecution()
{
   // Outside the call_once, so each call rebuilds the prompt while registration, pool and thread
   // are set up once.
   BuildAIOperatorSystemPrompt();
   std::call_once(s_startOnce,
                  []()
                  {
                     RegisterAIOperatorObservationFunction();
                     RegisterAIOperatorCheckFunctions();
                     GetAIOperatorThreadPool();
                     s_scheduler.start(
                         SCHEDULER_INTERVAL_SECONDS, []() { RunAIOperatorSchedulerPass(); }, AI_OPERATOR_DEBUG_TAG,
                         L"AI operator scheduler thread started", L"AI operator scheduler thread stopped");
                  });
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 2, L"AI operator subsystem initialized (%d instances)",
                   static_cast<int>(GetAIOperatorInstances().size()));
}

void StopAIOperatorScheduler()
{
   s_scheduler.stop();
}
