// What the configuration export takes from this folder's registries.
// NETCONF definitions have no export form yet.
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
// Add the selected rules and macros of a parser configuration: the count
// in countField, the rules' GUIDs from namesBase of the request.
void ExportSyslogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);
void ExportWindowsEventParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);
void ExportOpenTelemetryLogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *parser);
