// Loading the server modules the configuration file names: each is opened from the library folder,
// registered and initialised, and a required one that fails to load stops the start-up.
#include "ovcore-kernel-modules.h"

#include "library-folder.h"
#include "ovcore-kernel-config.h"

#include <ovdl.h>
#include <ovlog.h>
#include <ovcore-kernel-module-filename.h>

#include <cwchar>

#define DEBUG_TAG L"modules"

StructArray<OVMODULE> g_moduleList;

namespace
{
struct ModuleEntry
{
   String name;
   bool required;
};

// "name" or "name,flag": a flag starting with 0, N or n makes the module optional.
ModuleEntry ParseModuleEntry(const String &entry)
{
   ssize_t comma = entry.find(L',');
   if (comma == String::npos)
      return {entry, true};
   wchar_t flag = String(entry.cstr() + comma + 1).trimmed().charAt(0);
   return {entry.left(static_cast<size_t>(comma)).trimmed(), flag != L'0' && flag != L'N' && flag != L'n'};
}

void RefuseModule(HMODULE handle, const wchar_t *format, const String &name)
{
   ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, format, name.cstr());
   DLClose(handle);
}

// Loads, registers and initialises one module; on success its descriptor
// joins the module list. Every failure is logged once and unloads it.
bool LoadServerModule(const String &name)
{
   wchar_t errorText[512];
   HMODULE handle = DLOpen(GetServerModulePath(name), errorText, countof(errorText));
   if (handle == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"Unable to load module \"%ls\" (%ls)", name.cstr(), errorText);
      return false;
   }

   auto registerModule = reinterpret_cast<ModuleRegistrationFunction>(DLGetSymbolAddr(handle, "OVM_Register"));
   if (registerModule == nullptr)
   {
      RefuseModule(handle, L"Unable to find entry point in server module \"%ls\"", name);
      return false;
   }

   OVMODULE module;
   memset(&module, 0, sizeof(module));
   if (!registerModule(&module))
   {
      RefuseModule(handle, L"Registration of server module \"%ls\" failed", name);
      return false;
   }
   if (module.size != sizeof(OVMODULE))
   {
      RefuseModule(handle, L"Module \"%ls\" has invalid magic number - probably it was compiled for different Orvane server version", name);
      return false;
   }
   // The name is printed and compared from now on; a module that filled all of it must not make readers run past it.
   module.name[MAX_MODULE_NAME - 1] = 0;

   if (module.pfInitialize != nullptr && !module.pfInitialize(&g_serverConfig))
   {
      RefuseModule(handle, L"Initialization of server module \"%ls\" failed", name);
      return false;
   }

   module.handle = handle;
   module.metadata = static_cast<const OVM_METADATA *>(DLGetSymbolAddr(handle, "OVM_metadata"));
   g_moduleList.add(module);
   ovlog_write_tag(OVLOG_INFO, DEBUG_TAG, L"Server module %ls loaded successfully", module.name);
   return true;
}
} // namespace

String GetServerModulePath(const wchar_t *name)
{
   String fileName = ServerModuleFileName(name);
   if (wcschr(fileName.cstr(), L'/') != nullptr)
      return fileName;
   return GetServerLibraryFolder() + L"/" + fileName;
}

bool LoadServerModules()
{
   for (const wchar_t *line : g_moduleLoadList)
   {
      String entry = String(line).trimmed();
      if (entry.isEmpty())
         continue;
      ModuleEntry module = ParseModuleEntry(entry);
      if (!LoadServerModule(module.name) && module.required)
         return false;
   }
   return true;
}
