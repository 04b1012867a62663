// The scheduled task "Incident.CreateFromAlarm": an incident a rule asked
// for after a delay, created when the alarm is still active and in no
// incident.
#include "incident-list.h"
#include "ovcore-events-ai-analysis.h"
#include "ovcore-events-incidents.h"

#include "ovcore-ai.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovtypes.h>
#include <ovunicode.h>

#include <jansson.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <strings.h>

// Turns the stored text of a delayed request into an incident. The text, either a JSON object or a
// list of key=value items, is parsed into this struct, whose defaults stand for whatever the text
// leaves out. The task then checks that the alarm still qualifies, calls CreateIncident and, if
// asked, starts the AI analysis. Every step that fails logs a debug message and ends the task, and
// nothing is returned to the scheduler.
struct DelayedIncidentRequest
{
   uint32_t alarmId = 0;
   uint32_t objectId = 0;
   String title;
   String description;
   bool aiAnalyze = false;
   bool aiAssign = false;
   int aiDepth = 0;
   String aiPrompt;
};

// Integers, numeric strings (decimal, 0x hexadecimal, leading-zero octal)
// and booleans; 0 for anything else.
static int64_t JsonNumber(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   if (json_is_integer(value))
      return json_integer_value(value);
   if (json_is_string(value))
      return strtoll(json_string_value(value), nullptr, 0);
   return json_is_true(value) ? 1 : 0;
}

// Booleans, "true" or "false" in any letter case, integers (non-zero true).
static bool JsonFlag(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   if (json_is_string(value))
      return strcasecmp(json_string_value(value), "true") == 0;
   if (json_is_integer(value))
      return json_integer_value(value) != 0;
   return json_is_true(value);
}

// A missing member and one of another type both give an empty string, which the task treats as not
// supplied.
static String JsonString(json_t *json, const char *member)
{
   json_t *value = json_object_get(json, member);
   return json_is_string(value) ? String(json_string_value(value)) : String();
}

static bool ParseJsonRequest(const wchar_t *data, DelayedIncidentRequest *request)
{
   char *utf8 = UTF8StringFromWideString(data);
   json_t *json = json_loads(utf8, 0, nullptr);
   // The parsed tree does not refer to the input text, so the buffer can go at once, before the
   // result is tested.
   MemFree(utf8);
   // Also covers text that does not parse: json_loads then returns null, which is not an object,
   // and json_decref accepts null.
   if (!json_is_object(json))
   {
      json_decref(json);
      return false;
   }
   // The JSON member names differ from the item list's keys: aiAnalyze here is ai_analyze there. A
   // new option has to be added to both parsers.
   request->alarmId = static_cast<uint32_t>(JsonNumber(json, "alarm"));
   request->objectId = static_cast<uint32_t>(JsonNumber(json, "object"));
   request->title = JsonString(json, "title");
   request->description = JsonString(json, "description");
   request->aiAnalyze = JsonFlag(json, "aiAnalyze");
   request->aiAssign = JsonFlag(json, "aiAssign");
   request->aiDepth = static_cast<int>(JsonNumber(json, "aiDepth"));
   request->aiPrompt = JsonString(json, "aiPrompt");
   json_decref(json);
   return true;
}

// "alarm=17;title=Disk;...": unknown items are ignored.
static void ParseItemList(const wchar_t *data, DelayedIncidentRequest *request)
{
   std::wstring text(data);
   size_t start = 0;
   // The start may equal the length, after a trailing semicolon or for empty text; substr accepts
   // that position and yields one last empty item, which matches no key.
   while (start <= text.size())
   {
      size_t end = text.find(L';', start);
      std::wstring item = text.substr(start, (end == std::wstring::npos) ? std::wstring::npos : end - start);
      size_t separator = item.find(L'=');
      std::wstring key = item.substr(0, separator);
      // Points into item, so it is valid for this pass of the loop. An item without "=" is all key
      // and has an empty value.
      const wchar_t *value = (separator != std::wstring::npos) ? item.c_str() + separator + 1 : L"";
      if (key == L"alarm")
         request->alarmId = static_cast<uint32_t>(wcstoul(value, nullptr, 10));
      else if (key == L"object")
         request->objectId = static_cast<uint32_t>(wcstoul(value, nullptr, 10));
      else if (key == L"title")
         request->title = value;
      else if (key == L"description")
         request->description = value;
      else if (key == L"ai_analyze")
         request->aiAnalyze = wcstoul(value, nullptr, 10) != 0;
      else if (key == L"ai_assign")
         request->aiAssign = wcstoul(value, nullptr, 10) != 0;
      else if (key == L"ai_depth")
         request->aiDepth = static_cast<int>(wcstol(value, nullptr, 10));
      else if (key == L"ai_prompt")
         request->aiPrompt = value;
      if (end == std::wstring::npos)
         break;
      start = end + 1;
   }
}

