// The AI assistant's functions on active alarms: the global "alarm-list"
// and the "alarm-management" skill's details, state changes and comments.
// They work on copies of alarms and call the core's alarm operations in
// the user's name without a client session.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string H_AlarmList(json_t *arguments, uint32_t userId);
std::string H_AlarmDetails(json_t *arguments, uint32_t userId);
std::string H_AcknowledgeAlarms(json_t *arguments, uint32_t userId);
std::string H_ResolveAlarms(json_t *arguments, uint32_t userId);
std::string H_TerminateAlarms(json_t *arguments, uint32_t userId);
std::string H_AddAlarmComment(json_t *arguments, uint32_t userId);
