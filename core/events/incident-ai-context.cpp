// Gives the AI assistant's chats the context of the incident they are bound
// to, and its chat registry the incidents that exist, closed ones included.
#include "ovcore-ai-chats.h"
#include "ovcore-events-incidents.h"

namespace
{
bool LoadIncidentContextForAI(uint32_t incidentId, std::string *incidentJson, uint32_t *sourceObjectId)
{
   std::shared_ptr<Incident> incident = LoadIncidentById(incidentId);
   if (incident == nullptr)
      return false;
   json_t *json = incident->toJson(false);
   char *text = json_dumps(json, JSON_COMPACT);
   *incidentJson = (text != nullptr) ? text : "{}";
   free(text);
   json_decref(json);
   *sourceObjectId = incident->getSourceObjectId();
   return true;
}

bool IncidentExistsForAI(uint32_t incidentId)
{
   return LoadIncidentById(incidentId) != nullptr;
}

[[maybe_unused]] const bool s_incidentContextLoaderSet =
    (SetAIIncidentContextLoader(LoadIncidentContextForAI), SetAIIncidentExistenceCheck(IncidentExistsForAI), true);
} // namespace
