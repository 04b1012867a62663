// The alarm side of a matching rule: raising or updating the alarm of its
// key (with the parent a root cause script finds and the categories a
// category script picks), resolving or terminating alarms by key, and the
// incident opened from the alarm.
#include "ovcore-events-alarm-categories.h"
#include "ovcore-events-ai-analysis.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-event-script.h"
#include "ovcore-events-event.h"
#include "ovcore-events-incidents.h"
#include "ovcore-events-rule.h"
#include "ovcore-ai.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-kernel-scheduler.h"
#include "ovcore-script-objects-security.h"
#include "ovcore-script-objects-vm.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovrcc.h>
#include <ovsl-array.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>

#include <jansson.h>

#include <algorithm>

// Turns a matched event into an alarm change. generateAlarm either resolves or terminates alarms
// by key, or runs the root cause and category scripts, raises the alarm and, when the rule asks
// for it, goes on to createIncidentFromAlarm, which opens the incident at once or has
// scheduleIncidentCreation store it as a task. The key, message and ID of the last alarm are kept
// in the event, and the incident step reads the message back from there. Script failures do not
// stop the alarm: it is raised without a parent or with the rule's fixed categories.
#define DEBUG_TAG L"event.policy"

// Call before run, on a fresh VM. The root cause and category scripts choose values for the alarm,
// so under AF_RESTRICT_SCRIPT_WRITES they get the read-only context.
static void PrepareRuleScriptVM(OVSL_VM *vm, Event *event)
{
   if ((g_flags & AF_RESTRICT_SCRIPT_WRITES) != 0)
      vm->setSecurityContext(new OVSL_ReadOnlySecurityContext());
   SetEventScriptGlobal(vm, event);
}

// Gives the ID of the alarm that the script returns as an Alarm object. No script, a VM that
// cannot be made, a failed run or a result of another type gives 0, which generateAlarm passes on
// as no parent.
uint32_t EPRule::findParentAlarm(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const
{
   if (m_rcaScriptName.isEmpty())
      return 0;
   ScriptVMHandle handle = CreateServerScriptVM(m_rcaScriptName, source, nullptr);
   if (!handle.isValid())
      return 0;
   OVSL_VM *vm = handle.vm;
   PrepareRuleScriptVM(vm, event);
   uint32_t parentId = 0;
   if (vm->run(0, nullptr))
   {
      OVSL_Value *result = vm->getResult();
      // The class check must come first, since the object's data is cast to Alarm without a
      // further test.
      if (result->isObject(L"Alarm"))
      {
         auto parent = static_cast<const Alarm *>(result->getValueAsObject()->getData());
         parentId = parent->getAlarmId();
         ovlog_debug_tag(DEBUG_TAG, 5, L"Root cause analysis script in rule %d has found parent alarm %u (%ls)", m_id + 1, parentId,
                         parent->getMessage().cstr());
         if (execution != nullptr)
            execution->addEffect("rca-parent-alarm", parentId, false, false, L"");
      }
   }
   else
   {
      ReportScriptError(L"Event processing", source.get(), 0, vm->getErrorText(), L"%ls", m_rcaScriptName.cstr());
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Failed to execute root cause analysis script for event processing policy rule #%u in chain \"%ls\" (%ls)", m_id + 1,
                      m_chainName.cstr(), vm->getErrorText());
   }
   delete vm;
   return parentId;
}

// A value that is no string, an empty name or an unknown category is skipped, and the rest of the
// list still counts.
static void AddCategoryFromScript(OVSL_Value *value, const EPRule &rule, std::vector<uint32_t> *categories)
{
   if (!value->isString())
   {
      ovlog_debug_tag(DEBUG_TAG, 4, L"Alarm category script in event processing policy rule #%u returned value that is not a category name",
                      rule.getId() + 1);
      return;
   }
   const wchar_t *name = value->getValueAsCString();
   if ((name == nullptr) || (name[0] == 0))
      return;
   uint32_t id = FindAlarmCategoryByName(name);
   if (id == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 4,
                      L"Alarm category \"%ls\" returned by alarm category script in event processing policy rule #%u does not exist", name,
                      rule.getId() + 1);
      return;
   }
   // A category named twice is added once: names with IDs 4, 7, 4 give 4, 7.
   if (std::find(categories->begin(), categories->end(), id) == categories->end())
      categories->push_back(id);
}

