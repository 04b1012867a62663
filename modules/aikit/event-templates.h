// The AI assistant's functions on event templates: reading any template
// the user may view, and creating, changing and deleting the user-defined
// ones (codes from 100000 up); the system's own templates are refused.
// Templates, their codes and their storage are the core's; the functions
// check rights, translate the arguments and word the outcome.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string F_GetEventTemplate(json_t *arguments, uint32_t userId);
std::string F_CreateEventTemplate(json_t *arguments, uint32_t userId);
std::string F_ModifyEventTemplate(json_t *arguments, uint32_t userId);
std::string F_DeleteEventTemplate(json_t *arguments, uint32_t userId);
