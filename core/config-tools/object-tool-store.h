// The database steps the object tool files share: one pooled connection per
// call, statements on a tool id, the access lists read once for a whole
// list, and a tool's input fields in name order.
#pragma once

#include <ovdb.h>

#include <cstdint>
#include <functional>
#include "../kernel/pooled-connection.h"
#include <map>
#include <vector>

class LocalizedStringSet;
struct InputField;
typedef struct json_t json_t;

// A statement on the tool id alone; null when it cannot be prepared.
db_statement_t *PrepareForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId);
db_result_t *SelectForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId);
bool ExecuteForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId);
// The same, giving the rows it changed.
bool ExecuteCountedForTool(db_handle_t *hdb, const wchar_t *query, uint32_t toolId, int64_t *affectedRows);
// Commits when success holds, else rolls back; true only for a commit.
bool CommitOrRollback(db_handle_t *hdb, bool success);

// The statement that writes a definition: an insert of a new tool or an
// update of an existing one, both with the 13 definition columns bound
// first (name, type, data, description, flags, filter, confirmation text,
// command name, command short name, icon, remote port, remote host,
// applicable classes); BindDefinitionKey binds the rest.
db_statement_t *PrepareDefinitionWrite(db_handle_t *hdb, bool create);
void BindDefinitionKey(db_statement_t *stmt, uint32_t toolId, bool create);

// One tool's access list; false when it cannot be read.
bool LoadAccessList(db_handle_t *hdb, uint32_t toolId, std::vector<uint32_t> *entries);
// The same on a connection of its own, given back before it returns, so
// that the entries can be tested against the user database.
bool LoadAccessList(uint32_t toolId, std::vector<uint32_t> *entries);
// Every tool's access list, by tool id; false when it cannot be read.
bool LoadAllAccessLists(db_handle_t *hdb, std::map<uint32_t, std::vector<uint32_t>> *lists);
// Whether one of the entries lets the user in. Membership reads the user
// database, which is not read while a pooled connection is held.
bool AccessListAdmits(const std::vector<uint32_t> &entries, uint32_t userId);
// The tool's input fields in name order, a missing sequence number (-1)
// replaced by the field's position; false when they cannot be read.
bool LoadToolInputFields(db_handle_t *hdb, uint32_t toolId, std::vector<InputField> *fields);

// Told of every stored change: 9 after a create, update or status change,
// 15 after a delete, with the tool's id.
void NotifyObjectToolChange(uint32_t code, uint32_t toolId);

#define OBJECT_TOOL_ENTITY_CLASS L"object_tool"

// The translations as JSON objects {"field", "language", "value"}.
json_t *TranslationsToJson(const LocalizedStringSet &translations);
