// Predefined graphs that users share: who may read or change one. No graph
// is stored yet, so every identifier is unknown.
//
// Thread-safety: any thread.
#pragma once

#include <cstdint>

// Access bits of a graph's access list.
#define GRAPH_ACCESS_READ  0x01
#define GRAPH_ACCESS_WRITE 0x02

// RCC_SUCCESS when the user may access the graph as asked, else
// RCC_INVALID_GRAPH_ID, RCC_ACCESS_DENIED or RCC_DB_FAILURE.
uint32_t CheckGraphAccess(uint32_t graphId, uint32_t userId, uint32_t requiredAccess);
