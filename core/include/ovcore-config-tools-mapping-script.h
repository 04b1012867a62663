// The script functions that look keys up in mapping tables: "map",
// "mapList" and "GetMappingTableKeys". Until scripts reach the registry they
// find no table: each answers as for a missing table, after checking its
// arguments as the real lookups will.
//
// Thread-safety: any VM thread; they read nothing shared.
#pragma once

class OVSL_Value;
class OVSL_VM;

// (table, key [, default]): the default, copied, or null.
int F_map(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// (table, keys, separator [, default]): the keys unchanged.
int F_mapList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
// (table): null.
int F_GetMappingTableKeys(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);
