// The AI assistant's analysis of a new incident: a background request on
// the "analytical" slot whose answer is posted as the incident's
// AI-generated comment and, when the rule asks for it, whose suggested
// assignee gets the incident.
#include "ovcore-ai-chats.h"
#include "ovcore-ai-functions.h"
#include "ovcore-ai-providers.h"
#include "ovcore-ai-skills.h"
#include "ovcore-ai.h"
#include "ovcore-events-ai-analysis.h"
#include "ovcore-events-incidents.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects-netobj.h"

#include <ovlog.h>
#include <ovthreadpool.h>
#include <ovunicode.h>

#include <string>

namespace
{
const wchar_t INCIDENT_AI_DEBUG_TAG[] = L"ai.assistant";

std::string AnalysisDepthText(int depth)
{
   if (depth == 0)
      return "ANALYSIS DEPTH: Quick\nPerform a brief analysis:\n1. Get incident details using get-incident-details\n"
             "2. Identify the primary issue from linked alarms\n3. Suggest immediate actions if any\n";
   if (depth == 1)
      return "ANALYSIS DEPTH: Standard\nPerform a comprehensive analysis:\n1. Get incident details using get-incident-details\n"
             "2. Get related events using get-incident-related-events\n3. Check for similar historical incidents using get-incident-history\n"
             "4. Analyze patterns and correlations\n5. Suggest remediation steps\n";
   return "ANALYSIS DEPTH: Thorough\nPerform an in-depth analysis:\n1. Get incident details using get-incident-details\n"
          "2. Get related events using get-incident-related-events with extended time window\n"
          "3. Analyze topology context using get-incident-topology-context\n4. Review historical incidents using get-incident-history\n"
          "5. Look for related alarms that should be linked\n6. Perform root cause analysis\n7. Provide detailed remediation recommendations\n";
}

// The function is the incident-analysis skill's; a global one of that name
// comes first.
std::shared_ptr<AssistantFunction> FindSuggestionFunction()
{
   std::shared_ptr<AssistantFunction> function = FindAIFunction("suggest-incident-assignee");
   return (function != nullptr) ? function : FindAISkillFunction("suggest-incident-assignee", GetAIDisabledSkills());
}

void AssignSuggestedUser(uint32_t incidentId)
{
   std::shared_ptr<AssistantFunction> function = FindSuggestionFunction();
   std::string result;
   json_t *arguments = json_pack("{s:i}", "incident_id", static_cast<json_int_t>(incidentId));
   if (IsAIFunctionDisabled("suggest-incident-assignee"))
      result = "Error: function is disabled by administrator";
   else if (function == nullptr)
      result = "Error: function not found";
   else
      result = CallAIFunction(*function, "suggest-incident-assignee", arguments, 0);
   json_decref(arguments);
   json_t *suggestion = json_loads(result.c_str(), 0, nullptr);
   uint32_t userId = static_cast<uint32_t>(LLMJsonInteger(json_object_get(suggestion, "suggestedUserId")));
   json_decref(suggestion);
   if (userId == 0)
      return;
   uint32_t rcc = AssignIncident(incidentId, userId, 0);
   if (rcc == 0)
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"AI auto-assigned incident [%u] to user [%u]", incidentId, userId);
   else
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"Failed to auto-assign incident [%u] to user [%u], rcc=%u", incidentId, userId, rcc);
}
} // namespace

std::string BuildIncidentAnalysisPrompt(uint32_t incidentId, int depth, const char *instructions)
{
   std::string prompt = "Analyze incident #" + std::to_string(incidentId) + " using the available incident analysis functions.\n\n";
   prompt += AnalysisDepthText(depth);
   if ((instructions != nullptr) && (*instructions != 0))
      prompt.append("\n\nADDITIONAL INSTRUCTIONS:\n").append(instructions);
   prompt += "\n\nOUTPUT REQUIREMENTS:\n- Provide your analysis as a structured report\n- Include a summary section at the beginning\n"
             "- List any correlated alarms that should be linked\n- Suggest an assignee if appropriate using suggest-incident-assignee\n"
             "- The analysis will be posted as an incident comment\n";
   return prompt;
}

void RunIncidentAIAnalysis(uint32_t incidentId, int depth, bool autoAssign, const std::string &instructions)
{
   ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"Starting AI analysis for incident [%u], depth=%d, autoAssign=%ls", incidentId, depth,
                   autoAssign ? L"true" : L"false");
   std::shared_ptr<Incident> incident = FindIncidentById(incidentId);
   if (incident == nullptr)
   {
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"AI analysis cancelled: incident [%u] not found", incidentId);
      return;
   }
   std::shared_ptr<NetObj> source = FindObjectById(incident->getSourceObjectId());
   Chat chat(source.get(), nullptr, 0, GetAIAutonomousSystemPrompt(), false, true);
   chat.setProviderSlot("analytical");
   char *answer = chat.sendRequest(BuildIncidentAnalysisPrompt(incidentId, depth, instructions.c_str()).c_str(), nullptr);
   if (answer == nullptr)
   {
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"AI analysis for incident [%u] did not produce a response", incidentId);
      return;
   }
   ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"AI analysis completed for incident [%u], response length=%d", incidentId,
                   static_cast<int>(strlen(answer)));
   wchar_t *comment = WideStringFromUTF8String((std::string("[AI Analysis Report]\n\n") + answer).c_str());
   free(answer);
   uint32_t commentId;
   uint32_t rcc = AddIncidentComment(incidentId, comment, 0, &commentId, true);
   MemFree(comment);
   if (rcc != 0)
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"Failed to add AI analysis comment to incident [%u], rcc=%u", incidentId, rcc);
   if (autoAssign)
      AssignSuggestedUser(incidentId);
}

void SpawnIncidentAIAnalysis(uint32_t incidentId, int depth, bool autoAssign, const wchar_t *instructions)
{
   ThreadPool *pool = GetAITaskThreadPool();
   if (pool == nullptr)
   {
      ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 4, L"Cannot spawn incident AI analysis: AI task thread pool not initialized");
      return;
   }
   char *utf8 = UTF8StringFromWideString((instructions != nullptr) ? instructions : L"");
   std::string text = utf8;
   MemFree(utf8);
   ThreadPoolExecuteTask(pool, [incidentId, depth, autoAssign, text]() { RunIncidentAIAnalysis(incidentId, depth, autoAssign, text); });
   ovlog_debug_tag(INCIDENT_AI_DEBUG_TAG, 5, L"Spawned AI analysis task for incident [%u]", incidentId);
}
