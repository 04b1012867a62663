// The interface tables that modules offer for one kind of service (cloud or
// traffic connectors, ...), kept under the offering module's name.
//
// Thread-safety: written only during start-up and read without a lock
// afterwards. The tables belong to their modules.
#pragma once

#include <ovstrlist.h>

#include <map>
#include <string>

template <typename Interface> class ModuleInterfaceRegistry
{
 public:
   void add(const wchar_t *name, Interface *table) { m_tables[name] = table; }
   // Null when no module registered under the name.
   Interface *find(const wchar_t *name) const
   {
      auto entry = m_tables.find((name != nullptr) ? name : L"");
      return (entry != m_tables.end()) ? entry->second : nullptr;
   }
   // The registered names in order, new for the caller.
   StringList *names() const
   {
      auto list = new StringList();
      for (const auto &entry : m_tables)
         list->add(entry.first.c_str());
      return list;
   }
   size_t size() const { return m_tables.size(); }

 private:
   std::map<std::wstring, Interface *> m_tables;
};
