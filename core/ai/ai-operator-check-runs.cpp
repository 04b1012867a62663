// The runs of an operator's standing checks on the operators' pool: which
// checks are due, one run with its verdict and transition recorded, the
// execution log record of a firing or failing check, a check disabled after
// too many errors in a row, and the action a firing applies: an
// observation, or an interrupt that wakes the operator early.
//
// The operator's lock is held to copy a check's settings and to record the
// outcome, never while the script runs; the registry lock is taken only
// while no operator lock is held.
#include "ai-operator-instance.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>

#include <chrono>
#include <utility>

namespace
{
// A check whose action has this value records an observation when it fires; applyCheckAction
// treats every other value as a request for an interrupt.
constexpr int OBSERVE_ACTION = 1;

// One string, "check:", the id, ":" and the name.
std::string CheckReferences(uint32_t checkId, const std::wstring &checkName)
{
   // Check 7 named disk gives check:7:disk, and the function returns ["check:7:disk"]. Going
   // through jansson escapes quotes and backslashes in the name.
   std::string reference = "check:" + std::to_string(checkId) + ":" + AIUtf8Text(checkName);
   json_t *list = json_pack("[s]", reference.c_str());
   // The dumped text is a heap string that must be freed here. If the dump yields null, an empty
   // JSON list is returned instead, and free accepts the null.
   char *text = json_dumps(list, 0);
   std::string references = (text != nullptr) ? text : "[]";
   free(text);
   json_decref(list);
   return references;
}

// Reads the check's name directly, so the caller must hold the operator's lock, as
// recordCheckOutcome does.
std::wstring CheckMessage(const AIOperatorCheck &check, const wchar_t *what, const std::string &text)
{
   return L"Check [" + std::to_wstring(check.id) + L"] \"" + check.name + L"\" " + what + L": " + AIWideText(text);
}
} // namespace

// Marks a due check as running in the same locked pass that hands it out, so a later call cannot
// collect it again. The mark is cleared at the end of runCheck, so every collected check has to be
// passed there.
void AIOperatorInstance::collectDueChecks(int64_t now, std::vector<std::shared_ptr<AIOperatorCheck>> *checks)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   for (const auto &check : m_checks)
   {
      // A check with lastRun 1000 and interval 60 is skipped at 1059 and due at 1060.
      if (!check->enabled || check->running || (now < check->lastRun + check->interval))
         continue;
      check->running = true;
      checks->push_back(check);
   }
}

// Empties the queue and resets the flag under one lock, the counterpart of queueInterrupt;
// changing one without the other would leave the flag at odds with the queue.
void AIOperatorInstance::dropPendingInterrupts()
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   if (!m_pendingInterrupts.empty())
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4,
                      L"AI operator [%u] \"%ls\" dropped %d pending check interrupt(s) because instance is disabled", m_id, m_name.c_str(),
                      static_cast<int>(m_pendingInterrupts.size()));
   m_pendingInterrupts.clear();
   m_interruptPending = false;
}

void AIOperatorInstance::queueInterrupt(AIOperatorInterrupt interrupt)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   m_pendingInterrupts.push_back(std::move(interrupt));
   m_interruptPending = true;
}

// Works in the order copy, run, record, apply, save. The shared pointer keeps the check alive even
// if deleteCheck removes it from the list while the script runs.
void AIOperatorInstance::runCheck(const std::shared_ptr<AIOperatorCheck> &check)
{
   auto start = std::chrono::steady_clock::now();
   uint32_t timeLimit = ConfigReadULong(L"AIOperator.Checks.ExecutionTimeLimit", 10);
   std::shared_ptr<OVSL_Program> program;
   std::string compileError;
   uint32_t objectId, owner;
   std::wstring name;
   AICheckRights rights;
   {
      // The copies let the script run unlocked while modifyCheck changes the same check; the
      // shared program pointer keeps the compiled script in existence for the whole run.
      std::lock_guard<std::recursive_mutex> lock(m_lock);
      program = check->program;
      compileError = check->compileError;
      objectId = check->objectId;
      owner = m_ownerUserId;
      name = check->name;
      rights = check->scriptRights();
   }
   // A check without a compiled program is not skipped: it gets an error result with the
   // compiler's text, so it is logged and counted towards the error limit like a failing script.
   AICheckResult result = (program != nullptr) ? ExecuteAICheckScript(program, objectId, name.c_str(), timeLimit, owner, rights)
                                               : AICheckError("compilation error: " + compileError);

   // Taken after the script has ended, from the clock that tests can replace. The duration comes
   // from the steady clock instead, which changes of the system time do not affect.
   int64_t now = AIOperatorClockNow();
   auto durationMs =
       static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
   CheckOutcome outcome = recordCheckOutcome(*check, result, now, durationMs);
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, (outcome.transition == AICheckTransition::NONE) ? 7 : 5,
                   L"AI operator [%u] \"%ls\": standing check [%u] \"%ls\" run completed in %u ms (verdict=%hs, transition=%d)", m_id,
                   getName().c_str(), check->id, name.c_str(), durationMs, AICheckVerdictName(result.verdict),
                   static_cast<int>(outcome.transition));
   // Applied before the running mark is cleared, so the same check cannot be collected again while
   // its action is still under way.
   applyCheckAction(result, outcome, now);

   // Asked before m_lock is taken, to keep to the lock order described above.
   bool registered = IsAIOperatorRegistered(m_id);
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   // The list may have changed during the script, so the check is looked up afresh, and the
   // pointer comparison accepts only this very object. The lock is held through the save, so
   // deleteCheck cannot remove the check between the test and the write.
   int index = findCheckIndex(check->id);
   // A deleted check or operator leaves no row behind its run.
   if (registered && outcome.changed && (index >= 0) && (m_checks[index] == check))
      check->saveToDatabase();
   check->running = false;
}

