// What both sides of the web API benchmark hold: the names of the objects
// the search looks through, two items' history over 30 days (one value a
// minute, and 9,793 values spread over the same days), and the items whose
// last values the bulk read takes. Every stored time lies 30 s past a
// minute, so none falls on the edge of a bucket of the month's 1,000
// (43.2 minutes wide, from a multiple of their width on), and a bucket holds
// what the peer's window ending at its end holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr int SEARCH_OBJECTS = 20000;
// Part of 100 names (bench-object-004200 to bench-object-004299), in other letter case.
constexpr const char *SEARCH_TERM = "OBJECT-0042";
constexpr int SEARCH_MATCHES = 100;
// Containers of this many named objects, so that no parent holds all of them.
constexpr int OBJECTS_PER_GROUP = 1000;

constexpr int64_t MINUTE_S = 60;
constexpr int64_t DAY_S = 86400;
constexpr int64_t MONTH_S = 30 * DAY_S;
constexpr int64_t MONTH_MINUTES = MONTH_S / MINUTE_S;
constexpr int64_t SPARSE_POINTS = 9793;
constexpr int BUCKETED_POINTS = 1000;
constexpr int64_t BUCKET_S = MONTH_S / BUCKETED_POINTS;
constexpr int64_t PAST_MINUTE_S = 30;

constexpr int LAST_VALUE_ITEMS = 500;

inline std::string SearchObjectName(int n)
{
   char name[32];
   snprintf(name, sizeof(name), "bench-object-%06d", n);
   return name;
}

// The n-th stored time (seconds) of the item with one value a minute, and
// of the item with SPARSE_POINTS values, over the month before the end.
inline int64_t MinuteTime(int64_t end, int64_t n)
{
   return end - MONTH_S + PAST_MINUTE_S + n * MINUTE_S;
}
inline int64_t SparseTime(int64_t end, int64_t n)
{
   return MinuteTime(end, n * MONTH_MINUTES / SPARSE_POINTS);
}

// The value stored n-th, in either item.
inline int HistoryValue(int64_t n)
{
   return static_cast<int>(n % 97);
}

// Where the history ends (seconds since 1970): on a multiple of the bucket
// width at least an hour in the past, so the peer's backfilled blocks lie
// before its head.
inline int64_t HistoryEnd(int64_t now)
{
   return (now - 3600) / BUCKET_S * BUCKET_S;
}
