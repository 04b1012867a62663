// The library scripts a script needs: itself and, through every level, the
// scripts it imports. Exports and dependency requests collect them.
//
// Thread-safety: any thread; the library is locked for each lookup.
#pragma once

class StringSet;

// Adds the name, cut at its first "(" (a call's arguments), and the scripts
// it imports; a name already in the set is not followed again, which also
// ends import cycles.
void AddScriptDependencies(StringSet *dependencies, const wchar_t *name);
