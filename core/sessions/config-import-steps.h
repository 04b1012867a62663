// The steps of the JSON configuration import that write on their own: each
// imports one section of the document and returns RCC_SUCCESS or the code
// that stops the import.
#pragma once

#include <cstdint>

class ImportContext;
typedef struct json_t json_t;

uint32_t ImportJsonEvents(json_t *events, uint32_t flags, ImportContext *context);
uint32_t ImportJsonTraps(json_t *traps, uint32_t flags, ImportContext *context);
void ImportJsonTemplates(json_t *templates, uint32_t flags, ImportContext *context);
uint32_t ImportJsonRules(json_t *rules, json_t *document, uint32_t flags, ImportContext *context);
