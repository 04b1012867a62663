// How an operator's standing checks appear in its iteration prompt: one
// compact JSON object per check, in order, with what the model needs to
// review and maintain them.
#include "ai-operator-instance.h"

#include <ovjson.h>

void AIOperatorInstance::describeChecksForPrompt(std::string *prompt) const
{
   if (m_checks.empty())
      return;
   json_t *checks = json_array();
   for (const AIOperatorCheck &check : m_checks)
   {
      json_t *entry = json_object();
      json_object_set_new(entry, "id", json_integer(check.id));
      json_object_set_new(entry, "name", json_string(AIUtf8Text(check.name).c_str()));
      if (!check.description.empty())
         json_object_set_new(entry, "description", json_string(AIUtf8Text(check.description).c_str()));
      json_object_set_new(entry, "interval", json_integer(check.interval));
      if (check.objectId != 0)
         json_object_set_new(entry, "object_id", json_integer(check.objectId));
      json_object_set_new(entry, "action", json_string((check.action == 0) ? "wake" : "observe"));
      json_object_set_new(entry, "enabled", json_boolean(check.enabled));
      json_object_set_new(entry, "locked", json_boolean(check.locked));
      if (check.consecutiveErrors != 0)
         json_object_set_new(entry, "consecutive_errors", json_integer(check.consecutiveErrors));
      json_array_append_new(checks, entry);
   }
   char *text = json_dumps(checks, JSON_COMPACT);
   *prompt += "\n<checks>";
   *prompt += text;
   *prompt += "</checks>";
   free(text);
   json_decref(checks);
}
