// The "sourceNode" record of an item's or table's JSON form: the node that
// collects it, by identifier, GUID and name, and whether it is the
// server's own management node.
#pragma once

#include <cstdint>

typedef struct json_t json_t;

// New for the caller; null when no node has that identifier.
json_t *SourceNodeRecord(uint32_t nodeId);
