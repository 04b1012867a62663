// The "incident-analysis" skill: its twelve functions and the rules they
// share. The reading functions find closed incidents too; the changing ones
// work on active incidents only, through the core's incident operations,
// which save, record the activity, post the event and tell the clients.
// Every alarm named for a link must exist and be one the user may manage
// incidents on, so no alarm of an object out of the user's reach is ever
// pulled into an incident.
//
// Handlers keep no state and take no lock of their own: they hold shared
// references and alarm copies for the length of one call.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <memory>
#include <string>

class Alarm;
class Incident;
class NetObj;

std::string F_GetIncidentDetails(json_t *arguments, uint32_t userId);
std::string F_GetIncidentRelatedEvents(json_t *arguments, uint32_t userId);
std::string F_GetIncidentHistory(json_t *arguments, uint32_t userId);
std::string F_GetOpenIncidents(json_t *arguments, uint32_t userId);
std::string F_SuggestIncidentAssignee(json_t *arguments, uint32_t userId);
std::string F_GetIncidentTopologyContext(json_t *arguments, uint32_t userId);
std::string F_AddIncidentComment(json_t *arguments, uint32_t userId);
std::string F_LinkAlarmToIncident(json_t *arguments, uint32_t userId);
std::string F_LinkAlarmsToIncident(json_t *arguments, uint32_t userId);
std::string F_AssignIncident(json_t *arguments, uint32_t userId);
std::string F_CreateIncident(json_t *arguments, uint32_t userId);
std::string F_CreateIncidentFromAlarms(json_t *arguments, uint32_t userId);

// Which incidents a function may work on.
enum class IncidentScope
{
   ANY,   // closed ones too, read from the database
   ACTIVE // the core's active incidents only
};

// The incident "incident_id" names and its source object, when the user
// holds every right of the mask on that object; otherwise the refusal, and
// both are left empty. A missing source object and a missing right give the
// same answer, so the model cannot probe for objects.
std::string AccessIncident(json_t *arguments, uint32_t userId, IncidentScope scope, uint64_t rights, std::shared_ptr<Incident> *incident,
                           std::shared_ptr<NetObj> *source);

// "id", "name", "className" (null when the class has none) and "status".
json_t *ObjectBrief(const NetObj &object);
