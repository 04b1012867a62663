// The wireless client counter: the distinct station MAC addresses the
// topology polls of wireless nodes saw today, offered as an internal metric,
// saved hourly and at shutdown to "stacount.data" in the data directory,
// restored at start when saved the same local day, emptied at local
// midnight.
//
// Thread-safety: every entry may be called from any thread; the set is
// guarded by one recursive mutex, held during file input and output only
// while the addresses are read or written.
#pragma once

#include <ctime>
#include <string>

class Config;
class DataCollectionTarget;
class Node;
class PollerInfo;
class ClientSession;

bool LoadStationData(Config *config);
void ScheduleStationTasks();
void SaveStationData();
void ProcessWirelessNode(Node *node, ClientSession *session, uint32_t requestId, PollerInfo *poller);
int GetStationCountMetric(DataCollectionTarget *target, const wchar_t *metric, wchar_t *value, size_t size);
// Empties the set, removes the file and schedules itself for the next midnight.
void ResetStationSet();

// The counter's clock: the system clock unless a test sets its own (null
// brings the system clock back).
time_t StationCountNow();
void SetStationCountClock(time_t (*clock)());
// Milliseconds from now until the next local midnight.
uint32_t MillisecondsToMidnight(time_t now);
std::string StationDataPath();
size_t StationCount();
