// The per-object tables of collected data: "idata_<id>" holds the values of
// an object's single-value items, "tdata_<id>" those of its table items,
// "idata_1h_<id>" and "idata_1d_<id>" their hourly and daily aggregates.
// Servers that keep all collected data in shared tables
// (AF_SINGLE_TABLE_PERF_DATA) never create them.
//
// Thread-safety: any thread; each call uses its own pooled connection.
#pragma once

#include <ovstring.h>

#include <cstdint>

// Creates the tables (and, where the engine profits, an index by time) in
// the dialect of g_dbSyntax on a pooled connection. Failures are not
// reported: a table left over from an earlier object of the same identifier
// serves as well.
void CreateObjectDataTables(uint32_t objectId);

// The statement that creates an object's hourly ("idata_1h_<id>") or daily
// ("idata_1d_<id>") aggregate table in the dialect: per item and bucket
// start (milliseconds) the minimum, maximum, mean and count of its numeric
// values.
String AggregateTableStatement(int syntax, bool hourly, uint32_t objectId);
