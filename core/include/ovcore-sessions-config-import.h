// The configuration import: a configuration document (JSON, or the legacy
// XML form) validated whole and then brought into the running server, kind
// by kind, each kind's existing elements updated only when the flags word
// (ovcore-config-tools-import-flags.h) says so. It calls the importers of
// events, data collection, templates, trap mappings and scripts, so it sits
// above them, beside the client requests that start it.
//
// Every line the import writes lands in an ImportContext the caller
// receives and deletes. A step that stops the import leaves the steps
// before it in place.
//
// Thread-safety: any thread; one import runs at a time (a second one waits),
// so two imports never interleave their writes.
#pragma once

#include <ovstring.h>

#include <cstdint>

class Config;
class ImportContext;
typedef struct json_t json_t;

// The form is told by the first non-blank character ("{" JSON, "<" XML).
// importingUserId is the user a new object tool's access list holds (0: the
// server's own import). *context is always set.
uint32_t ImportConfigFromContent(const char *content, uint32_t flags, uint32_t importingUserId, ImportContext **context);
uint32_t ImportConfigFromJson(const char *content, uint32_t flags, uint32_t importingUserId, ImportContext **context);
// The legacy form, loaded as a configuration tree with the top element
// "configuration"; old-syntax scripts are converted unless the document
// says "/ovslVersionV5".
uint32_t ImportConfig(const Config &config, uint32_t flags, uint32_t importingUserId, ImportContext **context);

// Checks that every event template, action and object the document refers
// to exists on the server or in the document; every finding goes to the
// context. False: the document must not be imported.
bool ValidateConfig(json_t *document, uint32_t flags, ImportContext *context);
bool ValidateConfig(const Config &config, uint32_t flags, ImportContext *context);
// A template of that name on the server, or one in the document's
// "events" (letter case ignored).
bool IsEventDefined(const wchar_t *name, json_t *document);

// The server's templates folder (<shared folder>/templates), in sorted
// name order; replace: existing elements are replaced. Files and a folder
// that others than the service account or root own, or that group or
// others may write, are skipped with a warning naming them.
void ImportConfigurationFiles(bool replace);
