// The floor under the server's database writer: the same rows as a plain
// run stores, inserted straight through SQLite into tables of the server's
// own layout (each node's table made by the statement the server made it
// with) in a file of the same journal mode, one transaction for each
// request's 1,000 rows, one prepared statement a table.
#pragma once

#include <cstdint>
#include <string>

struct RawInsertCost
{
   double cpuPerRow = 0;  // seconds of the inserting thread
   double wallPerRow = 0; // seconds
};

// serverDatabase: where the node's table definition is read from.
RawInsertCost MeasureRawInsert(const std::string &serverDatabase, uint32_t nodeId, const std::string &scratchPath, int rounds);
