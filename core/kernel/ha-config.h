// The parts of the cluster settings that tests drive without the process-wide
// configuration file and database.
#pragma once

#include <ovcore-kernel-ha.h>

#include <cstdint>

class Config;

// HALoadConfig on a given configuration instead of g_serverConfig; replaces
// the settings in effect.
bool HALoadConfigFrom(Config &config);
// The gap in cluster mode for a "DBWriter.MaxRecordsPerTransaction" value.
uint32_t HARecordIdGapFor(int32_t maxRecordsPerTransaction);
