// The steps of the configuration import that write on their own: each
// imports one section of the document (JSON, or a legacy XML entry) and returns RCC_SUCCESS or the code
// that stops the import.
#pragma once

#include <cstdint>

class ConfigEntry;
class ImportContext;
typedef struct json_t json_t;

uint32_t ImportJsonEvents(json_t *events, uint32_t flags, ImportContext *context);
uint32_t ImportXmlEvents(const ConfigEntry &events, uint32_t flags, ImportContext *context);
uint32_t ImportJsonTraps(json_t *traps, uint32_t flags, ImportContext *context);
uint32_t ImportXmlTraps(const ConfigEntry &traps, uint32_t flags, bool scriptsInV5Syntax, ImportContext *context);
void ImportJsonTemplates(json_t *templates, uint32_t flags, ImportContext *context);
void ImportXmlTemplates(const ConfigEntry &templates, uint32_t flags, bool scriptsInV5Syntax, ImportContext *context);
uint32_t ImportJsonRules(json_t *rules, json_t *document, uint32_t flags, ImportContext *context);
