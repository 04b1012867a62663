// The registry's index for the script lookups, which name a table by id or
// by name on every call: scanning a thousand names per lookup would cost
// more than the lookup of the key itself. Positions are those of the list,
// so that the first table that answers wins, as the list's order says.
#include "mapping-table.h"

#include <cwctype>
#include <limits>
#include <string>
#include <unordered_map>

namespace
{
std::unordered_map<std::wstring, size_t> s_positionByName;
std::unordered_map<uint32_t, size_t> s_positionById;

// Letter case folded as the registry's name comparisons fold it.
void FoldCase(const wchar_t *name, std::wstring *folded)
{
   folded->clear();
   for (const wchar_t *c = name; *c != 0; c++)
      folded->push_back(static_cast<wchar_t>(towlower(static_cast<wint_t>(*c))));
}
} // namespace

void ReindexMappingTables()
{
   s_positionByName.clear();
   s_positionById.clear();
   std::wstring folded;
   for (size_t i = 0; i < g_mappingTables.size(); i++)
   {
      const MappingTable &table = *g_mappingTables[i];
      s_positionById.emplace(table.id, i);
      if (table.hasName)
      {
         FoldCase(table.name.c_str(), &folded);
         s_positionByName.emplace(folded, i);
      }
   }
}

const MappingTable *FindMappingTableForScript(uint32_t id, const wchar_t *name)
{
   size_t first = std::numeric_limits<size_t>::max();
   if (id != 0)
   {
      auto byId = s_positionById.find(id);
      if (byId != s_positionById.end())
         first = byId->second;
   }
   thread_local std::wstring folded;
   FoldCase(name, &folded);
   auto byName = s_positionByName.find(folded);
   if ((byName != s_positionByName.end()) && (byName->second < first))
      first = byName->second;
   return (first < g_mappingTables.size()) ? g_mappingTables[first].get() : nullptr;
}
