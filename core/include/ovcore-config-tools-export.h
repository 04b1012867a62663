// What the configuration export and import take from this folder's
// registries. NETCONF definitions and the log parsers have no export form
// yet, and the import takes nothing in: a document that
// holds anything to import is refused as not implemented.
//
// Thread-safety: any thread.
#pragma once

#include <ovstring.h>

#include <cstdint>

class OVCPMessage;
typedef struct json_t json_t;

// The export record of an object tool (object-tool-export.cpp); null when
// the tool does not exist or cannot be read.
json_t *CreateObjectToolExportRecord(uint32_t toolId);
// Appends the selected NETCONF query definitions (so far none).
void ExportNetconfQueryDefinitions(json_t *array, size_t count, const uint32_t *ids);
// Add the selected rules and macros of a parser configuration: count
// names from namesBase of the request (so far none is added).
void ExportSyslogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);
void ExportWindowsEventParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);
void ExportOpenTelemetryLogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);

// Imports an exported document (JSON, or the legacy XML form starting with
// "<"); the import's message text lands in *message. RCC_SUCCESS,
// RCC_CONFIG_PARSE_ERROR, or RCC_NOT_IMPLEMENTED for anything to import.
uint32_t ImportConfigFromContent(const char *content, uint32_t flags, String *message);