// False, with the reason logged, when the alarm is gone, no longer active
// or already in an incident; else the alarm's message.
static bool CheckAlarmForIncident(uint32_t alarmId, String *message)
{
   // The unique_ptr deletes the alarm object on every return path, so the message has to be handed
   // out through the parameter before the function ends.
   std::unique_ptr<Alarm> alarm(FindAlarmById(alarmId));
   if (alarm == nullptr)
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 5, L"CreateIncidentFromAlarmTask: alarm [%u] not found (may have been deleted)", alarmId);
      return false;
   }
   int state = alarm->getStateCode();
   if ((state == ALARM_STATE_RESOLVED) || (state == ALARM_STATE_TERMINATED))
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 5,
                      L"CreateIncidentFromAlarmTask: alarm [%u] already resolved/terminated, skipping incident creation", alarmId);
      return false;
   }
   // An early answer, not a reservation: the alarm can still be linked elsewhere after this.
   // CreateIncident looks again, and linkAlarm makes the actual claim.
   if (g_incidentList.findByAlarmId(alarmId) != nullptr)
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 5, L"CreateIncidentFromAlarmTask: alarm [%u] already linked to an incident", alarmId);
      return false;
   }
   *message = alarm->getMessage().cstr();
   return true;
}

void CreateIncidentFromAlarmTask(const std::shared_ptr<ScheduledTaskParameters> &parameters)
{
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 5, L"CreateIncidentFromAlarmTask: processing delayed incident creation");
   const wchar_t *data = parameters->m_persistentData;
   if ((data == nullptr) || (data[0] == 0))
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"CreateIncidentFromAlarmTask: no persistent data");
      return;
   }
   DelayedIncidentRequest request;
   // The first character picks the format, so JSON with leading white space would be read as an
   // item list.
   if (data[0] != L'{')
   {
      ParseItemList(data, &request);
   }
   else if (!ParseJsonRequest(data, &request))
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"CreateIncidentFromAlarmTask: cannot parse persistent data");
      return;
   }
   // Catches a missing alarm key as well as one that is not a number, since both leave 0.
   if (request.alarmId == 0)
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"CreateIncidentFromAlarmTask: invalid alarm ID");
      return;
   }
   // Declared out here because its text may serve as the title in the CreateIncident call below.
   String alarmMessage;
   if (!CheckAlarmForIncident(request.alarmId, &alarmMessage))
      return;
   uint32_t incidentId = 0;
   // Without a title the alarm's message is used. The description becomes the first comment, and
   // user ID 0 is passed as the creator.
   uint32_t rcc = CreateIncident(request.objectId, request.title.isEmpty() ? alarmMessage.cstr() : request.title.cstr(),
                                 request.description.isEmpty() ? nullptr : request.description.cstr(), request.alarmId, 0, &incidentId);
   if (rcc != RCC_SUCCESS)
   {
      ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"CreateIncidentFromAlarmTask: failed to create incident from alarm [%u] (rcc=%u)",
                      request.alarmId, rcc);
      return;
   }
   ovlog_debug_tag(INCIDENT_DEBUG_TAG, 4, L"CreateIncidentFromAlarmTask: created incident [%u] from alarm [%u]", incidentId,
                   request.alarmId);
   // Reached after full success only. A depth that was not given is passed as 0, and an empty
   // prompt as null.
   if (request.aiAnalyze)
      SpawnIncidentAIAnalysis(incidentId, request.aiDepth, request.aiAssign,
                              request.aiPrompt.isEmpty() ? nullptr : request.aiPrompt.cstr());
}
