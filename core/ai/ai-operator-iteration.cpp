// One iteration of an AI operator: the daily token budget and the owner
// tested, the system and iteration prompts built from the state the
// operator carries between runs and the checks that woke it, a background
// conversation in which the model calls functions on the owner's behalf,
// the iteration report it ends with applied, or a counted failure; every
// iteration leaves an execution log record.
#include "ai-operator-instance.h"
#include "ovcore-ai-chats.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovtypes.h>

#include <algorithm>
#include <cstring>

namespace
{
// AIOperatorClockNow counts seconds since 1970, so dividing by this yields UTC days, and the token
// budget resets at midnight UTC rather than local midnight.
constexpr time_t SECONDS_PER_DAY = 86400;
// Counted in wide characters, since processResponse cuts the focus after converting it from UTF-8.
constexpr size_t MAX_FOCUS_LENGTH = 255;

std::function<void(const AIOperatorFailureEvent &)> &FailureEventPoster()
{
   // A function-local static is built on first use, so a poster set early in start-up is not lost
   // to initialization order. While none is set it tests false, and handleFailure then raises no
   // event.
   static std::function<void(const AIOperatorFailureEvent &)> poster;
   return poster;
}

// An object or array as its compact JSON text, a string as itself; false
// for any other member, which keeps the stored text.
bool StateText(json_t *member, std::string *text)
{
   // Jansson's type tests accept a null pointer, so a member absent from the report falls through
   // to the false return and the stored text survives. An empty string is still a string and
   // clears the text.
   if (json_is_string(member))
   {
      *text = json_string_value(member);
      return true;
   }
   if (!json_is_object(member) && !json_is_array(member))
      return false;
   char *dump = json_dumps(member, JSON_COMPACT);
   *text = dump;
   free(dump);
   return true;
}

// The report's delay in seconds: a number, or a number as text. Only its
// place against the interval bounds matters, so fractions are dropped and a
// huge value stays huge.
int64_t ReportDelay(json_t *member)
{
   constexpr double LARGEST_DELAY = 1e15;
   // Only a JSON real is handled below; integers and numeric text go to LLMJsonInteger.
   if (!json_is_real(member))
      return LLMJsonInteger(member);
   double seconds = json_real_value(member);
   // The cap comes before the cast because converting a double too large for int64_t is undefined.
   // 90.7 becomes 90, 1e20 becomes 1e15, and zero or a negative value becomes 0.
   return (seconds > 0) ? static_cast<int64_t>(std::min(seconds, LARGEST_DELAY)) : 0;
}

// The fired checks as the model reads them, in firing order.
std::string TriggeredChecksText(const std::vector<AIOperatorInterrupt> &triggered)
{
   json_t *list = json_array();
   for (const AIOperatorInterrupt &interrupt : triggered)
   {
      // JSON_DECODE_ANY also admits bare values, so a payload of 42 or {"load":9} is embedded as
      // JSON instead of as quoted text. A payload that does not parse is passed on as a plain
      // string.
      json_t *payload = json_loads(interrupt.payload.c_str(), JSON_DECODE_ANY, nullptr);
      if (payload == nullptr)
         payload = json_string(interrupt.payload.c_str());
      // The "o" format hands the payload reference to the new object, and json_array_append_new
      // hands that object to the list, so the single json_decref of the list releases everything.
      json_array_append_new(list, json_pack("{s:I,s:s,s:s,s:o}", "id", static_cast<json_int_t>(interrupt.checkId), "name",
                                            interrupt.checkName.c_str(), "fired_at", FormatISO8601Timestamp(interrupt.firedAt).c_str(),
                                            "payload", payload));
   }
   char *text = json_dumps(list, JSON_COMPACT);
   std::string result = text;
   free(text);
   json_decref(list);
   return result;
}

// Sets the thread's operator and token collector for one conversation and
// restores both afterwards, so pool threads carry nothing between tasks.
class ConversationScope
{
 public:
   // The initializers save the previous operator and collector before the body installs the new
   // operator. The usage object must outlive this scope, because the collector holds a bare
   // pointer to it.
   ConversationScope(const std::shared_ptr<AIOperatorInstance> &instance, LLMTokenUsage *usage)
       : m_previousOperator(GetCurrentAIOperator()), m_previousCollector(SetLLMTokenUsageCollector(usage))
   {
      SetCurrentAIOperator(instance);
   }
   ~ConversationScope()
   {
      SetLLMTokenUsageCollector(m_previousCollector);
      SetCurrentAIOperator(m_previousOperator);
   }

