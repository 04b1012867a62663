// What the library's operations share: the rows of the script library
// table read, compiled and stored, names checked against other scripts,
// a script taken out of the library, and AI-tool scripts told apart.
//
// Thread-safety: connections are the caller's; only the name check and
// UnloadScript take the library's lock.
#pragma once

#include <ovsharedstring.h>
#include <ovstring.h>
#include <ovtext.h>
#include <ovuuid.h>

#include <cstdint>

struct db_handle_t;
class OVSL_LibraryScript;

// One row of the table; the source is the caller's (MemFree), null for none.
struct LibraryScriptRow
{
   uint32_t id = 0;
   uuid guid;
   wchar_t name[MAX_SCRIPT_NAME_LENGTH + 1] = L"";
   wchar_t *source = nullptr;
};

// False when no row has the identifier or the select fails.
bool ReadLibraryScriptRow(db_handle_t *hdb, uint32_t id, LibraryScriptRow *row);
// A new script compiled from its stored row, or null when no row has the
// identifier or the select fails.
OVSL_LibraryScript *ReadLibraryScript(db_handle_t *hdb, uint32_t id);
// A new script compiled from the parts (the source is taken over, null for
// none); a compilation error is logged and kept in the script.
OVSL_LibraryScript *CompileLibraryScript(uint32_t id, const uuid &guid, const wchar_t *name, wchar_t *source);

// Writes name and source of the script with the identifier: an update of
// its row, or with a GUID given, the insert of a new row.
bool StoreLibraryScript(db_handle_t *hdb, uint32_t id, const wchar_t *name, const char *sourceUtf8, const uuid *newGuid);
// The stored source of the script; null when there is none or no row.
SharedString ReadLibraryScriptSource(db_handle_t *hdb, uint32_t id);
// Whether a script other than the one with exceptId holds the name, letter
// case ignored, in the table or in the library; false when the table
// cannot be read.
bool FindScriptNameHolder(db_handle_t *hdb, const wchar_t *name, uint32_t exceptId, bool *taken);

// Removes the script with the identifier from the library, withdrawing its
// AI function first; nothing when the library has none. Takes the lock.
void UnloadScript(uint32_t id);

// Whether the script's program is marked as AI tool ("ai_tool" true or yes).
bool IsAIToolScript(const OVSL_LibraryScript *script);
