// The script functions that look keys up in mapping tables: "map",
// "mapList" and "GetMappingTableKeys", registered in the server's function
// library. A table is named by id or by name (letter case ignored).
//
// Thread-safety: any VM thread; each holds the registry's reader lock
// while it looks up.
#pragma once

class OVSL_Value;
class OVSL_VM;

// (table, key [, default]): the element's value, else the default, copied,
// or null.
int F_map(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// (table, keys, separator [, default]): the values of the keys split at the
// separator's first character, joined with the whole separator, the default
// (or nothing) for a missing key; the keys unchanged for a missing table.
int F_mapList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// (table): an array of the table's keys, or null.
int F_GetMappingTableKeys(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
