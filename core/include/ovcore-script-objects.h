// The server's script library and persistent storage. Until these are built
// the library is empty and persistent storage holds nothing.
//
// Thread-safety: load calls run on the start-up thread, save and shutdown
// calls on the shutdown thread. The library is shared by every thread under
// its own lock (see OVSL_Library).
#pragma once

#include "ovcore-kernel-scheduler.h"

struct db_handle_t;
class OVSL_Library;

// The server's named scripts; lives as long as the process.
OVSL_Library *GetServerScriptLibrary();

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

// Scheduled task handler "Execute.Script".
void ExecuteScriptTask(const std::shared_ptr<ScheduledTaskParameters> &parameters);
