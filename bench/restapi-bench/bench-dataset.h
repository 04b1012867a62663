// What both sides of the web API benchmark hold: the names of the objects
// the search looks through, the one-minute history of one item over 30
// days, the items whose last values the bulk read takes, and the sets of
// pushed items, one set for each of the load's threads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int SEARCH_OBJECTS = 100000;
// Part of 100 names (bench-object-042100 to bench-object-042199), in other letter case.
constexpr const char *SEARCH_TERM = "OBJECT-0421";
constexpr int SEARCH_MATCHES = 100;

constexpr int64_t MINUTE_S = 60;
constexpr int64_t DAY_S = 86400;
constexpr int HISTORY_DAYS = 30;
constexpr int64_t HISTORY_MINUTES = HISTORY_DAYS * DAY_S / MINUTE_S;
constexpr int BUCKETED_POINTS = 1000;

constexpr int LAST_VALUE_ITEMS = 500;
// The last values' own series hold their last ten minutes.
constexpr int LAST_VALUE_MINUTES = 10;

constexpr int PUSH_ELEMENTS = 1000;
constexpr int ITEMS_PER_NODE = 100;
constexpr int NODES_PER_PUSH_SET = PUSH_ELEMENTS / ITEMS_PER_NODE;

inline std::string SearchObjectName(int n)
{
   char name[32];
   snprintf(name, sizeof(name), "bench-object-%06d", n);
   return name;
}

// The history item's value at minute n of the 30 days.
inline int HistoryValue(int64_t n)
{
   return static_cast<int>(n % 97);
}

// Where the history ends (seconds since 1970), on a whole hour at least an
// hour in the past: the peer's backfilled blocks then lie before its head.
inline int64_t HistoryEnd(int64_t now)
{
   return now / 3600 * 3600 - 3600;
}
