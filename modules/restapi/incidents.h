// What the handlers of incidents share: the incident a request addresses,
// seen through the user's rights on its source object, the check that lets
// a user attach an alarm, and the one table that turns the incident
// manager's result codes into answers.
#pragma once

#include "restapi.h"

#include <ovcore-events-incidents.h>

#include <memory>

// The incident of ":incident-id" (the manager's live one while it is
// active) when the user holds the right on its source object; otherwise
// empty with the status to answer without body: 400 for no identifier, 404
// for no incident, 403 (audited as a failure) for a source gone or a right
// missing.
std::shared_ptr<Incident> GetIncidentFromRequest(Context *context, uint64_t requiredRight, int *status);

// 0 when the user may attach the active alarm to an incident; otherwise
// the status, answered already: 404 "Alarm not found", or 403 audited as a
// failure on the alarm's source object.
int CheckAlarmAccessForIncident(Context *context, uint32_t alarmId);

// The status for a manager's failure, with its reason set.
int AnswerIncidentResult(Context *context, uint32_t rcc);

// The incident's full form, comments included, as the body.
int WriteIncidentResponse(Context *context, const Incident &incident, int status);

int H_IncidentList(Context *context);
int H_IncidentCreate(Context *context);
int H_IncidentDetails(Context *context);
int H_IncidentActivity(Context *context);
int H_IncidentUpdate(Context *context);
int H_IncidentChangeState(Context *context);
int H_IncidentAssign(Context *context);
int H_IncidentCommentAdd(Context *context);
int H_IncidentLinkAlarm(Context *context);
int H_IncidentUnlinkAlarm(Context *context);
