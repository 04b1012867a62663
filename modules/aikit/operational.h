// The triage view of the AI assistant: what is broken right now, in one
// document of four capped sections (down nodes, alarms grouped by source,
// recent critical events, anomalous metrics), limited to what the user may
// see, to a subtree when asked, and to changes since a time in delta mode.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <string>

std::string F_OperationalStatus(json_t *arguments, uint32_t userId);
