// The record of the rules that matched an event, kept only while the server
// collects processing metadata, and its JSON form in the event's document.
#include "ovcore-events-event.h"
#include "ovcore-events-rule.h"

#include <ovjson.h>

// Matched rules become records owned by the event, which later turns them into a JSON array in the
// order they were added. The number written as "rule" is the rule's id plus one, so id 0 appears
// as rule 1.
EventRuleExecution::EventRuleExecution(const EPRule &rule)
    : m_ruleNumber(rule.getId() + 1), m_chainId(rule.getChainId()), m_ruleGuid(rule.getGuid()), m_comments(rule.getComments())
{
}

// Null means that nothing is being collected, so callers must test the result before adding
// effects. The event keeps ownership. Each record is allocated on its own, so an earlier pointer
// stays valid when the vector grows.
EventRuleExecution *Event::recordRuleExecution(const EPRule &rule)
{
   if (!m_collectProcessingMetadata)
      return nullptr;
   m_ruleExecutions.push_back(std::make_unique<EventRuleExecution>(rule));
   return m_ruleExecutions.back().get();
}

static json_t *EffectToJson(const EventRuleEffect &effect)
{
   json_t *json = json_object();
   json_object_set_new(json, "type", json_string(effect.type));
   // Zero, false and empty members are left out, so a consumer must read a missing one as that
   // default.
   if (effect.id != 0)
      json_object_set_new(json, "id", json_integer(effect.id));
   if (effect.scheduled)
      json_object_set_new(json, "scheduled", json_true());
   if (effect.failed)
      json_object_set_new(json, "failed", json_true());
   if (!effect.info.isEmpty())
      json_object_set_new(json, "info", json_string_w(effect.info.cstr()));
   return json;
}

json_t *EventRuleExecution::toJson() const
{
   json_t *json = json_object();
   json_object_set_new(json, "rule", json_integer(m_ruleNumber));
   json_object_set_new(json, "chainId", json_integer(m_chainId));
   json_object_set_new(json, "guid", json_string_w(m_ruleGuid.toString().cstr()));
   json_object_set_new(json, "comments", json_string_w(m_comments.cstrOrNull()));
   json_t *effects = json_array();
   for (const EventRuleEffect &effect : m_effects)
      json_array_append_new(effects, EffectToJson(effect));
   // The set_new call takes over the array's reference, so it must not be released here.
   json_object_set_new(json, "effects", effects);
   return json;
}

// The caller owns the returned array, which is empty when no rule was recorded.
json_t *Event::ruleExecutionsToJson() const
{
   json_t *executions = json_array();
   for (const std::unique_ptr<EventRuleExecution> &execution : m_ruleExecutions)
      json_array_append_new(executions, execution->toJson());
   return executions;
}
