// The station set shared by the counter's pieces, and its mutex.
#pragma once

#include <ovmacaddr.h>

#include <mutex>
#include <unordered_set>

extern std::recursive_mutex g_stationLock;
extern std::unordered_set<MacAddress> g_stations;
