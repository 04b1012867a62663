// How long an object, or each member of a container, was down under a
// downtime tag within a time range, as reports and scripts ask it, summed
// from the downtime log that event processing rules keep
// (ovcore-events-downtime.h).
//
// Thread-safety: any thread; each call reads on a pooled connection.
#pragma once

#include <ovarray.h>

#include <cstdint>

struct DowntimeInfo
{
   uint32_t objectId;
   uint32_t totalDowntime;
   double uptimePercentage;
};

// Each downtime clipped to [from, to], a running one counted up to to; one
// element per object with downtime in the range: the object itself, or each
// member of a container that is no event source. Empty when the object does
// not exist or the database cannot be read. The caller owns the array.
StructArray<DowntimeInfo> *CalculateDowntime(uint32_t objectId, uint32_t from, uint32_t to, const wchar_t *tag);
