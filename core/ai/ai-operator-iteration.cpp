// One iteration of an AI operator: the budget and owner tests, the prompt
// with the state the operator carries between runs, the assistant's answer
// and the iteration report it holds, or a counted failure. The iteration
// goes through the assistant's one-shot query, which has no system prompt
// or functions yet, so the model sees only the iteration's own prompt.
#include "ai-operator-instance.h"
#include "ovcore-ai-operators.h"
#include "ovcore-ai.h"
#include "ovcore-kernel-configvars.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovtypes.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr time_t SECONDS_PER_DAY = 86400;
constexpr size_t MAX_FOCUS_LENGTH = 255;

// An object or array as its compact JSON text, a string as itself; false
// for any other member, which keeps the stored text.
bool StateText(json_t *member, std::string *text)
{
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
} // namespace

bool AIOperatorInstance::ownerMayRun(std::wstring *error) const
{
   uint32_t rcc = ValidateAIOperatorOwner(m_ownerUserId);
   if (rcc != RCC_SUCCESS)
      *error = L"Owner account [" + std::to_wstring(m_ownerUserId) +
               ((rcc == RCC_ACCOUNT_DISABLED) ? L"] is disabled" : L"] does not exist or does not have AI assistant access right");
   return rcc == RCC_SUCCESS;
}

std::string AIOperatorInstance::buildIterationPrompt() const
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
   return prompt;
}

bool AIOperatorInstance::processResponse(const char *reply, time_t now)
{
   const char *start = strchr(reply, '{');
   if (start == nullptr)
      return false;
   json_error_t error;
   json_t *report = json_loads(start, JSON_DISABLE_EOF_CHECK, &error);
   if (!json_is_object(report))
   {
      json_decref(report);
      return false;
   }

   json_t *delay = json_object_get(report, "next_execution_time");
   json_int_t seconds = json_is_integer(delay) ? json_integer_value(delay) : 0;
   m_nextExecutionTime = now + std::clamp<json_int_t>(seconds, m_minInterval, m_maxInterval);
   json_t *focus = json_object_get(report, "current_focus");
   if (json_is_string(focus))
      m_currentFocus = AIWideText(json_string_value(focus)).substr(0, MAX_FOCUS_LENGTH);
   StateText(json_object_get(report, "watch_list"), &m_watchList);
   StateText(json_object_get(report, "memento"), &m_memento);
   json_t *explanation = json_object_get(report, "explanation");
   m_lastExplanation = json_is_string(explanation) ? AIWideText(json_string_value(explanation)) : std::wstring();
   json_t *instructions = json_object_get(report, "instructions");
   if (json_is_string(instructions))
   {
      if (m_instructionsLocked)
      {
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
   return true;
}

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
}

void AIOperatorInstance::execute()
{
   m_executing = true;
   runIteration();
   // A deleted operator's row is not written back.
   if (IsAIOperatorRegistered(m_id))
      saveToDatabase();
   clearExecutingState();
}

void AIOperatorInstance::runIteration()
{
   std::unique_lock<std::recursive_mutex> lock(m_lock);
   time_t now = time(nullptr);
   uint32_t day = static_cast<uint32_t>(now / SECONDS_PER_DAY);
   if (m_usageDay != day)
   {
      m_usageDay = day;
      m_tokensUsed = 0;
   }
   if ((m_dailyTokenBudget != 0) && (m_tokensUsed >= m_dailyTokenBudget))
   {
      m_nextExecutionTime = (day + 1) * SECONDS_PER_DAY;
      m_lastExplanation = L"Daily token budget exhausted";
      return;
   }
   std::wstring ownerError;
   if (!ownerMayRun(&ownerError))
   {
      handleFailure(ownerError.c_str(), now);
      return;
   }
   m_iteration++;
   m_lastExecutionTime = now;
   std::string prompt = buildIterationPrompt();
   std::string slot = m_modelSlot.empty() ? "background" : m_modelSlot;
   uint32_t owner = m_ownerUserId;
   // The conversation runs without the lock, so people may change the
   // operator while the model works.
   lock.unlock();
   char *reply = QueryAIAssistant(prompt.c_str(), nullptr, slot.c_str(), true, owner);
   lock.lock();

   now = time(nullptr);
   if (reply == nullptr)
      handleFailure(L"No response from assistant", now);
   else if (processResponse(reply, now))
      m_consecutiveFailures = 0;
   else
      handleFailure(L"Cannot parse assistant response", now);
   MemFree(reply);
}

bool ExecuteAIOperatorIteration(uint32_t id)
{
   auto instance = FindAIOperatorInstance(id);
   if (instance == nullptr)
      return false;
   instance->execute();
   return true;
}
