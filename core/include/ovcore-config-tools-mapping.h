// Mapping tables: named dictionaries that turn keys (an item's values, for
// example) into display texts, each element with its own description. They
// are exported by GUID and referenced by ID inside the server. The registry
// keeps them in memory only: nothing stores or loads them yet.
//
// Thread-safety: any thread; one reader/writer lock guards the registry.
#pragma once

#include <ovuuid.h>

#include <cstdint>
#include <string>

class OVCPMessage;
typedef struct json_t json_t;

// Bit 0 of a table's flags: its keys are numbers, kept in decimal.
#define MAPPING_TABLE_NUMERIC_KEYS 0x00000001

// 0 when no mapping table has the GUID.
uint32_t GetMappingTableId(const uuid &guid);
// The null GUID when no mapping table has the ID.
uuid GetMappingTableGuid(uint32_t id);

// Id, name, description, flags and GUID of every table; RCC_SUCCESS.
uint32_t ListMappingTables(OVCPMessage *msg);
// One table with its elements; RCC_INVALID_MAPPING_TABLE_ID when none has the id.
uint32_t GetMappingTable(uint32_t id, OVCPMessage *msg);
// The table of the request replaces the one of its VID_MAPPING_TABLE_ID,
// or becomes a new one for id 0; its id lands in *id.
uint32_t UpdateMappingTable(const OVCPMessage &request, uint32_t *id);
// The deleted table's name lands in *name, for the caller's audit record
// (this layer knows no session).
uint32_t DeleteMappingTable(uint32_t id, std::wstring *name);
// Appends the table's export record to the array; nothing when none has the id.
void CreateMappingTableExportRecord(json_t *array, uint32_t id);
