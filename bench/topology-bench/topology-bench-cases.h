// The cases of the topology benchmark beyond the forwarding-table reads
// of its main.
#pragma once

// The connection history's writer beside psql's \copy on the tests'
// PostgreSQL; prints its line, false when it could not run or a side
// failed.
bool RunHistoryChangesCase();
