// The server modules named in the configuration, loaded for their database hooks: schema checks,
// upgrades, their tables, schema prefixes and version tags; a module without hooks is skipped.
#include "dbmgr.h"
#include <ovcore-kernel-module-filename.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovterminal.h>
#include <ovunicode.h>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <dlfcn.h>
#include <memory>

namespace
{
struct ServerModule
{
   void *handle;
   wchar_t name[MAX_PATH];
   bool (*checkDB)();
   bool (*checkDBVersion)();
   bool (*upgradeDB)();
   const wchar_t **(*getTables)();
   const wchar_t *(*getSchemaPrefix)();
   const wchar_t *(*getSchemaVersionMetadataTag)();

   ~ServerModule() { dlclose(handle); }
};

// Modules stay loaded until the process ends.
std::vector<std::unique_ptr<ServerModule>> s_modules;

template <typename T> void LookUp(void *handle, const char *symbol, T *address)
{
   *address = reinterpret_cast<T>(dlsym(handle, symbol));
}

String ModuleFileName(const String &entry)
{
   String name = ServerModuleFileName(entry.cstr());
   if (wcschr(name.cstr(), L'/') != nullptr)
      return name;
   wchar_t folder[MAX_PATH];
   GetOrvaneDirectory(ovDirLibraries, folder);
   return String(StringBuffer(folder).append(L"/").append(name).cstr());
}

// The flag after "," marks an optional entry unless it starts with 1, Y or y.
bool SplitEntry(const String &line, String *entry)
{
   const wchar_t *comma = wcschr(line.cstr(), L',');
   if (comma == nullptr)
   {
      *entry = line;
      return true;
   }
   *entry = String(line.cstr(), comma - line.cstr()).trimmed();
   String flag = String(comma + 1).trimmed();
   return flag.isEmpty() || flag.charAt(0) == L'1' || flag.charAt(0) == L'Y' || flag.charAt(0) == L'y';
}

void TakeModuleName(ServerModule *module, const String &entry)
{
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(module->handle, "OVM_metadata"));
   if (metadata == nullptr)
   {
      wcsncpy(module->name, entry.cstr(), MAX_PATH - 1);
      module->name[MAX_PATH - 1] = 0;
      return;
   }
   char name[sizeof(metadata->name) + 1];
   memcpy(name, metadata->name, sizeof(metadata->name));
   name[sizeof(metadata->name)] = 0;
   wchar_t *wideName = WideStringFromMBString(name);
   wcsncpy(module->name, wideName, MAX_PATH - 1);
   module->name[MAX_PATH - 1] = 0;
   MemFree(wideName);
}

bool LoadServerModule(const String &entry, bool mandatory, bool quiet)
{
   String fileName = ModuleFileName(entry);
   char *path = UTF8StringFromWideString(fileName.cstr());
   void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
   MemFree(path);
   if (handle == nullptr)
   {
      if (mandatory || !quiet)
      {
         WriteToTerminalEx(L"\033[%ls:\033[0m Cannot load server module \033[1m%ls\033[0m (%s)\n",
                           mandatory ? L"31;1mERROR" : L"33;1mWARNING", entry.cstr(), dlerror());
      }
      return !mandatory;
   }

   auto module = std::make_unique<ServerModule>();
   module->handle = handle;
   TakeModuleName(module.get(), entry);
   LookUp(handle, "OVM_CheckDB", &module->checkDB);
   LookUp(handle, "OVM_CheckDBVersion", &module->checkDBVersion);
   LookUp(handle, "OVM_UpgradeDB", &module->upgradeDB);
   LookUp(handle, "OVM_GetTables", &module->getTables);
   LookUp(handle, "OVM_GetSchemaPrefix", &module->getSchemaPrefix);
   LookUp(handle, "OVM_GetSchemaVersionMetadataTag", &module->getSchemaVersionMetadataTag);

   bool hasHooks =
       module->checkDB != nullptr || module->upgradeDB != nullptr || module->getTables != nullptr || module->getSchemaPrefix != nullptr;
   if (!quiet)
      WriteToTerminalEx(L"\033[32;1mINFO:\033[0m Server module \033[1m%ls\033[0m %ls\n", module->name, hasHooks ? L"loaded" : L"skipped");
   if (hasHooks)
      s_modules.push_back(std::move(module));
   return true;
}

bool CallEach(bool (*ServerModule::*hook)())
{
   for (const auto &module : s_modules)
   {
      if (module.get()->*hook != nullptr && !(module.get()->*hook)())
         return false;
   }
   return true;
}
} // namespace

bool LoadServerModules(const wchar_t *moduleList, bool quiet)
{
   if (moduleList == nullptr)
      return true;
   StringList lines(moduleList, L"\n");
   for (int i = 0; i < lines.size(); i++)
   {
      String line = String(lines.get(i)).trimmed();
      if (line.isEmpty())
         continue;
      String entry;
      bool mandatory = SplitEntry(line, &entry);
      if (!LoadServerModule(entry, mandatory, quiet))
         return false;
   }
   return true;
}

bool CheckModuleSchemas()
{
   return CallEach(&ServerModule::checkDB);
}

bool CheckModuleSchemaVersions()
{
   return CallEach(&ServerModule::checkDBVersion);
}

bool UpgradeModuleSchemas()
{
   return CallEach(&ServerModule::upgradeDB);
}

bool EnumerateModuleTables(ModuleTableCallback callback, void *context)
{
   for (const auto &module : s_modules)
   {
      const wchar_t **tables = (module->getTables != nullptr) ? module->getTables() : nullptr;
      for (; tables != nullptr && *tables != nullptr; tables++)
      {
         if (!callback(*tables, context))
            return false;
      }
   }
   return true;
}

bool EnumerateModuleSchemaPrefixes(ModulePrefixCallback callback, void *context)
{
   for (const auto &module : s_modules)
   {
      const wchar_t *prefix = (module->getSchemaPrefix != nullptr) ? module->getSchemaPrefix() : nullptr;
      if (prefix != nullptr && !callback(prefix, context))
         return false;
   }
   return true;
}

bool EnumerateModuleSchemaVersionTags(ModuleVersionTagCallback callback, void *context)
{
   for (const auto &module : s_modules)
   {
      const wchar_t *tag = (module->getSchemaVersionMetadataTag != nullptr) ? module->getSchemaVersionMetadataTag() : nullptr;
      if (tag != nullptr && !callback(module->name, tag, context))
         return false;
   }
   return true;
}
