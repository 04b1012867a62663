// The AI assistant's memory: entries it keeps per scope (an object, a user,
// the whole server). Until the assistant is built it keeps none.
//
// Thread-safety: any thread, one connection per caller.
#pragma once

#include <cstdint>

struct db_handle_t;

// Deletes every entry of the scope (scopeType 2: an object); true on success.
bool DeleteAIMemoryEntriesByScope(db_handle_t *hdb, int scopeType, uint32_t scopeId);
