// The AI assistant's functions on active alarms: the global "alarm-list"
// and the "alarm-management" skill's details, state changes and comments.
// They work on copies of alarms and call the core's alarm operations in
// the user's name without a client session.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string F_AlarmList(json_t *arguments, uint32_t userId);
std::string F_GetAlarmDetails(json_t *arguments, uint32_t userId);
std::string F_AcknowledgeAlarm(json_t *arguments, uint32_t userId);
std::string F_ResolveAlarm(json_t *arguments, uint32_t userId);
std::string F_TerminateAlarm(json_t *arguments, uint32_t userId);
std::string F_AddAlarmComment(json_t *arguments, uint32_t userId);