 private:
   std::shared_ptr<AIOperatorInstance> m_previousOperator;
   LLMTokenUsage *m_previousCollector;
};
} // namespace

void SetAIOperatorFailureEventPoster(std::function<void(const AIOperatorFailureEvent &)> poster)
{
   FailureEventPoster() = std::move(poster);
}

// Asked again before each iteration, since an account can be disabled or lose its right after the
// operator was created. The error text is written only when the answer is false.
bool AIOperatorInstance::ownerMayRun(std::wstring *error) const
{
   uint32_t rcc = ValidateAIOperatorOwner(m_ownerUserId);
   if (rcc != RCC_SUCCESS)
      *error = L"Owner account [" + std::to_wstring(m_ownerUserId) +
               ((rcc == RCC_ACCOUNT_DISABLED) ? L"] is disabled" : L"] does not exist or does not have AI assistant access right");
   return rcc == RCC_SUCCESS;
}

// Reads members directly, so the caller must hold m_lock. The persona has to come before the
// instructions, because the heading of the instructions refers to the "persona and system rules
// above".
std::string AIOperatorInstance::buildSystemPrompt() const
{
   std::string prompt = GetAIOperatorSystemPrompt();
   if (!m_personaPrompt.empty())
      prompt += "\n\nOPERATOR PERSONA:\n" + m_personaPrompt;
   if (!m_instructions.empty())
      prompt += "\n\nSTANDING INSTRUCTIONS (written by you on earlier iterations; persona and system rules above take precedence):\n" +
                m_instructions;
   return prompt;
}

// The caller holds m_lock, which appendChecksToPrompt also requires. execute raises m_iteration
// first, so the number shown is that of the run now starting. Empty state adds no tag at all, so
// the model never sees a blank section.
std::string AIOperatorInstance::buildIterationPrompt(const std::vector<AIOperatorInterrupt> &triggered) const
{
   std::string prompt = "Perform one monitoring iteration now according to your instructions.\n<iteration>" + std::to_string(m_iteration) +
                        "</iteration>\n<interval_bounds>min=" + std::to_string(m_minInterval) + " max=" + std::to_string(m_maxInterval) +
                        "</interval_bounds>";
   if (!m_scopeFilter.empty())
      prompt += "\n<scope>" + m_scopeFilter + "</scope>";
   if (!m_currentFocus.empty())
      prompt += "\n<current_focus>" + AIUtf8Text(m_currentFocus) + "</current_focus>";
   if (!m_watchList.empty())
      prompt += "\n<watch_list>" + m_watchList + "</watch_list>";
   if (!m_memento.empty())
      prompt += "\n<memento>" + m_memento + "</memento>";
   appendChecksToPrompt(prompt);
   if (!triggered.empty())
      prompt += "\n<triggered_checks>" + TriggeredChecksText(triggered) + "</triggered_checks>";
   return prompt;
}

