// Asset attributes in a configuration document: the export records of
// selected attributes and the import of a document's attribute records
// into the schema. The schema lives in memory only (see
// ovcore-business-asset-schema.h), so an imported attribute lasts until
// the server stops.
//
// Thread-safety: any thread; the schema's own lock guards each attribute.
#pragma once

class ImportContext;
typedef struct json_t json_t;

// Each object record of the array; an attribute of the same name is left
// alone unless replace.
void ImportAssetManagementSchema(json_t *records, bool replace, ImportContext *context);
