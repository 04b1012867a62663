// OVSL_Environment: the embedder's side of a script run. It tells the
// compiler and the virtual machine which native functions, native modules
// and selectors exist and what the built-in constants are worth, and it
// carries the text output of a script.
//
// The base class registers the language's own library: the core function
// set, the selectors "max" and "min" and the native modules Base64, Crypto,
// Math and Net. An embedder derives from it, may add the IO module and sets
// of its own, and overrides the output and preparation hooks.
//
// Native records live in static tables that outlive every environment; the
// environment only links them (never copies or frees them). Sets registered
// later are searched first, so a later set hides a name of an earlier one.
//
// Not thread-safe: sets are registered before the environment is used, and
// afterwards it is only read, by the thread that compiles or runs with it.
#pragma once

#include "ovsl-identifier.h"
#include <string>
#include <vector>

class OVSL_Library;
class OVSL_Value;
class OVSL_ValueManager;
struct OVSL_ModuleImport;
class OVSL_VM;
class StringSet;

// A native function gets the argument count, the argument values, the place
// for its result and the machine. It returns 0 (result set; left unset it
// counts as null), -1 (end the script at once with the result as its return
// value) or one of the machine's error codes. An argument may be the very
// cell a variable, an element or a literal holds: a handler changes an
// argument in place only when it is not shared (isShared()).
typedef int (*OVSL_ExtFunctionHandler)(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm);

// Exact number of arguments, or this for any number (the handler checks).
#define OVSL_ANY_ARGUMENT_COUNT (-1)

struct OVSL_ExtFunction
{
   OVSL_Identifier name;
   OVSL_ExtFunctionHandler handler;
   int32_t argc;
   bool deprecated; // the compiler warns at every call
};

struct OVSL_ExtModule
{
   OVSL_Identifier name;
   int32_t functionCount;
   const OVSL_ExtFunction *functions;
};

// A selector gets its own name, the selection value, the entry values and
// the place for the index of the chosen entry; it returns 0 or an error code.
typedef int (*OVSL_ExtSelectorHandler)(const OVSL_Identifier &name, OVSL_Value *selection, int argc, OVSL_Value **argv,
                                       int32_t *selected, OVSL_VM *vm);

struct OVSL_ExtSelector
{
   char name[128];
   OVSL_ExtSelectorHandler handler;
};

class OVSL_Environment
{
   template <typename T> struct RecordSet
   {
      uint64_t count;
      const T *records;
   };

   // In registration order; lookups walk them from the back.
   std::vector<RecordSet<OVSL_ExtFunction>> m_functionSets;
   std::vector<RecordSet<OVSL_ExtSelector>> m_selectorSets;
   std::vector<RecordSet<OVSL_ExtModule>> m_moduleSets;
   OVSL_Library *m_library;
   std::string m_moduleFolder;

   bool loadModuleFile(OVSL_VM *vm, const OVSL_ModuleImport *import);

public:
   OVSL_Environment();
   OVSL_Environment(const OVSL_Environment &) = delete;
   OVSL_Environment &operator=(const OVSL_Environment &) = delete;
   virtual ~OVSL_Environment();

   // Script output; a null text prints as "(null)".
   virtual void print(const wchar_t *text);
   virtual void trace(int level, const wchar_t *text);
   // Called by the machine at the start of every run, before the script runs.
   virtual void configureVM(OVSL_VM *vm);
   // A new value from the manager's pool (caller releases it), or null when
   // no built-in constant has exactly this name.
   virtual OVSL_Value *getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager);

   const OVSL_ExtFunction *findFunction(const OVSL_Identifier &name) const;
   const OVSL_ExtModule *findModule(const OVSL_Identifier &name) const;
   const OVSL_ExtSelector *findSelector(const OVSL_Identifier &name) const;

   // Names of every registered function, and "Module::Function" for every
   // function of every registered module. The caller owns the set.
   StringSet *getAllFunctions() const;

   void registerFunctionSet(uint64_t count, const OVSL_ExtFunction *table);
   void registerSelectorSet(uint64_t count, const OVSL_ExtSelector *table);
   void registerModuleSet(uint64_t count, const OVSL_ExtModule *table);
   // File access is the embedder's decision: the base never registers IO.
   void registerIOFunctions();

   // Library scripts become importable as modules; the library stays the
   // embedder's and must outlive the environment.
   void setLibrary(OVSL_Library *library) { m_library = library; }
   OVSL_Library *getLibrary() const { return m_library; }

   // Imports that no native module or library script resolves are compiled
   // from "<folder>/<name>.ovsl" (UTF-8 path; "." is the current directory).
   // Null or empty, the default, turns this off: a server must not compile
   // files a script names unless its configuration allows a folder.
   void setModuleFolder(const char *folder);
   const char *getModuleFolder() const { return m_moduleFolder.c_str(); }

   // Resolves one import of a program being loaded into the VM (a native
   // module, a library script, the scripts matching a pattern, or a file in
   // the module folder); false when a required module cannot be found or
   // loaded.
   bool loadModule(OVSL_VM *vm, const OVSL_ModuleImport *import);
};