// Both false returns come before the first member is assigned, so an unusable reply leaves focus,
// watch list, memento and instructions as they were, and execute counts a failure. Once an object
// is parsed, the report is accepted even if members are missing.
bool AIOperatorInstance::processResponse(const char *reply, time_t now)
{
   // A reply that is a JSON array is no report, even when an object stands
   // inside it.
   const char *first = reply + strspn(reply, " \t\r\n");
   const char *start = strchr(reply, '{');
   if ((start == nullptr) || (*first == '['))
      return false;
   json_error_t error;
   // Disabling the end-of-input check lets the model add words after the closing brace, while
   // strchr has skipped any before the opening one. Only the first brace is tried, so a brace in
   // the leading text makes the parse fail.
   json_t *report = json_loads(start, JSON_DISABLE_EOF_CHECK, &error);
   if (!json_is_object(report))
   {
      json_decref(report);
      return false;
   }

   int64_t delay = ReportDelay(json_object_get(report, "next_execution_time"));
   // With bounds of 300 and 3600, a delay of 90.5 schedules the next run 300 seconds from now and
   // one of 1e20 schedules it after 3600. std::clamp requires that the minimum not exceed the
   // maximum.
   m_nextExecutionTime = now + std::clamp<int64_t>(delay, m_minInterval, m_maxInterval);
   json_t *focus = json_object_get(report, "current_focus");
   if (json_is_string(focus))
      m_currentFocus = AIWideText(json_string_value(focus)).substr(0, MAX_FOCUS_LENGTH);
   StateText(json_object_get(report, "watch_list"), &m_watchList);
   StateText(json_object_get(report, "memento"), &m_memento);
   json_t *explanation = json_object_get(report, "explanation");
   // Unlike focus, watch list and memento, the explanation is not carried over: a report without
   // one empties it, so the log never repeats the text of an earlier run.
   m_lastExplanation = json_is_string(explanation) ? AIWideText(json_string_value(explanation)) : std::wstring();
   json_t *instructions = json_object_get(report, "instructions");
   if (json_is_string(instructions))
   {
      // A lock on the instructions does not fail the iteration. The rest of the report stays
      // applied, and the note added to the explanation reaches the execution log through execute.
      if (m_instructionsLocked)
      {
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4, L"AI operator [%u] \"%ls\" returned standing instructions but they are locked, update ignored",
                         m_id, m_name.c_str());
         m_lastExplanation += L"\n[standing instructions update ignored: locked by administrator]";
      }
      else
      {
         uint32_t cutLength = setInstructions(json_string_value(instructions), now);
         if (cutLength != 0)
            m_lastExplanation += L"\n[standing instructions truncated to " + std::to_wstring(cutLength) + L" bytes]";
      }
   }
   json_decref(report);
   wchar_t nextTime[TIMESTAMP_TEXT_SIZE];
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" iteration %u completed, next execution at %ls", m_id,
                   m_name.c_str(), m_iteration, FormatTimestamp(m_nextExecutionTime, nextTime));
   ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 6, L"AI operator [%u] explanation: %ls", m_id, m_lastExplanation.c_str());
   return true;
}

// With a limit of 3, the first and second failures in a row each schedule a retry after the
// minimum interval, and the third disables the operator. A completed iteration resets the count,
// while one skipped for its budget leaves it alone.
void AIOperatorInstance::handleFailure(const wchar_t *error, time_t now)
{
   m_consecutiveFailures++;
   m_lastExplanation = error;
   if (m_consecutiveFailures < ConfigReadInt(L"AIOperator.MaxConsecutiveFailures", 3))
   {
      m_nextExecutionTime = now + m_minInterval;
      wchar_t retryTime[TIMESTAMP_TEXT_SIZE];
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" iteration %u failed (%ls), retry at %ls", m_id, m_name.c_str(),
                      m_iteration, error, FormatTimestamp(m_nextExecutionTime, retryTime));
      return;
   }
   m_enabled = false;
   ovlog_write_tag(OVLOG_WARNING, AI_OPERATOR_DEBUG_TAG,
                   L"AI operator [%u] \"%ls\" disabled after %d consecutive failures (last error: %ls)", m_id, m_name.c_str(),
                   m_consecutiveFailures, error);
   // The poster runs while the caller still holds the operator's lock, so by the lock order it
   // must not take the registry lock.
   if (FailureEventPoster())
      FailureEventPoster()(AIOperatorFailureEvent{AIOperatorEventSource(0), m_id, m_name, m_consecutiveFailures, error});
}

char *AIOperatorInstance::converse(const std::string &systemPrompt, const std::string &prompt, uint32_t owner, const std::string &slot,
                                   LLMTokenUsage *usage)
{
   Chat chat(nullptr, nullptr, owner, systemPrompt.c_str(), false, true);
   chat.setMemorySource('O', m_id);
   if (!slot.empty())
      chat.setProviderSlot(slot.c_str());
   // Declared before the request so that functions the model calls find the operator through
   // GetCurrentAIOperator. The scope ends only after sendRequest has returned its result.
   ConversationScope scope(shared_from_this(), usage);
   return chat.sendRequest(prompt.c_str(), nullptr);
}

