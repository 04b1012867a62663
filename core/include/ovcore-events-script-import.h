// Configuration import of library scripts, from the XML form and from
// export records. A script is found again by its GUID; each step is written
// to the import's log under "ImportScript()".
//
// Thread-safety: any thread; one import owns its context.
#pragma once

class ConfigEntry;
class ImportContext;
typedef struct json_t json_t;

// An entry with sub-entries "name", "guid" and "code"; unless currentSyntax,
// the source is converted from the old script syntax first.
void ImportScript(const ConfigEntry *entry, bool replaceExisting, ImportContext *context, bool currentSyntax);
// A record with members "name", "guid" and "code" (a code that is no string
// counts as empty source).
void ImportScript(json_t *record, bool replaceExisting, ImportContext *context);