// The result tells whether the script ran, not whether it picked something. True with an empty
// list makes generateAlarm raise the alarm without categories; false makes it use the rule's own
// list. Categories are added only after a good run, so false leaves the list as it came.
bool EPRule::resolveAlarmCategories(Event *event, const std::shared_ptr<NetObj> &source, std::vector<uint32_t> *categories) const
{
   ScriptVMHandle handle = CreateServerScriptVM(m_alarmCategoryScript, source, nullptr);
   if (!handle.isValid())
   {
      ReportScriptError(L"Event processing", source.get(), 0, handle.failureReasonText(), L"%ls", m_alarmCategoryScript.cstr());
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Cannot create OVSL VM for alarm category script \"%ls\" in event processing policy rule #%u in chain \"%ls\" (%ls)",
                      m_alarmCategoryScript.cstr(), m_id + 1, m_chainName.cstr(), handle.failureReasonText());
      return false;
   }
   OVSL_VM *vm = handle.vm;
   PrepareRuleScriptVM(vm, event);
   bool ran = vm->run(0, nullptr);
   if (!ran)
   {
      ReportScriptError(L"Event processing", source.get(), 0, vm->getErrorText(), L"%ls", m_alarmCategoryScript.cstr());
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG,
                      L"Failed to execute alarm category script for event processing policy rule #%u in chain \"%ls\" (%ls)", m_id + 1,
                      m_chainName.cstr(), vm->getErrorText());
   }
   else if (OVSL_Array *array = vm->getResult()->getValueAsArray())
   {
      for (int i = 0; i < array->size(); i++)
         AddCategoryFromScript(array->get(array->getIndexByPosition(i)), *this, categories);
   }
   else if (!vm->getResult()->isNull())
   {
      AddCategoryFromScript(vm->getResult(), *this, categories);
   }
   delete vm;
   if (ran)
      ovlog_debug_tag(DEBUG_TAG, 6, L"Alarm category script in event processing policy rule #%u in chain \"%ls\" selected %d categories",
                      m_id + 1, m_chainName.cstr(), static_cast<int>(categories->size()));
   return ran;
}

uint32_t EPRule::generateAlarm(Event *event, const std::shared_ptr<NetObj> &source, EventRuleExecution *execution) const
{
   String key = event->expandText(m_alarmKey, nullptr);
   if ((m_alarmSeverity == SEVERITY_TERMINATE) || (m_alarmSeverity == SEVERITY_RESOLVE))
   {
      if (!key.isEmpty())
      {
         bool terminate = (m_alarmSeverity == SEVERITY_TERMINATE);
         ResolveAlarmByKey(key, (m_flags & RF_TERMINATE_BY_REGEXP) != 0, terminate, event);
         if (execution != nullptr)
            execution->addEffect(terminate ? "alarm-terminate" : "alarm-resolve", key);
      }
      // The event takes the new key but keeps the message and ID of its earlier alarm: with ID 17
      // before, it still holds 17 here although the method returns 0. With an empty key nothing is
      // resolved, yet the key is still replaced.
      event->setLastAlarm(key, event->getLastAlarmMessage(), event->getLastAlarmId());
      return 0;
   }

   uint32_t parentId = findParentAlarm(event, source, execution);
   String message = event->expandText(m_alarmMessage, nullptr);
   String impact = event->expandText(m_alarmImpact, nullptr);
   std::vector<uint32_t> scriptCategories;
   bool fromScript = !m_alarmCategoryScript.isEmpty() && resolveAlarmCategories(event, source, &scriptCategories);
   int severity = (m_alarmSeverity == SEVERITY_FROM_EVENT) ? event->getSeverity() : m_alarmSeverity;
   uint32_t alarmId = CreateNewAlarm(m_guid, m_comments, message, key, impact, severity, m_alarmTimeout, m_alarmTimeoutEvent, parentId,
                                     m_rcaScriptName, event, 0, fromScript ? scriptCategories : m_alarmCategories,
                                     (m_flags & RF_CREATE_TICKET) != 0, (m_flags & RF_REQUEST_AI_COMMENT) != 0);
   // Must precede the incident: its title falls back to the last alarm message, which is set here.
   event->setLastAlarm(key, message, alarmId);
   if ((alarmId != 0) && ((m_flags & RF_CREATE_INCIDENT) != 0))
      createIncidentFromAlarm(event, alarmId, execution);
   return alarmId;
}

