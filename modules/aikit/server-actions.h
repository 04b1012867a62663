// The AI assistant's functions on server actions, the operations event
// processing rules run: listing and reading them for users who manage the
// policy or the actions, creating, changing and deleting them for users
// who manage the actions. The actions live in the core's registry; these
// functions translate the model's argument names into the action's JSON
// form, and every change is audited as the AI agent's.
//
// Argument errors are the JSON texts of the policy functions
// (EppArgumentError), so the model reads one form across the skill.
//
// Thread-safety: any thread, several calls at once; the core's registry
// serialises the changes.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string F_GetEventProcessingActions(json_t *arguments, uint32_t userId);
std::string F_GetEventProcessingAction(json_t *arguments, uint32_t userId);
std::string F_CreateServerAction(json_t *arguments, uint32_t userId);
std::string F_ModifyServerAction(json_t *arguments, uint32_t userId);
std::string F_DeleteServerAction(json_t *arguments, uint32_t userId);
