// Mapping tables: named dictionaries that turn keys (an item's values, for
// example) into display texts, each element with its own description. They
// are exported by GUID and referenced by ID inside the server; the registry
// loads them at activation and writes every change through to tables
// mapping_tables and mapping_data before memory changes.
//
// Thread-safety: any thread; one writer-preferring reader/writer lock
// guards the registry, held by writers across their database work.
#pragma once

#include <ovuuid.h>

#include <cstdint>
#include <functional>

class ImportContext;
class OVCPMessage;
typedef struct json_t json_t;

// Bit 0 of a table's flags: its keys are numbers, kept in decimal.
#define MAPPING_TABLE_NUMERIC_KEYS 0x00000001

// Who changes a table, for the log, and the audit record the change leaves
// in that session's name (the layer of sessions writes it): the table's
// JSON before and after (either may be null; both stay the registry's) and
// the record's text. An empty write leaves no record.
struct MappingTableAudit
{
   uint32_t userId = 0;
   std::function<void(json_t *oldValue, json_t *newValue, const wchar_t *text)> write;
};

// Told to the client sessions after a change (code 19 or 20, the table's
// id); the layer of sessions sets it while the library loads.
void SetMappingTableNotifier(void (*notifier)(uint32_t code, uint32_t id));

bool LoadMappingTables();

// 0 when no mapping table has the GUID.
uint32_t GetMappingTableId(const uuid &guid);
// The null GUID when no mapping table has the ID.
uuid GetMappingTableGuid(uint32_t id);

// Id, name, description, flags and GUID of every table; RCC_SUCCESS.
uint32_t ListMappingTables(OVCPMessage *msg);
// A new array of id, guid, name, description and flags of every table.
json_t *ListMappingTablesAsJson();
// One table with its elements; RCC_INVALID_MAPPING_TABLE_ID when none has the id.
uint32_t GetMappingTable(uint32_t id, OVCPMessage *msg);
// A new object, or null when none has the id.
json_t *GetMappingTableAsJson(uint32_t id);

// The table of the request replaces the one of its VID_MAPPING_TABLE_ID,
// or becomes a new one for id 0; its id lands in *id. A GUID another table
// has is refused (RCC_OBJECT_ALREADY_EXISTS); names may repeat.
uint32_t UpdateMappingTable(const OVCPMessage &request, uint32_t *id, const MappingTableAudit &audit);
// A new table; RCC_OBJECT_ALREADY_EXISTS when another has its name
// (letter case ignored) or GUID.
uint32_t CreateMappingTableFromJson(json_t *json, uint32_t *id, const MappingTableAudit &audit);
// The members the document holds replace the stored table's, the GUID
// never changes; the same uniqueness rule.
uint32_t ModifyMappingTableFromJson(uint32_t id, json_t *json, const MappingTableAudit &audit);
uint32_t DeleteMappingTable(uint32_t id, const MappingTableAudit &audit);

// Appends the table's export record to the array; nothing when none has the id.
void CreateMappingTableExportRecord(json_t *array, uint32_t id);
// A table of a configuration document, matched by GUID, then by name; an
// existing one is kept, or with overwrite takes the document's content. The
// log lines go to the import's context; false on failure.
bool ImportMappingTable(json_t *element, bool overwrite, ImportContext *context);
