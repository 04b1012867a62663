// The time of a value an agent sends: milliseconds when it gives them, else
// seconds, clamped so that their product with 1000 stays a signed 64-bit
// number; a null time when the agent gave neither.
#pragma once

#include "ovcore-datacoll-item.h"

#include <ovtime.h>

#include <algorithm>
#include <cstdint>

inline Timestamp CollectedValueTime(int64_t milliseconds, int64_t seconds)
{
   if (milliseconds != 0)
      return Timestamp::fromMilliseconds(milliseconds);
   constexpr int64_t LIMIT = INT64_C(9223372036854775);
   return Timestamp::fromMilliseconds(std::clamp(seconds, -LIMIT, LIMIT) * 1000);
}

// A value that arrived for an item counts as its latest poll.
inline void RaiseLastPollTime(DCObject *item, Timestamp timestamp)
{
   item->raiseLastPollTime(timestamp.asMilliseconds());
}
