// Which node of an object's zone serves it as proxy, as data collection
// needs it for web service requests. Zones live in a layer above data
// collection, which installs the choice at start-up
// (RegisterObjectModelHooks); without it no zone proxy is chosen.
//
// Thread-safety: installed on the start-up thread before any object exists
// and only read afterwards.
#pragma once

#include <cstdint>

class NetObj;

// The object itself when it is a proxy of the zone of that UIN, else an
// available proxy of the zone for it; 0 when there is no such zone or it
// has no proxy.
using ZoneProxySelector = uint32_t (*)(int32_t zoneUIN, NetObj *object);

void SetZoneProxySelector(ZoneProxySelector selector);
