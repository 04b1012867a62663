// The mapping table functions of scripts: "map", "mapList" and
// "GetMappingTableKeys". A table is named by its id (an integer, 0 names
// none) or its name (letter case ignored); keys are looked up as given.
// Each lookup holds the registry's reader lock and leaves it with copies.
#include "mapping-table.h"

#include "ovcore-config-tools-mapping-script.h"

#include <ovsl-errors.h>
#include <ovsl-vm.h>

#include <cwchar>
#include <string>

namespace
{
bool AllHaveText(int argc, OVSL_Value **argv)
{
   // Looks only at the first argc arguments: F_map passes 2 and so leaves its default free to be
   // of any type, while mapList passes its whole count.
   for (int i = 0; i < argc; i++)
   {
      if (!argv[i]->isString())
         return false;
   }
   return true;
}

// Under the reader lock; null when no table answers to the argument.
const MappingTable *FindForScript(OVSL_Value *argument)
{
   // An argument that is no integer gets id 0, which the loop does not match, so only its name can
   // find a table. An integer is compared with ids and, by its text, with names, and the earlier
   // table in the list wins.
   uint32_t id = argument->isInteger() ? argument->getValueAsUInt32() : 0;
   const wchar_t *name = argument->getValueAsCString();
   for (const auto &table : g_mappingTables)
   {
      if (((id != 0) && (table->id == id)) || (table->hasName && !wcscasecmp(table->name.c_str(), name)))
         return table.get();
   }
   return nullptr;
}
} // namespace

int F_map(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 2) || (argc > 3))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllHaveText(2, argv))
      return OVSL_ERR_NOT_STRING;
   const wchar_t *key = argv[1]->getValueAsCString();
   // Held until the result is made, because the element found points into a table that a change
   // could otherwise replace or destroy.
   MappingTablesReadLock lock;
   const MappingTable *table = FindForScript(argv[0]);
   const MappingTableElement *element = (table != nullptr) ? table->find(key) : nullptr;
   if (element != nullptr)
      *result = vm->createValue(element->value.c_str());
   else
      *result = (argc == 3) ? vm->createValue(argv[2]) : vm->createValue();
   return 0;
}

// Maps each key of a list and joins the values again. An unknown table gives the list back as it
// came; an unknown key in a known table gives the fourth argument, or an empty text without one.
int F_mapList(int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if ((argc < 3) || (argc > 4))
      return OVSL_ERR_INVALID_ARGUMENT_COUNT;
   if (!AllHaveText(argc, argv))
      return OVSL_ERR_NOT_STRING;
   std::wstring keys = argv[1]->getValueAsCString();
   std::wstring separator = argv[2]->getValueAsCString();
   std::wstring missing = (argc == 4) ? argv[3]->getValueAsCString() : L"";
   MappingTablesReadLock lock;
   const MappingTable *table = FindForScript(argv[0]);
   if (table == nullptr)
   {
      *result = vm->createValue(argv[1]);
      return 0;
   }
   // Only the first character of the separator splits, while the whole separator joins: "1;2" with
   // "; " splits at ";" and puts "; " between the two values. An empty separator makes the whole
   // text one key.
   wchar_t splitter = separator.empty() ? 0 : separator[0];
   std::wstring joined;
   size_t start = 0;
   while (true)
   {
      // After a trailing splitter start equals the length, which substr still accepts: "a," gives
      // the keys "a" and "".
      size_t end = (splitter != 0) ? keys.find(splitter, start) : std::wstring::npos;
      std::wstring key = keys.substr(start, (end == std::wstring::npos) ? std::wstring::npos : end - start);
      const MappingTableElement *element = table->find(key.c_str());
      // From the second pass on start is at least 1, so no separator precedes the first value,
      // even when the first key is empty.
      if (start > 0)
         joined.append(separator);
      joined.append((element != nullptr) ? element->value : missing);
      if (end == std::wstring::npos)
         break;
      start = end + 1;
   }
   *result = vm->createValue(joined.c_str());
   return 0;
}

int F_GetMappingTableKeys(int, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   if (!argv[0]->isString())
      return OVSL_ERR_NOT_STRING;
   MappingTablesReadLock lock;
   const MappingTable *table = FindForScript(argv[0]);
   *result = (table != nullptr) ? table->getKeysForOVSL(vm) : vm->createValue();
   return 0;
}
