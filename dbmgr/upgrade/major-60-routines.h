// Routines of the steps of major version 60 that convert stored data: the
// per-object data tables rebuilt from their metadata templates, and GUIDs
// for the rules of the stored log parsers. They run on g_dbHandle inside
// the calling step's transaction, under its statement guard.
#pragma once

#include <ovstring.h>
#include <cstdint>

// For every object id in column 0 of the query: an idata_<id> or tdata_<id>
// table that holds rows (or whose rows cannot be probed) moves to
// idata_v5_<id> or tdata_v5_<id>, an empty one is dropped, and the table is
// made anew from the metadata templates. Objects without tables are passed over.
bool RecreateDataTables(const wchar_t *query);
bool RecreateDataTablesOfClass(const wchar_t *table);

// A metadata template with the object id in place of each "%d" or "%u" and
// "%" for "%%"; every other character stays as it is.
String FillDataTableTemplate(const wchar_t *text, uint32_t id);

// Gives every rule element of the log parser stored in config_clob under the
// name a "guid" attribute, keeping one it has. A missing definition, and one
// that does not parse (said on the terminal), stay as they are.
bool AddParserRuleGuids(const wchar_t *name);

// The metadata templates of the per-object data tables, each write guarded:
// 64-bit timestamps, and on Oracle its own template (set by an UPDATE of the
// row, or written).
extern const wchar_t *const ORACLE_IDATA_TABLE_TEMPLATE;
bool WriteIDataTableTemplate();
bool UpdateOracleIDataTableTemplate();
bool WriteTDataTableTemplate();
bool DeleteDataIndexTemplates();