// The lock is held while the prompts are built and again while the reply is applied, but not
// during the conversation between them. Each path out ends in clearExecutingState; without it
// beginExecution would refuse every later run.
void AIOperatorInstance::execute()
{
   int64_t startMs = GetMonotonicClockTime();
   std::unique_lock<std::recursive_mutex> lock(m_lock);
   time_t now = AIOperatorClockNow();
   std::vector<AIOperatorInterrupt> triggered;
   // Swapping takes the whole queue at once, so a check firing during the conversation lands in
   // the emptied queue and wakes the next iteration. Interrupts taken here are not put back if
   // this run is skipped or fails.
   triggered.swap(m_pendingInterrupts);
   m_interruptPending = false;

   uint32_t day = static_cast<uint32_t>(now / SECONDS_PER_DAY);
   if (m_usageDay != day)
   {
      m_usageDay = day;
      m_tokensUsed = 0;
   }
   wchar_t status = 0;
   std::wstring ownerError;
   // The budget is tested only before a run, so a run started with 9,999 of 10,000 tokens used may
   // go past it. A budget of 0 means no limit.
   if ((m_dailyTokenBudget != 0) && (m_tokensUsed >= m_dailyTokenBudget))
   {
      // The start of the next UTC day: at 1700000000 the day is 19675, so the next run is set for
      // 19676 * 86400 = 1700006400, when the usage count starts afresh.
      m_nextExecutionTime = static_cast<time_t>(day + 1) * SECONDS_PER_DAY;
      m_lastExplanation = L"Daily token budget exhausted";
      wchar_t nextTime[TIMESTAMP_TEXT_SIZE];
      ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 5, L"AI operator [%u] \"%ls\" skipped (daily token budget exhausted), next execution at %ls", m_id,
                      m_name.c_str(), FormatTimestamp(m_nextExecutionTime, nextTime));
      if (!triggered.empty())
         ovlog_debug_tag(AI_OPERATOR_DEBUG_TAG, 4,
                         L"AI operator [%u] \"%ls\" dropped %d pending check interrupt(s) because daily token budget is exhausted", m_id,
                         m_name.c_str(), static_cast<int>(triggered.size()));
      status = L'S';
   }
   else if (!ownerMayRun(&ownerError))
   {
      handleFailure(ownerError.c_str(), now);
      status = L'F';
   }
   // A nonzero status means the model is not asked. The run is logged with no duration or tokens,
   // and neither the iteration number nor the last execution time moves.
   if (status != 0)
   {
      logExecution(status, 0, 0, 0, m_lastExplanation.c_str());
      saveToDatabase();
      lock.unlock();
      clearExecutingState();
      return;
   }

   m_iteration++;
   m_lastExecutionTime = now;
   std::string systemPrompt = buildSystemPrompt();
   std::string prompt = buildIterationPrompt(triggered);
   // Slot and owner are copied under the lock because converse runs without it, when a request may
   // change either.
   std::string slot = m_modelSlot;
   uint32_t owner = m_ownerUserId;
   // People may change the operator, and its checks queue interrupts for
   // the next iteration, while the model works.
   lock.unlock();
   LLMTokenUsage usage;
   char *reply = converse(systemPrompt, prompt, owner, slot, &usage);
   int64_t endMs = GetMonotonicClockTime();

   lock.lock();
   // Tokens are charged before the reply is judged, so a failed conversation also counts against
   // the budget.
   m_tokensUsed += usage.inputTokens + usage.outputTokens;
   // The clock is read again so that the next delay runs from the end of the conversation: a run
   // started at 1000 that took 40 seconds and asked for 600 is next due at 1640.
   now = AIOperatorClockNow();
   if (reply == nullptr)
   {
      handleFailure(L"No response from assistant", now);
      status = L'F';
   }
   else if (processResponse(reply, now))
   {
      m_consecutiveFailures = 0;
      status = L'C';
   }
   else
   {
      handleFailure(L"Cannot parse assistant response", now);
      status = L'F';
   }
   MemFree(reply);
   logExecution(status, static_cast<uint32_t>(endMs - startMs), usage.inputTokens, usage.outputTokens, m_lastExplanation.c_str());
   // Released first because the registry test must not be made under the operator's lock, which
   // comes second in the lock order.
   lock.unlock();
   // A deleted operator's row is not written back.
   if (IsAIOperatorRegistered(m_id))
   {
      lock.lock();
      saveToDatabase();
      lock.unlock();
   }
   // Comes after the last write, since it also removes the rows a run wrote for an operator
   // deleted meanwhile.
   clearExecutingState();
}

// Runs the iteration on the calling thread and returns when it is over. True means that it ran,
// not that it succeeded; false means an unknown id or a run already under way.
bool ExecuteAIOperatorIteration(uint32_t id)
{
   auto instance = GetAIOperatorInstance(id);
   if ((instance == nullptr) || !instance->beginExecution())
      return false;
   instance->execute();
   return true;
}
