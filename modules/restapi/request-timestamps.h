// Points in time in request documents: a text the base library's timestamp
// parser reads, or a number of seconds since 1970.
#pragma once

#include <jansson.h>

#include <cstdint>

// False for a member of any other type; an unreadable text gives 0.
bool ReadJsonTimestamp(json_t *value, int64_t *timestamp);
