// Object tools between servers: the element of the configuration document
// that holds one tool with its columns, input fields, translations and
// icon bytes, and its import (JSON and legacy XML forms) with the icon
// stored in the image library under category "Object Tools". SVG icons are
// sanitized on import and left out when that fails.
//
// An imported tool that replaces one keeps the stored access list; a new
// one's list holds the importing user alone (none for the server's own
// import, so only full access uses it), never "Everyone".
//
// Thread-safety: any thread; each element takes its own pooled connection
// and transaction.
#pragma once

#include <ovstring.h>
#include <ovuuid.h>

#include <cstdint>
#include <functional>

class ConfigEntry;
struct db_handle_t;
typedef struct json_t json_t;

// Where an importer writes its lines: the type (IMPORT_LOG_ERROR 1,
// IMPORT_LOG_WARNING 2, IMPORT_LOG_INFO 3), its label and the text.
typedef std::function<void(int type, const wchar_t *label, const wchar_t *text)> ImportLogWriter;

// Import of one element; true also for an existing tool left alone (with
// replaceExisting off). importingUserId 0: the server's own import.
bool ImportObjectTool(const json_t *element, bool replaceExisting, uint32_t importingUserId, const ImportLogWriter &log);
bool ImportObjectTool(const ConfigEntry *element, bool replaceExisting, uint32_t importingUserId, const ImportLogWriter &log);

// The icon GUID the tool stores after an import (null: no icon), reusing,
// changing or creating its image; on the import's connection and inside
// its transaction.
uuid ImportObjectToolIcon(db_handle_t *hdb, uint32_t toolId, const wchar_t *toolName, const wchar_t *iconId, const wchar_t *imageHex,
                          const char *mimeType, const uuid &currentIcon);
uuid GetObjectToolIcon(db_handle_t *hdb, uint32_t toolId);
// The given MIME type (cut to what the image library stores) or the one
// the bytes begin with; "image/png" when nothing fits.
String GuessImageMimeType(const char *mimeType, const uint8_t *data, size_t size);
// "Object tool: <name>", or with the tool id when an icon of that name exists.
String MakeObjectToolImageName(uint32_t toolId, const wchar_t *toolName, db_handle_t *hdb);