// Updates the check under the lock and returns copies of what applyCheckAction needs, so that the
// action can be applied without the lock.
AIOperatorInstance::CheckOutcome AIOperatorInstance::recordCheckOutcome(AIOperatorCheck &check, const AICheckResult &result, int64_t now,
                                                                        uint32_t durationMs)
{
   std::lock_guard<std::recursive_mutex> lock(m_lock);
   CheckOutcome outcome{};
   // Judged against the verdict and firing time the previous run left behind, so it must come
   // before recordRun, which takes the transition as input.
   outcome.transition =
       EvaluateAICheckTransition(check.lastVerdict, check.lastFire, now, check.cooldown, check.renotifyInterval, result.verdict);
   outcome.changed = check.recordRun(now, result, outcome.transition);
   if (outcome.transition == AICheckTransition::ERROR)
   {
      uint32_t limit = ConfigReadULong(L"AIOperator.Checks.MaxConsecutiveErrors", 5);
      std::wstring message = CheckMessage(check, L"failed", result.error);
      // With a limit of 5, a count of 4 is only logged and a count of 5 disables the check; a
      // limit of 0 never disables. The test of enabled keeps a check that was switched off during
      // its run from being reported as disabled here.
      if ((limit != 0) && (check.consecutiveErrors >= limit) && check.enabled)
      {
         check.enabled = false;
         check.modified = now;
         outcome.disabled = true;
         message += L" (check disabled after " + std::to_wstring(check.consecutiveErrors) + L" consecutive errors)";
      }
      // logExecution takes m_lock again, which works because the mutex is recursive. The token
      // counts are zero since a check runs without the model.
      logExecution(L'E', durationMs, 0, 0, message.c_str());
   }
   else if ((outcome.transition == AICheckTransition::FIRED) || (outcome.transition == AICheckTransition::RENOTIFIED))
   {
      const wchar_t *what = (outcome.transition == AICheckTransition::FIRED) ? L"fired" : L"re-notified";
      logExecution(L'K', durationMs, 0, 0, CheckMessage(check, what, result.title).c_str());
   }
   // Read from the check as it is now, not from the copies made before the script, so an edit of
   // the action made during the run already applies to this firing.
   outcome.action = check.action;
   outcome.operatorEnabled = m_enabled;
   outcome.checkId = check.id;
   outcome.checkName = check.name;
   outcome.objectId = check.objectId;
   outcome.consecutiveErrors = check.consecutiveErrors;
   return outcome;
}

void AIOperatorInstance::applyCheckAction(const AICheckResult &result, const CheckOutcome &outcome, int64_t now)
{
   std::wstring name = getName();
   const wchar_t *checkName = outcome.checkName.c_str();
   std::string references = CheckReferences(outcome.checkId, outcome.checkName);
   if ((outcome.transition == AICheckTransition::FIRED) || (outcome.transition == AICheckTransition::RENOTIFIED))
   {
      // An observation is recorded even when the operator is disabled; only an interrupt depends
      // on the enabled state captured with the outcome.
      if (outcome.action == OBSERVE_ACTION)
      {
         RecordAIOperatorObservation(*this, result.severity, result.title.c_str(),
                                     result.details.empty() ? nullptr : result.details.c_str(), references.c_str(), outcome.objectId);
      }
      else if (outcome.operatorEnabled)
      {
         queueInterrupt(AIOperatorInterrupt{outcome.checkId, AIUtf8Text(outcome.checkName), BuildAICheckPayload(result), now});
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\": interrupt queued by standing check [%u] \"%ls\"", m_id,
                         name.c_str(), outcome.checkId, checkName);
      }
      else
      {
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4,
                         L"AI operator [%u] \"%ls\": interrupt from standing check [%u] \"%ls\" dropped because instance is disabled", m_id,
                         name.c_str(), outcome.checkId, checkName);
      }
   }
   // Only an ERROR transition sets disabled, so a run that fired or re-notified ends here.
   if (!outcome.disabled)
      return;
   ovlog_write_tag(
       OVLOG_WARNING, AI_OPERATOR_DEBUG_TAG,
       L"Standing check [%u] \"%ls\" of AI operator instance [%u] \"%ls\" disabled after %u consecutive errors (last error: %hs)",
       outcome.checkId, checkName, m_id, name.c_str(), outcome.consecutiveErrors, result.error.c_str());
   // Besides the server log, the disabling is recorded as an observation on the check's object,
   // with the last error as its details.
   std::string title = "Standing check \"" + AIUtf8Text(outcome.checkName) + "\" disabled after " +
                       std::to_string(outcome.consecutiveErrors) + " consecutive errors";
   RecordAIOperatorObservation(*this, 1, title.c_str(), result.error.c_str(), references.c_str(), outcome.objectId);
}