namespace
{
// Longest task text the incident handler takes.
constexpr size_t MAX_INCIDENT_TASK_DATA = 2047;

// The parts of the task text that may be shortened; IDs and flags are kept whole.
struct IncidentTaskTexts
{
   String title;
   String description;
   String prompt;
};

// Empty texts are left out, and the AI fields are written only when analysis is asked for.
// json_object_set_new takes over each value, so the one json_decref frees the whole tree; the
// dumped text is freed separately.
String IncidentTaskJson(uint32_t alarmId, uint32_t objectId, const IncidentTaskTexts &texts, uint32_t flags, int32_t depth)
{
   json_t *json = json_object();
   json_object_set_new(json, "alarm", json_integer(alarmId));
   json_object_set_new(json, "object", json_integer(objectId));
   if (!texts.title.isEmpty())
      json_object_set_new(json, "title", json_string_w(texts.title));
   if (!texts.description.isEmpty())
      json_object_set_new(json, "description", json_string_w(texts.description));
   if ((flags & RF_AI_ANALYZE_INCIDENT) != 0)
   {
      json_object_set_new(json, "aiAnalyze", json_true());
      json_object_set_new(json, "aiDepth", json_integer(depth));
      json_object_set_new(json, "aiAssign", json_boolean((flags & RF_AI_ASSIGN_INCIDENT) != 0));
      if (!texts.prompt.isEmpty())
         json_object_set_new(json, "aiPrompt", json_string_w(texts.prompt));
   }
   char *dumped = json_dumps(json, JSON_COMPACT);
   json_decref(json);
   String text(dumped);
   free(dumped);
   return text;
}

// Cuts the longer of prompt and description (the title when both are
// empty) by the excess, until the text fits.
void ShortenIncidentTexts(IncidentTaskTexts *texts, size_t excess)
{
   // With an excess of 500, a description of 300 and a prompt of 1200 leave 300 and 700. With
   // equal lengths the description is cut. If the excess is greater than the part, the part
   // becomes empty and the next pass takes another.
   String *part;
   if (texts->description.isEmpty() && texts->prompt.isEmpty())
      part = &texts->title;
   else
      part = (texts->description.length() < texts->prompt.length()) ? &texts->prompt : &texts->description;
   *part = part->left((part->length() > excess) ? part->length() - excess : 0);
}
} // namespace

void EPRule::scheduleIncidentCreation(const Event &event, uint32_t alarmId, const String &title, const String &description) const
{
   IncidentTaskTexts texts{title, description, String(m_incidentAIPrompt.cstr())};
   String data = IncidentTaskJson(alarmId, event.getSourceId(), texts, m_flags, m_incidentAIAnalysisDepth);
   // The texts are cut and the JSON is built anew, as cutting the finished JSON would leave it
   // unreadable. The fields that stay are far shorter than the limit, so the loop ends at the
   // latest when the texts are empty.
   while (data.length() > MAX_INCIDENT_TASK_DATA)
   {
      ShortenIncidentTexts(&texts, data.length() - MAX_INCIDENT_TASK_DATA);
      data = IncidentTaskJson(alarmId, event.getSourceId(), texts, m_flags, m_incidentAIAnalysisDepth);
   }
   // No transient data is given, so the task depends on this text alone; title and description
   // were expanded while the event was at hand.
   AddOneTimeScheduledTask(L"Incident.CreateFromAlarm", SchedulerNow() + m_incidentDelay, data, nullptr, 0, event.getSourceId(),
                           SYSTEM_ACCESS_FULL, String::format(L"Delayed incident creation for alarm %u", alarmId), nullptr, true);
}

void EPRule::createIncidentFromAlarm(Event *event, uint32_t alarmId, EventRuleExecution *execution) const
{
   String title = m_incidentTitle.isEmpty() ? String(event->getLastAlarmMessage().cstr()) : event->expandText(m_incidentTitle, nullptr);
   String description = m_incidentDescription.isEmpty() ? String() : event->expandText(m_incidentDescription, nullptr);
   if (m_incidentDelay > 0)
   {
      // The incident has no ID yet, so the effect is recorded without one, and AI analysis is left
      // to the flags in the task text.
      scheduleIncidentCreation(*event, alarmId, title, description);
      if (execution != nullptr)
         execution->addEffect("incident-scheduled", L"");
      return;
   }
   uint32_t incidentId = 0;
   uint32_t rcc =
       CreateIncident(event->getSourceId(), title, description.isEmpty() ? nullptr : description.cstr(), alarmId, 0, &incidentId);
   if ((rcc != RCC_SUCCESS) || (incidentId == 0))
      return;
   if (execution != nullptr)
      execution->addEffect("incident", incidentId, false, false, L"");
   if ((m_flags & RF_AI_ANALYZE_INCIDENT) != 0)
      SpawnIncidentAIAnalysis(incidentId, m_incidentAIAnalysisDepth, (m_flags & RF_AI_ASSIGN_INCIDENT) != 0,
                              m_incidentAIPrompt.isEmpty() ? nullptr : m_incidentAIPrompt.cstr());
}
