// Method tables of script classes written as static lists of named
// methods, which the class constructor copies into its table.
#pragma once

#include <ovsl-object.h>

typedef std::unordered_map<OVSL_Identifier, OVSL_ExtMethod, OVSL_IdentifierHash> OVSL_MethodTable;

struct OVSL_NamedMethod
{
   const char *name;
   OVSL_ExtMethodHandler handler;
   int32_t argc; // -1: the method checks the count
};

inline void AddNamedMethods(OVSL_MethodTable *methods, const OVSL_NamedMethod *table, size_t count)
{
   for (size_t i = 0; i < count; i++)
      methods->emplace(OVSL_Identifier(table[i].name), OVSL_ExtMethod{table[i].handler, table[i].argc});
}
