// The string method table, scanned in its order by exact name.
#include "string-methods.h"

// Ties each method name to its handler and argument count. OVSLFindStringMethod walks the rows
// from the top and returns a pointer into this static table, so a caller has nothing to free. The
// null handler of the last row ends the walk; a row placed below it would never be found.
static const OVSL_StringMethod s_stringMethods[] = {
   {"compareTo", SM_compareTo, 1},
   {"compareToIgnoreCase", SM_compareToIgnoreCase, 1},
   {"contains", SM_contains, 1},
   {"containsListElement", SM_containsListElement, 2},
   {"endsWith", SM_endsWith, 1},
   {"equals", SM_equals, 1},
   {"equalsIgnoreCase", SM_equalsIgnoreCase, 1},
   {"fuzzyEquals", SM_fuzzyEquals, -1},
   {"fuzzyEqualsIgnoreCase", SM_fuzzyEqualsIgnoreCase, -1},
   {"indexOf", SM_indexOf, -1},
   {"lastIndexOf", SM_lastIndexOf, -1},
   {"left", SM_left, -1},
   {"replace", SM_replace, 2},
   {"right", SM_right, -1},
   {"split", SM_split, -1},
   {"startsWith", SM_startsWith, 1},
   {"substring", SM_substring, -1},
   {"toLowerCase", SM_toLowerCase, 0},
   {"toUpperCase", SM_toUpperCase, 0},
   {"trim", SM_trim, 0},
   {"trimLeft", SM_trimLeft, 0},
   {"trimRight", SM_trimRight, 0},
   {"", nullptr, 0}};

const OVSL_StringMethod *OVSLFindStringMethod(const OVSL_Identifier &name)
{
   // The handler is tested first, so the last row's name is never compared.
   for (const OVSL_StringMethod *method = s_stringMethods; method->handler != nullptr; method++)
      if (method->name == name)
         return method;
   return nullptr;
}
