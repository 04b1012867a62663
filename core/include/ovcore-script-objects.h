// The server's script library and persistent storage. The library holds
// every script of the table "script_library" compiled; each change is
// written to the table first and then mirrored in the library. Persistent
// storage keeps its values in memory only until it is built.
//
// Thread-safety: load calls run on the start-up thread, save and shutdown
// calls on the shutdown thread; the library's operations run on any thread.
// The library is shared under its own lock (see OVSL_Library).
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovsharedstring.h>
#include <ovstring.h>

#include <cstddef>
#include <cstdint>

struct db_handle_t;
class OVCPMessage;
typedef struct json_t json_t;
class uuid;
class OVSL_Library;
class OVSL_Storage;
typedef struct json_t json_t;

// The server's named scripts; lives as long as the process.
OVSL_Library *GetServerScriptLibrary();

// Lookups of stored scripts by identifier and by name (exact; 0: none).
bool GetScriptName(uint32_t id, wchar_t *buffer, size_t size);
uint32_t ResolveScriptName(const wchar_t *name);

// What an update of a library script did, for the caller's audit record
// (the caller knows the session).
struct ScriptUpdate
{
   uint32_t id = 0;
   bool created = false;
   // The source it replaced; null for a new script or one without source.
   SharedString oldSource;
};
// Creates the script of that name or replaces its source.
// RCC_INVALID_SCRIPT_NAME for a name IsValidScriptName refuses or another
// script holds in any letter case, RCC_DB_FAILURE when the row cannot be
// written (the library is left as it was).
uint32_t UpdateScript(const wchar_t *name, const char *sourceUtf8, ScriptUpdate *update);
// The same with the name of VID_NAME and the UTF-8 source of
// VID_SCRIPT_CODE; RCC_INVALID_REQUEST without source.
uint32_t UpdateScriptFromMessage(const OVCPMessage &request, ScriptUpdate *update);
// The export record of a stored script (id, guid, name, code; code null
// when the row has no source); null when no row has the identifier.
json_t *CreateScriptExportRecord(uint32_t id);
// RCC_INVALID_SCRIPT_ID for a script the library does not hold, then
// RCC_INVALID_SCRIPT_NAME as for UpdateScript, RCC_DB_FAILURE.
uint32_t RenameScript(uint32_t id, const wchar_t *newName);
// RCC_INVALID_SCRIPT_ID or RCC_DB_FAILURE.
uint32_t DeleteScript(uint32_t id);
// What became of an imported script.
enum class ScriptImportResult
{
   IMPORTED,
   KEPT,       // a script with the GUID exists and is not to be replaced
   NAME_TAKEN, // another script holds the name in some letter case
   DB_FAILURE
};
// Stores an imported script under its GUID: the script with that GUID is
// replaced (when allowed), else a new one is made; then mirrored in the
// library. The name must be one IsValidScriptName accepts.
ScriptImportResult StoreImportedScript(const wchar_t *name, const uuid &guid, const char *sourceUtf8, bool replaceExisting);
// Re-reads the script's row into the library; without a row the library
// keeps what it had.
void ReloadScript(uint32_t id);
bool IsValidScriptId(uint32_t id);

// Replaces the library with the table's scripts; without the table's rows
// (a failed select) the library stays as it was.
void LoadScripts();
// Reports every script that did not compile as a script error.
void ValidateScripts();
// Runs each trusted "*.ovsl" file of the shared data directory's "scripts"
// folder once; other files there are skipped with a warning.
void ExecuteStartupScripts();

// Loads the entries from "persistent_storage"; a failed select keeps what the
// map held.
void InitPersistentStorage();
// Writes the changes pending since the last save in one transaction on the
// caller's connection, telling the watchdog (-1: none) at each row. A failed
// save keeps its changes pending unless a newer change of the key came in;
// a key whose statement failed three saves in a row is logged and given up.
void SavePersistentStorage(db_handle_t *hdb, int watchdogIndex);
// Forgets the entries and pending changes (after the last save).
void ShutdownPersistentStorage();
// The key is cut to 127 characters.
void SetPersistentStorageValue(const wchar_t *key, const wchar_t *value);
// Whether the entry existed.
bool DeletePersistentStorageValue(const wchar_t *key);
// Empty when there is no such key.
String GetPersistentStorageValue(const wchar_t *key);
// False when there is no such key; an entry may hold the empty text.
bool FindPersistentStorageValue(const wchar_t *key, String *value);
// Every pair, key then value, from VID_LIST_BASE; the count in VID_PSTORAGE_COUNT.
void GetPersistentStorageList(OVCPMessage *msg);
// Every pair as a new JSON object mapping key to value (the caller's).
json_t *GetPersistentStorageListAsJson();

// The persistent storage as a script's storage operations see it: a value
// is kept as its text, a null value deletes the key, and a missing key reads
// as null. One instance serves every VM on any thread and lives as long as
// the process.
OVSL_Storage *GetServerPersistentStorage();

// Scheduled task handler "Execute.Script": the task's data names a library
// script with an optional argument list, run for the task's object (which
// needs the owner's control right) under the owner's rights.
void ExecuteScheduledScript(const std::shared_ptr<ScheduledTaskParameters> &parameters);
