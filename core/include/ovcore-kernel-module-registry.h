// The interface tables that modules offer for one kind of service (cloud or
// traffic connectors, ...), kept under the offering module's name, and the
// registration both kinds of connector share.
//
// Thread-safety: written only during start-up and read without a lock
// afterwards. The tables belong to their modules.
#pragma once

#include "ovcore-kernel-modules.h"

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovstrlist.h>

#include <cstdint>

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

// The texts of a connector's result codes: 0 no error, 1 unavailable, 2 not
// implemented, 3 outside API error, 4 authentication error.
inline const wchar_t *ConnectorStatusText(int32_t status)
{
   static const wchar_t *const texts[] = {L"No errors", L"Connector unavailable", L"Function not implemented", L"External API error",
                                          L"Authentication error"};
   return ((status >= 0) && (status < static_cast<int32_t>(sizeof(texts) / sizeof(texts[0])))) ? texts[status] : L"Unknown error";
}

// Registers the connector table of every loaded module that offers one in
// the entry, unless its initialize (when it has one) fails; each step is
// logged on tag in the words of kind ("Cloud") and kindLower ("cloud").
// False when none was registered.
template <typename Interface>
bool RegisterModuleConnectors(ModuleInterfaceRegistry<Interface> &registry, Interface *OVMODULE::*entry, const wchar_t *kind,
                              const wchar_t *kindLower, const wchar_t *tag)
{
   if (!IsServerFlagSet(AF_SHUTDOWN) && !g_moduleList.isEmpty())
   {
      ForEachModuleEntry(entry,
                         [&](const OVMODULE &module, Interface *connector)
                         {
                            int32_t status = (connector->initialize != nullptr) ? connector->initialize() : 0;
                            if (status != 0)
                            {
                               ovlog_write_tag(OVLOG_ERROR, tag, L"%ls connector provided by module %ls cannot be initialized (%ls)", kind,
                                               module.name, ConnectorStatusText(status));
                               return false;
                            }
                            registry.add(module.name, connector);
                            ovlog_write_tag(OVLOG_INFO, tag, L"%ls connector \"%ls\" registered successfully", kind, module.name);
                            return false;
                         });
   }
   if (registry.size() == 0)
   {
      ovlog_write_tag(OVLOG_INFO, tag, L"No %ls connectors available", kindLower);
      return false;
   }
   ovlog_write_tag(OVLOG_INFO, tag, L"%d %ls connector(s) registered", static_cast<int>(registry.size()), kindLower);
   return true;
}
