// Registration and lookup of native functions, modules and selectors, and
// the base behaviour of the embedder's hooks.
#include "environment-tables.h"
#include <ovstrset.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cstdio>
#include <cstring>

// Keeps three lists of record sets, for functions, selectors and modules, and answers lookups by
// scanning them from the newest set to the oldest. The constructor registers the built-in sets
// first, so whatever is registered afterwards takes precedence over a built-in of the same name.
// Sets hold only a count and a pointer to the caller's table, and the find methods return pointers
// into those tables.
OVSL_Environment::OVSL_Environment() : m_library(nullptr)
{
   registerFunctionSet(g_ovslCoreFunctionCount, g_ovslCoreFunctions);
   registerSelectorSet(g_ovslBuiltinSelectorCount, g_ovslBuiltinSelectors);
   registerModuleSet(g_ovslNativeModuleCount, g_ovslNativeModules);
}

OVSL_Environment::~OVSL_Environment() = default;

void OVSL_Environment::print(const wchar_t *text)
{
   WriteToTerminal((text != nullptr) ? text : L"(null)");
}

void OVSL_Environment::trace(int level, const wchar_t *text)
{
}

void OVSL_Environment::configureVM(OVSL_VM *vm)
{
}

// Newest set first; within a set, table order.
template <typename Sets, typename Match> static auto FindRecord(const Sets &sets, Match matches) -> decltype(sets.front().records)
{
   // Going backwards is what lets a later registration override an earlier one; inside a set the
   // first matching row wins.
   for (auto set = sets.rbegin(); set != sets.rend(); ++set)
   {
      for (uint64_t i = 0; i < set->count; i++)
      {
         if (matches(set->records[i]))
            return &set->records[i];
      }
   }
   return nullptr;
}

const OVSL_ExtFunction *OVSL_Environment::findFunction(const OVSL_Identifier &name) const
{
   return FindRecord(m_functionSets, [&name](const OVSL_ExtFunction &f) { return f.name.equals(name); });
}

// Null means no registered module has the name; loadModule then goes on to library scripts and
// module files, so a native module that loads takes precedence over both.
const OVSL_ExtModule *OVSL_Environment::findModule(const OVSL_Identifier &name) const
{
   return FindRecord(m_moduleSets, [&name](const OVSL_ExtModule &m) { return m.name.equals(name); });
}

// Selector names are plain texts; an identifier never holds a zero byte
// inside its length, so equal texts mean equal lengths.
const OVSL_ExtSelector *OVSL_Environment::findSelector(const OVSL_Identifier &name) const
{
   return FindRecord(m_selectorSets, [&name](const OVSL_ExtSelector &s) {
      return strnlen(s.name, sizeof(s.name)) == name.length && memcmp(s.name, name.value, name.length) == 0;
   });
}

static void AddName(StringSet *names, const OVSL_Identifier &module, const OVSL_Identifier &function)
{
   // The two extra bytes are for the "::" separator. The precision in "%.*s" limits each read to
   // the identifier's length, and "Math" with "Abs" gives "Math::Abs".
   char qualified[sizeof(module.value) + sizeof(function.value) + 2];
   snprintf(qualified, sizeof(qualified), "%.*s::%.*s", module.length, module.value, function.length, function.value);
   names->addPreallocated(WideStringFromUTF8String(qualified));
}

// The caller owns the returned set. Selectors are left out, and IO functions appear only after
// registerIOFunctions has run.
StringSet *OVSL_Environment::getAllFunctions() const
{
   auto names = new StringSet();
   for (const RecordSet<OVSL_ExtFunction> &set : m_functionSets)
   {
      for (uint64_t i = 0; i < set.count; i++)
         names->addPreallocated(set.records[i].name.toWideString());
   }
   for (const RecordSet<OVSL_ExtModule> &set : m_moduleSets)
   {
      for (uint64_t i = 0; i < set.count; i++)
      {
         const OVSL_ExtModule &module = set.records[i];
         for (int32_t f = 0; f < module.functionCount; f++)
            AddName(names, module.name, module.functions[f].name);
      }
   }
   return names;
}

// The table is not copied, so it must outlive the environment and hold at least count rows.
void OVSL_Environment::registerFunctionSet(uint64_t count, const OVSL_ExtFunction *table)
{
   m_functionSets.push_back({count, table});
}

void OVSL_Environment::registerSelectorSet(uint64_t count, const OVSL_ExtSelector *table)
{
   m_selectorSets.push_back({count, table});
}

void OVSL_Environment::registerModuleSet(uint64_t count, const OVSL_ExtModule *table)
{
   m_moduleSets.push_back({count, table});
}

// Each call appends the IO set again, so a second call makes getAllFunctions add its names twice.
void OVSL_Environment::registerIOFunctions()
{
   registerModuleSet(g_ovslIOModuleCount, g_ovslIOModule);
}
