// The zone UIN history: every zone UIN ever handed out or freed by the
// deletion of a zone, so that no UIN names two zones over the life of the
// database. Stored in the variable "Objects.Zones.UINHistory" as decimal
// numbers separated by commas.
//
// Thread-safety: g_zoneUinHistoryLock guards g_zoneUinHistory.
#pragma once

#include <ovmutex.h>

#include <cstdint>
#include <unordered_set>

extern std::unordered_set<int32_t> g_zoneUinHistory;
extern Mutex g_zoneUinHistoryLock;

// Adds the UIN and queues a save on the "MAIN" pool.
void RememberZoneUIN(int32_t uin);
// A UIN no zone holds and none ever held, remembered at once; 0 when every
// UIN is taken. Queues a save on the "MAIN" pool.
int32_t CreateUniqueZoneUIN();
void SaveZoneUINHistory();
// Reads the stored history; elements that are not whole decimal numbers, and
// 0, are skipped.
void LoadZoneUINHistory();
