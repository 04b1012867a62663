// Mapping tables by identity: the tables that turn an item's values into
// display texts are exported by GUID and referenced by ID inside the server.
// Until the mapping table registry loads, no table exists.
//
// Thread-safety: any thread.
#pragma once

#include <ovuuid.h>

#include <cstdint>

// 0 when no mapping table has the GUID.
uint32_t GetMappingTableId(const uuid &guid);
// The null GUID when no mapping table has the ID.
uuid GetMappingTableGuid(uint32_t id);
