// Global server settings: the configuration variables read once at start-up
// into bits of g_flags and process-wide integer settings. Later changes
// arrive through the configuration change dispatcher. The settings that the
// dispatcher also keeps (polling intervals, agent and ICMP time-outs, SNMP
// version and trap limits ...) are declared in ovcore-kernel-configvars.h; these
// are the ones only start-up fills. The folders above the kernel read their
// own start-up settings (script HTTP requests, reverse agent tunnels, CAS)
// from the composition root, right after LoadGlobalConfig.
//
// Thread-safety: LoadGlobalConfig runs on the start-up thread; afterwards
// each setting has one writer (the change dispatcher) and many readers.
#pragma once

#include <cstdint>

// Agent-side caching of collected values: 1 on, 2 off; 0 (an item's or a
// node's setting) takes the default.
#define AGENT_CACHE_DEFAULT 0
#define AGENT_CACHE_ON 1
#define AGENT_CACHE_OFF 2

extern int16_t g_agentDefaultCacheMode;
extern int32_t g_thresholdRepeatInterval; // seconds
extern int32_t g_pollCountForStatusChange;
extern int64_t g_offlineDataRelevanceTime; // milliseconds

void LoadGlobalConfig();
