// Items made from exported definitions (XML entries or JSON objects), of
// the kind the definition names.
//
// Thread-safety: any thread; the new item is the caller's alone.
#pragma once

#include <memory>

class ConfigEntry;
class DataCollectionOwner;
class DCObject;
class ImportContext;
typedef struct json_t json_t;

// A new item of the kind (DCO_TYPE_ITEM or DCO_TYPE_TABLE) from an exported
// definition, owned by the caller; null for a kind that cannot be imported.
DCObject *CreateDCObjectFromImport(int type, ConfigEntry *config, const std::shared_ptr<DataCollectionOwner> &owner, bool scriptsInV5Syntax,
                                   ImportContext *context);
DCObject *CreateDCObjectFromImport(int type, json_t *json, const std::shared_ptr<DataCollectionOwner> &owner, ImportContext *context);
