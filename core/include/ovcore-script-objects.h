// The server's script library and persistent storage. Until these are built
// the library is not loaded from or stored in the database (clients' changes
// last as long as the process) and persistent storage keeps its values in
// memory only.
//
// Thread-safety: load calls run on the start-up thread, save and shutdown
// calls on the shutdown thread. The library is shared by every thread under
// its own lock (see OVSL_Library).
#pragma once

#include "ovcore-kernel-scheduler.h"

#include <ovstring.h>

#include <cstddef>
#include <cstdint>

struct db_handle_t;
class OVCPMessage;
class OVSL_Library;
class OVSL_Storage;
typedef struct json_t json_t;

// The server's named scripts; lives as long as the process.
OVSL_Library *GetServerScriptLibrary();

// Lookups of library scripts by identifier and by name (0: none).
bool GetScriptName(uint32_t id, wchar_t *buffer, size_t size);
uint32_t ResolveScriptName(const wchar_t *name);
// Creates or updates the script named by VID_NAME with the UTF-8 source of
// VID_SCRIPT_CODE; id gets its identifier (0 when nothing changed). The
// caller, which knows the session, writes the audit record.
// RCC_INVALID_REQUEST without source, RCC_INVALID_SCRIPT_NAME for a name
// that cannot be imported.
uint32_t UpdateScriptFromMessage(const OVCPMessage &request, uint32_t *id);
// The export record of a library script (guid, name, code); null when no
// script has the identifier.
json_t *CreateScriptExportRecord(uint32_t id);
// RCC_INVALID_SCRIPT_ID for an unknown script, then RCC_INVALID_SCRIPT_NAME.
uint32_t RenameScript(uint32_t id, const wchar_t *newName);
uint32_t DeleteScript(uint32_t id);

void LoadScripts();
void ValidateScripts();
void ExecuteStartupScripts();

void InitPersistentStorage();
void SavePersistentStorage(db_handle_t *hdb, int watchdogIndex);
void ShutdownPersistentStorage();
// The key is cut to 127 characters.
void SetPersistentStorageValue(const wchar_t *key, const wchar_t *value);
// Whether the entry existed.
bool DeletePersistentStorageValue(const wchar_t *key);
// Empty when there is no such key.
String GetPersistentStorageValue(const wchar_t *key);
// Every pair, key then value, from VID_LIST_BASE; the count in VID_PSTORAGE_COUNT.
void GetPersistentStorageList(OVCPMessage *msg);

// The persistent storage as a script's storage operations see it: a value
// is kept as its text, a null value deletes the key, and a missing key reads
// as null. One instance serves every VM on any thread and lives as long as
// the process.
OVSL_Storage *GetServerPersistentStorage();

// Scheduled task handler "Execute.Script".
void ExecuteScriptTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
