// The names asset attribute data and system types travel under in
// configuration documents, indexed by their codes.
#pragma once

inline const char *const ASSET_DATA_TYPE_NAMES[] = {"String", "Integer", "Number", "Boolean", "Enum",
                                                    "MacAddress", "IPAddress", "UUID", "ObjectReference", "Date"};
inline const char *const ASSET_SYSTEM_TYPE_NAMES[] = {"None", "Serial", "IPAddress", "MacAddress", "Vendor", "Model"};
