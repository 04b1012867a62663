// The rules and macros of the syslog, Windows event log and OpenTelemetry
// log parsers in a configuration document: the export picks the selected
// rules with the macros their match texts use and the rule order; the
// import merges a section into the parser's configuration variable, rules
// in place, new rules beside their neighbours of the exporting server.
// Only the outer structure of the parser text is touched: a rule travels as
// opaque XML.
//
// Thread-safety: any thread; the configuration import runs one import at a
// time, so two merges of one parser never lose each other's rules.
#pragma once

#include "ovcore-config-tools-object-tool-transfer.h"

#include <ovsrv-xml-string-writer.h>
#include <pugixml.hpp>

#include <cstdint>
#include <string>

class OVCPMessage;
typedef struct json_t json_t;

// The section of one parser for the request's selection: countField holds
// the number of selected rules, their GUIDs are binary fields from
// namesBase on.
void ExportLogParserRules(const OVCPMessage &request, uint32_t countField, uint32_t namesBase, json_t *section,
                          const wchar_t *variable);

// Merges a section into the parser held in variable ("SyslogParser",
// "WindowsEventParser" or "OpenTelemetryLogParser", which choose the rule
// update flag). A stored text that does not parse is kept and the section
// refused with an error line.
void ImportLogParser(json_t *section, uint32_t flags, const ImportLogWriter &log, const wchar_t *displayName,
                     const wchar_t *variable);

// The 0-based position of the rule with that guid attribute among the
// rule elements of rules, plus offset; -1 when none has it.
int FindParserRuleIndex(const pugi::xml_node &rules, const char *guid, int offset);
