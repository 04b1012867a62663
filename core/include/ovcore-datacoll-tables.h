// The per-object tables of collected data: "idata_<id>" holds the values of
// an object's single-value items, "tdata_<id>" those of its table items.
// Servers that keep all collected data in shared tables
// (AF_SINGLE_TABLE_PERF_DATA) never create them.
//
// Thread-safety: any thread; each call uses its own pooled connection.
#pragma once

#include <cstdint>

// Creates the tables (and, where the engine profits, an index by time) in
// the dialect of g_dbSyntax on a pooled connection. Failures are not
// reported: a table left over from an earlier object of the same identifier
// serves as well.
void CreateObjectDataTables(uint32_t objectId);
