// Shared by the files that implement the configuration variables.
#pragma once

#include "variable-cache.h"

#define CONFIG_DEBUG_TAG L"config"

// Names this long or longer are refused.
static const size_t MAX_CONFIG_READ_NAME = 128;
static const size_t MAX_CONFIG_WRITE_NAME = 64;

VariableCache &ConfigCache();

// Reads the variable's value from the database into the buffer; the complete
// value goes to complete when not null. False when there is no such row.
struct db_handle_t;
bool ReadConfigVariableFromDatabase(db_handle_t *hdb, const wchar_t *table, const wchar_t *name, std::wstring *value);
// Runs a statement whose first parameter is a variable's value and whose
// second is its name (an UPDATE or INSERT of a name/value table).
bool ExecuteValueNameStatement(db_handle_t *hdb, const wchar_t *sql, const wchar_t *name, const wchar_t *value);

// The change dispatcher's rule for a number it keeps in memory (limits,
// mapping, the global it lands in), applied to a value read at start-up.
// False when the dispatcher keeps no such number.
bool ApplyNumberVariable(const wchar_t *name, uint32_t number);
// "DBWriter.HouseKeeperInterlock": 2 on, 1 off, 0 on only for Microsoft SQL
// Server; other values leave the flag. Logs the outcome.
void ApplyHousekeeperInterlockMode(uint32_t mode);

// The value to put in a log line: a mask for the settings that hold a
// secret (the built-in SNMP agent's community and passwords).
const wchar_t *LoggedConfigValue(const wchar_t *name, const wchar_t *value);
