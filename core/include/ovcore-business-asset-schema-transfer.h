// Asset attributes in a configuration document: the import of a document's
// attribute records into the schema, from the JSON form (an array of the
// definitions' JSON form) or the configuration-file form (entries
// "attribute"). Each imported definition is stored in the database before
// it enters the schema; one the database refuses is logged and left out.
//
// Thread-safety: any thread; the schema's write lock is held for the whole
// import.
#pragma once

class ConfigEntry;
class ImportContext;
typedef struct json_t json_t;

// An attribute of the same name is left alone unless replace.
void ImportAssetManagementSchema(json_t *records, bool replace, ImportContext *context);
// scriptsCurrent: the document's scripts are in the current syntax already;
// otherwise they are converted on the way in.
void ImportAssetManagementSchema(const ConfigEntry &section, bool replace, ImportContext *context, bool scriptsCurrent);
