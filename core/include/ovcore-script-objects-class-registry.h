// The registry of the server's script classes: every class the server
// hands its scripts, by script name and parent, in one fixed order.
//
// Each class keeps its one global instance beside its own code; the
// registry finds the instances by name in the language's class list the
// first time it is asked, after every static initialiser has run, so the
// order in which the instances are built across files does not matter. A
// row whose class is not built yet has no instance.
//
// Thread-safety: any thread; the registry is resolved once and never
// changes afterwards.
#pragma once

#include <vector>

class OVSL_Class;

struct ServerScriptClass
{
   const wchar_t *name;
   // "Object" for a class whose parent is the language's base class.
   const wchar_t *parent;
   // Null while the class is not built.
   OVSL_Class *instance;
};

// The 65 rows in registry order.
const std::vector<ServerScriptClass> &GetServerScriptClasses();

// The instance of the registered class of that script name, or null for a
// name the registry does not hold or a class not built yet.
OVSL_Class *FindServerScriptClass(const wchar_t *name);
